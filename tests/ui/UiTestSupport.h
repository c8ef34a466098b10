// Fixtures of the desktop interface tests: a recorder of the message boxes the windows show, and a
// running service on a temporary home folder whose configuration names printers on the label printer
// emulator. User-interface (test) thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "CLabelPrinterEmulator.h"
#include "COstraServerConfig.h"
#include "IDeviceControllerFactory.h"
#include "IMessageSink.h"
#include "IModelQuery.h"
#include "TempFolder.h"
#include "UiMessageBox.h"

// Records every message box instead of showing it; restores the boxes when it goes.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    // "information: text", "warning: text" or "error: text", in the order shown.
    QStringList m_messages;
};

// Keeps nothing: the controllers of these tests report nothing worth checking here.
class NullMessageSink : public IMessageSink
{
public:
    void ShowMessage(const XStringA&, const XStringA&) override {}
};

// A home folder with a tessaro.ini, the configuration loaded from it, and the service singleton wired
// to it with label printer controllers and the driver's model question. Releases the service when it goes.
class ServiceFixture
{
public:
    // iniText may use "{emulator}" for the emulator's port name "127.0.0.1:port". The controllers show
    // their messages in sink, when given. REQUIRES: sink outlives the fixture.
    explicit ServiceFixture(const std::string& iniText, IMessageSink* sink = nullptr);
    ~ServiceFixture();

    COstraServerConfig m_config;
    CLabelPrinterEmulator m_emulator;
    // The ini file as it is on disk now.
    std::string ReadIni() const;
    // A TCP port on 127.0.0.1 that nothing listens on (just freed by a listener of our own).
    static int FreePort();

private:
    TempFolder m_home;
    NullMessageSink m_sink;
    std::unique_ptr<IDeviceControllerFactory> m_pFactory;
    std::unique_ptr<IModelQuery> m_pModelQuery;
};

// Waits (handling events) until the condition holds; false after a generous time-out.
bool WaitForUi(const std::function<bool()>& condition);
