// Where the program keeps its files when it is not told: the user's configuration folder, and the few
// file operations that setting up such a folder needs. Safe from any thread.
#pragma once

#include "XStringA.h"

// "$XDG_CONFIG_HOME/<name>", else "$HOME/.config/<name>" (an XDG folder that is not absolute counts as
// unset); empty when neither variable gives an absolute folder.
XStringA GetUserConfigFolder(const XStringA& name);
// True when path names a folder (symbolic links followed).
bool IsFolder(const XStringA& path);
// Creates the folder and its missing parents, new ones readable by the user only; true when the folder
// exists afterwards. The error text of a failure goes to error.
bool MakeFolder(const XStringA& path, XStringA& error);
// True when the session has a graphical display (DISPLAY or WAYLAND_DISPLAY is set and not empty).
bool HasDisplay();
