#include "IniReload.h"

#include <cstdio>

#include "COstraDesktop.h"
#include "IMessageSink.h"
#include "OstraServerService.h"

std::unique_ptr<CIniReloader> StartIniReloader(COstraServerConfig& config, OstraServerService& service,
                                               COstraDesktop* desktop)
{
    // Without windows the journal (standard error) is where a service's user looks; the reloader has
    // traced it already.
    auto report = [desktop](const XStringA& subject, const XStringA& text) {
        std::fprintf(stderr, "ostra-server: %s\n", text.GetBuffer());
        if (desktop != nullptr) desktop->GetMessageSink().ShowMessage(subject, text);
    };
    auto applied = [desktop](const XStringA& summary) {
        if (!summary.IsEmpty()) std::fprintf(stderr, "ostra-server: %s\n", summary.GetBuffer());
        if (desktop != nullptr) desktop->RefreshPrinterList();
    };
    auto reloader = std::make_unique<CIniReloader>(
        config, service.GetDeviceManager(),
        [&service](const XStringA& name) { return service.RemoveDevice(name); }, report, applied);
    if (!reloader->Start()) return nullptr;
    return reloader;
}
