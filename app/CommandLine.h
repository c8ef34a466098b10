// The command line of ostra-server: "[--home DIR] [--headless]", plus --help, --version, --api-reference
// and the site settings --allow-site and --deny-site.
// Read once in main.
#pragma once

#include "XStringA.h"

struct CommandLine
{
    XStringA strHome;  // --home DIR; empty when not given
    bool bHeadless = false;
    bool bHelp = false;
    bool bVersion = false;
    XStringA strApiReference;  // --api-reference [json]: "markdown" or "json"; empty when not given
    XStringA strAllowSite;     // --allow-site ORIGIN: the origin as given; empty when not given
    XStringA strDenySite;      // --deny-site ORIGIN: the origin as given; empty when not given
    XStringA strError;         // why the command line was refused; empty when it was read

    // Reads the arguments after the program name; strError is set for an unknown option or a missing
    // folder.
    static CommandLine Parse(int argc, const char* const* argv);
    static const char* Usage();
};
