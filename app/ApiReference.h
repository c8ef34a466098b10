// The web API reference: the job and answer forms, limits and browser rules in words, and every call of
// both API sets read from their call tables. docs/api.md is this text; the JSON form gives the call
// tables to tools that build on them (the JavaScript client). Stateless; any thread.
#pragma once

#include "XStringA.h"

// The whole reference in Markdown, as docs/api.md holds it.
XStringA MakeApiReferenceMarkdown();
// The call tables of both sets as one JSON document.
XStringA MakeApiTablesJson();
