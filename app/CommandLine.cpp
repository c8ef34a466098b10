#include "CommandLine.h"

CommandLine CommandLine::Parse(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc && line.strError.IsEmpty(); ++i) {
        const XStringA argument(argv[i]);
        if (argument == "--headless") {
            line.bHeadless = true;
        } else if (argument == "--help" || argument == "-h") {
            line.bHelp = true;
        } else if (argument == "--version") {
            line.bVersion = true;
        } else if (argument == "--api-reference") {
            line.strApiReference = "markdown";
            if (i + 1 < argc && XStringA(argv[i + 1]) == "json") line.strApiReference = argv[++i];
        } else if (argument == "--allow-site" || argument == "--deny-site") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                line.strError.Format("%@ needs an origin, such as https://shop.example", argument);
            } else {
                (argument == "--allow-site" ? line.strAllowSite : line.strDenySite) = argv[++i];
            }
        } else if (argument == "--home") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') {
                line.strError = "--home needs a folder";
            } else {
                line.strHome = argv[++i];
            }
        } else if (argument.StartsWith("--home=")) {
            line.strHome = argument.Mid(7);
            if (line.strHome.IsEmpty()) line.strError = "--home needs a folder";
        } else {
            line.strError.Format("unknown option %@", argument);
        }
    }
    return line;
}

const char* CommandLine::Usage()
{
    return "Usage: ostra-server [--home DIR] [--headless]\n"
           "       ostra-server [--home DIR] --allow-site ORIGIN | --deny-site ORIGIN\n"
           "       ostra-server --help | --version\n"
           "\n"
           "Local print server for label printers: web pages post print jobs to\n"
           "http://127.0.0.1:<port>/OstraServer/<printer>.\n"
           "\n"
           "  --home DIR   keep tessaro.ini, Log and trace.txt in DIR (made when missing);\n"
           "               default: the program's folder when it holds a tessaro.ini,\n"
           "               else $XDG_CONFIG_HOME/ostra-server (~/.config/ostra-server)\n"
           "  --headless   run without windows (also the case when there is no display);\n"
           "               start-up errors go to standard error, printer errors to the trace\n"
           "  --allow-site ORIGIN, --deny-site ORIGIN\n"
           "               let the web pages of ORIGIN (scheme://host[:port]) use the server,\n"
           "               or no longer, by adding it to AllowedOrigins in the home folder's\n"
           "               tessaro.ini or removing it, and end; a running server takes it\n"
           "               at its next start\n"
           "  --version    print the version and end\n"
           "  --api-reference [json]\n"
           "               print the web API reference (docs/api.md), or its call tables\n"
           "               as JSON, and end\n"
           "  --help, -h   print this text and end\n"
           "\n"
           "SIGINT (Ctrl-C) or SIGTERM stops the server.\n";
}
