// The version text of the running program: the project version of this build. Safe from any thread.
#pragma once

#include "XStringA.h"

// "major.minor.patch" of this build.
XStringA GetVersionText();
