// ostra-server: the local print server for label printers.
#include <cstdio>

#include "ApiReference.h"
#include "COstraServerApp.h"
#include "CommandLine.h"
#include "OstraVersion.h"
#include "TerminationSignals.h"

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread leaves SIGINT and SIGTERM to the main thread.
    BlockTerminationSignals();

    const CommandLine commandLine = CommandLine::Parse(argc, argv);
    if (!commandLine.strError.IsEmpty()) {
        std::fprintf(stderr, "ostra-server: %s\n\n%s", commandLine.strError.GetBuffer(),
                     CommandLine::Usage());
        return COstraServerApp::kExitUsage;
    }
    if (commandLine.bHelp) {
        std::fputs(CommandLine::Usage(), stdout);
        return COstraServerApp::kExitOk;
    }
    if (commandLine.bVersion) {
        std::printf("%s %s\n", OSTRA_PRODUCT_NAME, OSTRA_VERSION_TEXT);
        return COstraServerApp::kExitOk;
    }
    if (!commandLine.strApiReference.IsEmpty()) {
        const XStringA text =
            commandLine.strApiReference == "json" ? MakeApiTablesJson() : MakeApiReferenceMarkdown();
        std::fwrite(text.GetBuffer(), 1, static_cast<std::size_t>(text.GetLength()), stdout);
        return COstraServerApp::kExitOk;
    }
    COstraServerApp app;
    if (!commandLine.strAllowSite.IsEmpty() || !commandLine.strDenySite.IsEmpty())
        return app.EditSites(commandLine);
    return app.Run(commandLine);
}
