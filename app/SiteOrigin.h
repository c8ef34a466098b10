// Reads the origin an administrator names on the command line (--allow-site, --deny-site) into the
// entry AllowedOrigins holds for it. Plain functions on texts, safe from any thread.
#pragma once

#include "XStringA.h"

// "scheme://host[:port]" (a host name, an IPv4 address or an IPv6 one in brackets; no path, no user;
// one final "/" is let pass) into "scheme:host[:port]" with the scheme and host in lower case: the form
// that every reader of tessaro.ini reads as written, since the file takes "//" for a comment elsewhere.
// False, with why in error, for any other text.
bool ParseSiteOrigin(const XStringA& text, XStringA& entry, XStringA& error);
