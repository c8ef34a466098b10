// The message window: texts posted from controller threads, replaced by later ones, until "Ok".
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "CDeviceManager.h"
#include "CMessageDlg.h"
#include "OstraServerService.h"
#include "TraceCapture.h"
#include "UiTestSupport.h"

class CMessageDlgTest : public QObject
{
    Q_OBJECT

private slots:
    void MessageFromAControllerThreadShowsTheWindow()
    {
        CMessageDlg window;
        QCOMPARE(window.GetHeaderText(), QStringLiteral("Ostra Server"));
        QVERIFY(!window.isVisible());

        // The caller returns without waiting for the window: nothing shows until events are handled.
        std::thread controller([&window] { window.ShowMessage("Printer1", "Cover Open"); });
        controller.join();
        QVERIFY(!window.isVisible());

        QVERIFY(WaitForUi([&window] { return window.isVisible(); }));
        QCOMPARE(window.GetHeaderText(), QStringLiteral("Ostra Server - Printer1"));
        QCOMPARE(window.GetMessageText(), QStringLiteral("Cover Open"));
    }

    void LaterMessageReplacesEarlierOneAndOkHides()
    {
        CMessageDlg window;
        std::thread first([&window] { window.ShowMessage("Printer1", "Paper Empty"); });
        std::thread second;
        first.join();
        second = std::thread([&window] { window.ShowMessage("Shelf", "Cover Open"); });
        second.join();
        QVERIFY(WaitForUi([&window] { return window.GetHeaderText().endsWith(QStringLiteral("Shelf")); }));
        QCOMPARE(window.GetMessageText(), QStringLiteral("Cover Open"));

        // Escape leaves it; "Ok" hides it.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        QTest::mouseClick(window.GetOkButton(), Qt::LeftButton);
        QVERIFY(!window.isVisible());

        // A message after that shows it again.
        window.ShowMessage("Printer1", "No Error");
        QVERIFY(WaitForUi([&window] { return window.isVisible(); }));
    }

    void PrinterErrorDuringAJobReachesTheWindow()
    {
        CMessageDlg window;
        TraceCapture trace(kMainTraceKey);
        ServiceFixture fixture(
            "[Printer1]\nPrinterType=1\nPhysical=VL-420\nPortType=2\nPortName={emulator}\n", &window);
        // The job waits for a status byte from the printer, then asks for its status.
        XStringA answer;
        OstraServerService::GetInstance()->GetDeviceManager().AddRequest(
            "{\"id\":5,\"mode\":1,\"functions\":{\"f0\":{\"ReadStatus\":[60000,1]},\"f1\":{\"checkStatus\":[]"
            "}}}",
            "Printer1", false, answer);
        QVERIFY2(answer.Find("ready") >= 0, answer.GetBuffer());

        // Once the job waits for the byte (the trace shows it looking), the cover opens.
        QVERIFY(WaitForUi([&trace] { return trace.Count("ReadStatus=100") > 0; }));
        fixture.m_emulator.SetStatus(0x40);
        fixture.m_emulator.SendUnasked(std::string(1, '\0'));
        QVERIFY(WaitForUi([&window] { return window.isVisible(); }));
        QCOMPARE(window.GetHeaderText(), QStringLiteral("Ostra Server - Printer1"));
        QCOMPARE(window.GetMessageText(), QStringLiteral("Cover Open"));
    }

    void MessagesPostedRightBeforeTheWindowGoesAreDropped()
    {
        // A controller may post while the program ends: the posted call must not outlive the window.
        auto window = std::make_unique<CMessageDlg>();
        window->ShowMessage("Printer1", "Cover Open");
        window.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CMessageDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CMessageDlgTest.moc"
