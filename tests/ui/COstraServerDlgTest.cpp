// The main window: the printer list, the buttons' enabled states and messages, the test print on a
// worker against the emulator, removing a printer, and showing and hiding with the tray's wording.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "COstraServerDlg.h"
#include "OstraServerService.h"
#include "UiTestSupport.h"

namespace {

const char* const kTwoPrinters =
    "[Tessaro]\nListenPort=18080\n\n"
    "[Printer1]\nPrinterType=1\nPhysical=VL-420\nPortType=2\nPortName={emulator}\n\n"
    "[Receipts]\nPrinterType=2\nPhysical=VR-80\nPortType=2\nPortName=127.0.0.1:9\n";

}  // namespace

class COstraServerDlgTest : public QObject
{
    Q_OBJECT

private:
    static QPushButton* Button(COstraServerDlg& window, const char* name)
    {
        return window.findChild<QPushButton*>(QLatin1String(name));
    }
    static QTableWidget* List(COstraServerDlg& window) { return window.findChild<QTableWidget*>(); }
    static void SelectRow(COstraServerDlg& window, int row)
    {
        QTableWidget* list = List(window);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row, 2)).center());
    }

private slots:
    void ListShowsEveryConfiguredPrinterAndButtonsFollowTheSelection()
    {
        ServiceFixture fixture(kTwoPrinters);
        COstraServerDlg window(fixture.m_config);
        window.show();
        window.Start();

        QTableWidget* list = List(window);
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("Label Printer"));
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("VL-420"));
        QCOMPARE(list->item(0, 2)->text(), QStringLiteral("Printer1"));
        QCOMPARE(list->item(1, 2)->text(), QStringLiteral("Receipts"));

        for (const char* name : {"printerSetting", "testPrint", "removePrinter"})
            QVERIFY2(!Button(window, name)->isEnabled(), name);
        QVERIFY(Button(window, "addPrinter")->isEnabled());

        SelectRow(window, 1);
        QCOMPARE(window.GetSelectedName(), XStringA("Receipts"));
        for (const char* name : {"printerSetting", "testPrint", "removePrinter"})
            QVERIFY2(Button(window, name)->isEnabled(), name);

        // The arrow keys move the selection, not beyond the first row.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(window.GetSelectedName(), XStringA("Printer1"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(window.GetSelectedName(), XStringA("Printer1"));
    }

    void ActionsWithoutSelectionAskForOne()
    {
        ServiceFixture fixture(kTwoPrinters);
        MessageRecorder recorder;
        COstraServerDlg window(fixture.m_config);
        window.Start();
        window.OnTestPrint();
        window.OnRemovePrinter();
        window.OnPrinterSetting();
        const QString ask = QStringLiteral("information: Select a printer in list");
        QCOMPARE(recorder.m_messages, QStringList({ask, ask, ask}));
        QCOMPARE(fixture.m_config.GetDeviceNames().GetCount(), 2);
    }

    void TestPrintRunsOnAWorkerAndReachesThePrinter()
    {
        ServiceFixture fixture(kTwoPrinters);
        MessageRecorder recorder;
        COstraServerDlg window(fixture.m_config);
        window.show();
        window.Start();
        SelectRow(window, 0);

        QTest::mouseClick(Button(window, "testPrint"), Qt::LeftButton);
        // The window goes on handling events while the label prints; a second click waits its turn.
        QVERIFY(window.IsTestPrintRunning());
        QVERIFY(!Button(window, "testPrint")->isEnabled());
        QVERIFY(WaitForUi([&window] { return !window.IsTestPrintRunning(); }));
        QVERIFY(recorder.m_messages.isEmpty());
        // The sample label ends with its print command.
        QVERIFY(WaitForUi(
            [&fixture] { return fixture.m_emulator.GetRecorded().find("P1,1") != std::string::npos; }));
        QCOMPARE(window.GetSelectedName(), XStringA("Printer1"));
        QVERIFY(Button(window, "testPrint")->isEnabled());
    }

    void TestPrintOnAnAbsentPrinterSaysSo()
    {
        ServiceFixture fixture(kTwoPrinters);
        fixture.m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
        MessageRecorder recorder;
        COstraServerDlg window(fixture.m_config);
        window.show();
        window.Start();
        SelectRow(window, 0);
        QTest::mouseClick(Button(window, "testPrint"), Qt::LeftButton);
        QVERIFY(WaitForUi([&window] { return !window.IsTestPrintRunning(); }));
        QCOMPARE(recorder.m_messages, QStringList({QStringLiteral("error: Cannot connect to printer.")}));
        QCOMPARE(window.GetSelectedName(), XStringA("Printer1"));
    }

    void RemoveTakesThePrinterOutOfServiceAndFile()
    {
        ServiceFixture fixture(kTwoPrinters);
        COstraServerDlg window(fixture.m_config);
        window.show();
        window.Start();
        CDeviceManager& manager = OstraServerService::GetInstance()->GetDeviceManager();
        QVERIFY(manager.IsExists("Printer1"));

        SelectRow(window, 0);
        QTest::mouseClick(Button(window, "removePrinter"), Qt::LeftButton);
        QVERIFY(!manager.IsExists("Printer1"));
        QVERIFY(fixture.ReadIni().find("[Printer1]") == std::string::npos);
        QCOMPARE(List(window)->rowCount(), 1);
        QVERIFY(!Button(window, "removePrinter")->isEnabled());

        // A configured printer without a controller (not a label printer) can be removed too.
        SelectRow(window, 0);
        QTest::mouseClick(Button(window, "removePrinter"), Qt::LeftButton);
        QVERIFY(fixture.ReadIni().find("[Receipts]") == std::string::npos);
        QCOMPARE(List(window)->rowCount(), 0);
    }

    void ShowingAndHidingKeepTheTrayMenuWording()
    {
        ServiceFixture fixture(kTwoPrinters);
        COstraServerDlg window(fixture.m_config);
        window.show();
        window.Start();
        QAction* toggle = window.GetTrayIcon().GetMenu()->findChild<QAction*>(QStringLiteral("toggleWindow"));
        QVERIFY(toggle != nullptr);
        QCOMPARE(toggle->text(), QStringLiteral("Hide Window"));

        toggle->trigger();
        QVERIFY(window.IsHidden());
        QVERIFY(!window.isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Show Window"));

        toggle->trigger();
        QVERIFY(!window.IsHidden());
        QVERIFY(window.isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("Hide Window"));

        // Escape does nothing to the main window.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(window.isVisible());
    }

    void ExitAndCloseWithoutTrayEndTheProgram()
    {
        ServiceFixture fixture(kTwoPrinters);
        COstraServerDlg window(fixture.m_config);
        int exits = 0;
        window.SetExitHandler([&exits] { ++exits; });
        window.show();
        window.Start();

        window.GetTrayIcon().GetMenu()->findChild<QAction*>(QStringLiteral("exit"))->trigger();
        QCOMPARE(exits, 1);
        QVERIFY(!window.GetTrayIcon().IsAdded());

        // This platform has no tray: the close box cannot hide the window into one, so it ends the
        // program, and "Close" keeps the window reachable.
        QVERIFY(!window.GetTrayIcon().IsAdded());
        window.close();
        QCOMPARE(exits, 2);
        QTest::mouseClick(Button(window, "close"), Qt::LeftButton);
        QVERIFY(!window.IsHidden());
        QCOMPARE(exits, 2);
    }

    void HiddenAtStartOnlyIntoATray()
    {
        ServiceFixture fixture("[Tessaro]\nShowWindow=0\n");
        COstraServerDlg window(fixture.m_config);
        window.show();
        window.Start();
        // Without a tray the window stays, the only way back to the program.
        QTest::qWait(COstraServerDlg::kStartHideDelayMs * 2);
        QVERIFY(window.isVisible());
        QVERIFY(window.GetTrayIcon().IsRetrying());
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    COstraServerDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "COstraServerDlgTest.moc"
