// The reloading of the configuration file while the program runs, wired to this program: the service's
// device manager and printer removal, the start-up messages' standard error, and, on a desktop, the
// message window and the main window's printer list. Main thread.
#pragma once

#include <memory>

#include "CIniReloader.h"

class COstraDesktop;
class COstraServerConfig;
class OstraServerService;

// Starts watching the configuration file; null (traced) when it cannot be watched.
// REQUIRES: config, service and desktop (when not null) outlive the reloader; it is destroyed before
// the service is released.
std::unique_ptr<CIniReloader> StartIniReloader(COstraServerConfig& config, OstraServerService& service,
                                               COstraDesktop* desktop);
