// The program's desktop interface as the application object sees it: the Qt application, the message
// window (the message sink of the controllers), and the main window with the tray icon.
// Made on the main thread before the service, which then shows printer errors in the message window;
// Run shows the windows and returns when the user ends the program or SIGINT or SIGTERM arrives.
// Main (user-interface) thread only, except the message sink and RefreshPrinterList.
//
// Shutdown order: CloseWindows (message window hidden, main window and its worker gone) before the
// service is released; the object itself, with the message window, after it.
#pragma once

#include <functional>
#include <memory>

#include "XStringA.h"

class COstraServerConfig;
class COstraServerDlg;
class CMessageDlg;
class IMessageSink;
class QApplication;

class COstraDesktop
{
public:
    // Connects to the display.
    COstraDesktop();
    ~COstraDesktop();
    COstraDesktop(const COstraDesktop&) = delete;
    COstraDesktop& operator=(const COstraDesktop&) = delete;

    // The message window, ready for controllers from now on.
    IMessageSink& GetMessageSink();
    // A start-up failure, in a box on top of other windows.
    void ShowStartupError(const XStringA& text);

    // Shows the main window and the tray icon, and runs until the user chooses "Exit" or a termination
    // signal arrives. applySettings runs after the server settings dialog changed the configuration.
    // REQUIRES: BlockTerminationSignals was called in main.
    void Run(COstraServerConfig& config, std::function<void()> applySettings);
    // Fills the main window's printer list again from the configuration, on the user-interface thread.
    // Safe from any thread.
    void RefreshPrinterList();
    // Hides the message window and destroys the main window.
    void CloseWindows();

private:
    std::unique_ptr<QApplication> m_pApplication;
    std::unique_ptr<CMessageDlg> m_pMessageDlg;
    std::unique_ptr<COstraServerDlg> m_pMainDlg;
};
