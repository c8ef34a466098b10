#include "COstraDesktop.h"

#include <QApplication>
#include <atomic>
#include <thread>

#include "CMessageDlg.h"
#include "COstraServerDlg.h"
#include "OstraVersion.h"
#include "TerminationSignals.h"
#include "Trace.h"
#include "UiMessageBox.h"
#include "UiText.h"

namespace {

// QApplication keeps references to these for its whole life.
int g_argc = 1;
char g_programName[] = "ostra-server";
char* g_argv[] = {g_programName, nullptr};

}  // namespace

COstraDesktop::COstraDesktop()
{
    QApplication::setApplicationName(QStringLiteral("ostra-server"));
    QApplication::setApplicationDisplayName(QStringLiteral(OSTRA_PRODUCT_NAME));
    QApplication::setDesktopFileName(QStringLiteral("ostra-server"));
    m_pApplication = std::make_unique<QApplication>(g_argc, g_argv);
    // The program lives in the tray: hiding or closing its last window does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(GetAppIcon());
    m_pMessageDlg = std::make_unique<CMessageDlg>();
}

COstraDesktop::~COstraDesktop()
{
    CloseWindows();
    m_pMessageDlg.reset();
    m_pApplication.reset();
}

IMessageSink& COstraDesktop::GetMessageSink()
{
    return *m_pMessageDlg;
}

void COstraDesktop::ShowStartupError(const XStringA& text)
{
    ShowUiMessage(nullptr, UiMessageKind::Error, ToQString(text));
}

void COstraDesktop::Run(COstraServerConfig& config, std::function<void()> applySettings)
{
    m_pMainDlg = std::make_unique<COstraServerDlg>(config);
    m_pMainDlg->SetApplySettingsHandler(std::move(applySettings));
    m_pMainDlg->SetExitHandler([] { QApplication::quit(); });
    m_pMainDlg->show();
    m_pMainDlg->Start();

    // SIGINT and SIGTERM stay blocked in every thread; this one takes them and ends the event loop.
    std::atomic<bool> stopping{false};
    std::thread signalWaiter([&stopping] {
        const int signalNumber = WaitForTerminationSignal();
        if (stopping.load()) return;
        TRACE("COstraDesktop::Run", "%s received, stopping", GetSignalName(signalNumber));
        QMetaObject::invokeMethod(
            qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    stopping.store(true);
    EndTerminationWait();
    signalWaiter.join();
}

void COstraDesktop::RefreshPrinterList()
{
    // The main window exists only while Run runs the event loop that carries out this call.
    QMetaObject::invokeMethod(
        m_pApplication.get(),
        [this] {
            if (m_pMainDlg) m_pMainDlg->FillList();
        },
        Qt::QueuedConnection);
}

void COstraDesktop::CloseWindows()
{
    // Only once the windows ran: a message window shown by then goes out of sight with the main window.
    if (m_pMainDlg) m_pMessageDlg->hide();
    m_pMainDlg.reset();
}
