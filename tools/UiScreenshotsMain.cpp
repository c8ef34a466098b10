// ui-screenshots OUTPUT_DIR: shows each desktop window of the program with demo settings (two printers,
// one of them on an emulator on 127.0.0.1) and saves one picture of each, taken from the screen, as
// OUTPUT_DIR/<window>.png. Run on a display; scripts/screenshots runs it under Xvfb.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <memory>

#include "CAddDeviceDlg.h"
#include "CLabelPrinterControllerFactory.h"
#include "CLabelPrinterEmulator.h"
#include "CMessageDlg.h"
#include "COstraServerConfig.h"
#include "COstraServerDlg.h"
#include "CSettingDlg.h"
#include "CTraceMessageSink.h"
#include "CZPNDeviceList.h"
#include "OstraServerService.h"
#include "ProgramLocation.h"
#include "TextConversion.h"
#include "UiText.h"

namespace {

constexpr int kExposeWaitMs = 10000;

// Handles events until the window is on the screen and painted.
bool WaitUntilShown(QWidget& window)
{
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
        if (timer.elapsed() > kExposeWaitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Painting follows the expose; a few rounds of events let it reach the screen.
    for (int round = 0; round < 20; ++round) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return true;
}

bool Shoot(QWidget& window, const QString& path)
{
    if (!WaitUntilShown(window)) {
        std::fprintf(stderr, "ui-screenshots: %s never appeared\n", qPrintable(window.objectName()));
        return false;
    }
    const QRect area = window.frameGeometry();
    const QPixmap picture = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    window.hide();
    if (!picture.save(path)) {
        std::fprintf(stderr, "ui-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool WriteDemoHome(const QString& home, const XStringA& printerPort)
{
    QFile ini(home + QStringLiteral("/tessaro.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QString text = QStringLiteral(
                             "[Tessaro]\nListenPort=18080\nShowWindow=1\nDeviceLog=0\n\n"
                             "[Printer1]\nPrinterType=1\nPhysical=VL-420\nPortType=2\nPortName=%1\n\n"
                             "[Shipping]\nPrinterType=7\nPhysical=VM-40\nPortType=32\nPortName=COM3:115200\n")
                             .arg(QString::fromUtf8(printerPort.GetBuffer()));
    return ini.write(text.toUtf8()) > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString home = output + QStringLiteral("/home");
    QDir().mkpath(home);

    SetSystemCodePage("CP1252");
    CZPNDeviceList::GetInstance()->GetVendorFilter().Add(CZPNDeviceList::kLabelVendor);
    CLabelPrinterEmulator emulator;
    if (!emulator.Start() || !WriteDemoHome(home, emulator.GetPortName())) {
        std::fprintf(stderr, "ui-screenshots: cannot set up the demo home in %s\n", qPrintable(home));
        return 1;
    }
    SetProgramHome(FromQString(home));
    COstraServerConfig config;
    config.Load();
    CTraceMessageSink sink;
    OstraServerService* service = OstraServerService::GetInstance();
    CLabelPrinterControllerFactory factory(service->GetResultStore(), sink);
    service->Attach(config, &factory);
    service->InitDevices();

    bool shot = true;
    {
        COstraServerDlg mainWindow(config);
        mainWindow.Start();
        shot = Shoot(mainWindow, output + QStringLiteral("/main-window.png")) && shot;
    }
    {
        CMessageDlg messageWindow;
        messageWindow.ShowMessage("Printer1", "Cover Open");
        shot = Shoot(messageWindow, output + QStringLiteral("/message-window.png")) && shot;
    }
    {
        CAddDeviceDlg printerSetting(config, "Printer1");
        printerSetting.Start();
        shot = Shoot(printerSetting, output + QStringLiteral("/printer-setting.png")) && shot;
    }
    {
        CAddDeviceDlg addPrinter(config);
        addPrinter.Start();
        shot = Shoot(addPrinter, output + QStringLiteral("/add-printer.png")) && shot;
    }
    {
        CSettingDlg settings(config);
        settings.Start();
        shot = Shoot(settings, output + QStringLiteral("/server-settings.png")) && shot;
    }
    OstraServerService::ReleaseInstance();
    QDir(home).removeRecursively();
    return shot ? 0 : 1;
}
