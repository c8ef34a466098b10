// The printer setting dialog: the proposed name, switching interfaces, the questions to the printer and
// the test print on a worker against the emulator, and the save, rename and update flows against a
// temporary ini file and the running device manager.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "CAddDeviceDlg.h"
#include "OstraServerService.h"
#include "PortTypeCodes.h"
#include "UiTestSupport.h"

namespace {

// One network printer. The {emulator} mark has to become the emulator's address: the editing test
// expects the emulator's port in the dialog's tcpPort field.
const char* const kOnePrinter =
    "[Tessaro]\nListenPort=18080\n\n"
    "[Printer1]\nPrinterType=1\nPhysical=VL-420\nPortType=2\nPortName={emulator}\n";

XStringAList MakeList(std::initializer_list<const char*> texts)
{
    XStringAList list;
    for (const char* text : texts) list.Add(text);
    return list;
}

}  // namespace

class CAddDeviceDlgTest : public QObject
{
    Q_OBJECT

private:
    // Finds a control by object name and type. An unknown name or another type gives null, so the
    // names used here must match those the dialog sets.
    template <class T>
    static T* Control(CAddDeviceDlg& dialog, const char* name)
    {
        return dialog.findChild<T*>(QLatin1String(name));
    }
    // Looks for QAbstractButton, so that it serves push buttons and radio buttons alike. A click
    // on a disabled button does nothing.
    static void Click(CAddDeviceDlg& dialog, const char* name)
    {
        // As a click on the button's face; the dialog is not laid out on screen.
        Control<QAbstractButton>(dialog, name)->click();
    }
    static QString DeviceName(CAddDeviceDlg& dialog)
    {
        return Control<QLineEdit>(dialog, "deviceName")->text();
    }
    // The network interface aimed at the emulator, with the device name still unknown.
    static void AimAtEmulator(CAddDeviceDlg& dialog, ServiceFixture& fixture)
    {
        // Choosing the network interface proposes port 9100, which the emulator's port then
        // replaces.
        Click(dialog, "network");
        Control<QLineEdit>(dialog, "ipAddress")->setText(QStringLiteral("127.0.0.1"));
        Control<QLineEdit>(dialog, "tcpPort")->setText(QString::number(fixture.m_emulator.GetPort()));
    }
    // Needed after each click that starts the worker, before its results or messages are checked.
    // A failed QVERIFY leaves only this helper; the test goes on with its next line.
    static void WaitIdle(CAddDeviceDlg& dialog)
    {
        QVERIFY(WaitForUi([&dialog] { return !dialog.IsWorking(); }));
    }

private slots:
    void ProposedNameIsTheFirstFreePrinterN()
    {
        // The lowest free number wins, so 1 and 3 give Printer2. The last row shows that case
        // matters: printer1 does not occupy Printer1.
        const struct
        {
            const char* name;
            XStringAList configured;
            const char* expected;
        } cases[] = {
            {"none", MakeList({}), "Printer1"},
            {"1 and 2", MakeList({"Printer1", "Printer2"}), "Printer3"},
            {"only 2", MakeList({"Printer2"}), "Printer1"},
            {"gap", MakeList({"Printer1", "Printer3"}), "Printer2"},
            {"other case", MakeList({"printer1"}), "Printer1"},
        };
        for (const auto& row : cases)
            QVERIFY2(CAddDeviceDlg::NextFreeName(row.configured) == row.expected, row.name);
    }

    void UsbEntryNames()
    {
        // The name is the part after '&'; a text without '&' comes back whole.
        QCOMPARE(CAddDeviceDlg::GetUsbEntryName("0a40&VL-420"), XStringA("VL-420"));
        QCOMPARE(CAddDeviceDlg::GetUsbEntryName("/dev/usb/lp0"), XStringA("/dev/usb/lp0"));
        QCOMPARE(CAddDeviceDlg::GetUsbEntryName("0a40"), XStringA("0a40"));
    }

    void AddingFormWithoutUsbPrintersOpensOnSerialAndSaysSoOnlyWhenAsked()
    {
        ServiceFixture fixture(kOnePrinter);
        MessageRecorder recorder;
        CAddDeviceDlg dialog(fixture.m_config);
        QVERIFY(dialog.Start());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Printer"));
        QCOMPARE(Control<QLineEdit>(dialog, "logicalName")->text(), QStringLiteral("Printer2"));
        // This machine has no USB label printer: the start switches to serial without a message.
        QCOMPARE(dialog.GetPortType(), kPortTypeSerial);
        QVERIFY(recorder.m_messages.isEmpty());
        QVERIFY(Control<QComboBox>(dialog, "baudRate")->isEnabled());

        Click(dialog, "usb");
        // The recorder keeps each message as its kind and text, in order. The click finds no
        // printer, reports it, and the choice goes back to serial.
        QCOMPARE(recorder.m_messages, QStringList({QStringLiteral("information: No printers connected")}));
        QCOMPARE(dialog.GetPortType(), kPortTypeSerial);
        QVERIFY(Control<QRadioButton>(dialog, "serial")->isChecked());
    }

    void NetworkEmptiesThePortListAndProposesPort9100()
    {
        ServiceFixture fixture(kOnePrinter);
        CAddDeviceDlg dialog(fixture.m_config);
        QVERIFY(dialog.Start());
        auto* ports = Control<QComboBox>(dialog, "portList");
        // An entry put in by hand makes the emptying visible on a machine without any port.
        ports->addItem(QStringLiteral("COM9"));
        Click(dialog, "network");
        QCOMPARE(ports->count(), 0);
        QCOMPARE(Control<QLineEdit>(dialog, "tcpPort")->text(), QStringLiteral("9100"));
        QVERIFY(!Control<QComboBox>(dialog, "baudRate")->isEnabled());

        // A port already typed stays when the interface changes and comes back.
        Control<QLineEdit>(dialog, "tcpPort")->setText(QStringLiteral("9200"));
        // Going through another interface and back runs the proposal a second time, and it must
        // not replace the typed 9200.
        Click(dialog, "bluetooth");
        Click(dialog, "network");
        QCOMPARE(Control<QLineEdit>(dialog, "tcpPort")->text(), QStringLiteral("9200"));
        Control<QLineEdit>(dialog, "ipAddress")->setText(QStringLiteral("10.1.2.3"));
        QCOMPARE(dialog.BuildPortName(), XStringA("10.1.2.3:9200"));
    }

    void SerialSettingsBuildTheSixFieldPortName()
    {
        ServiceFixture fixture(
            "[Serial1]\nPrinterType=1\nPhysical=VL-200\nPortType=32\nPortName=COM3:19200:7:1:2:1\n");
        CAddDeviceDlg dialog(fixture.m_config, "Serial1");
        QVERIFY(dialog.Start());
        // The configured port stays choosable although this machine has no COM3.
        QCOMPARE(Control<QComboBox>(dialog, "portList")->currentText(), QStringLiteral("COM3"));
        // The dialog shows codes of the port name as words, such as ODD and Xon/Xoff, and must
        // turn them back into the same codes below.
        QCOMPARE(Control<QComboBox>(dialog, "parity")->currentText(), QStringLiteral("ODD"));
        QCOMPARE(Control<QComboBox>(dialog, "stopBits")->currentText(), QStringLiteral("2"));
        QCOMPARE(Control<QComboBox>(dialog, "flowControl")->currentText(), QStringLiteral("Xon/Xoff"));
        QCOMPARE(DeviceName(dialog), QStringLiteral("VL-200"));
        // The device text joins logical name, PrinterType, Physical, PortType and PortName with
        // '|', so an unchanged dialog gives back the values of the ini section.
        QCOMPARE(dialog.BuildDeviceText(), XStringA("Serial1|1|VL-200|32|COM3:19200:7:1:2:1"));
    }

    void GetInformationAsksThePrinter()
    {
        ServiceFixture fixture(kOnePrinter);
        MessageRecorder recorder;
        CAddDeviceDlg dialog(fixture.m_config);
        QVERIFY(dialog.Start());
        AimAtEmulator(dialog, fixture);

        Click(dialog, "getInformation");
        QVERIFY(dialog.IsWorking());
        // Saving is blocked while the worker is asking the printer.
        QVERIFY(!Control<QPushButton>(dialog, "save")->isEnabled());
        WaitIdle(dialog);
        QCOMPARE(DeviceName(dialog), QStringLiteral("VL-420"));
        QVERIFY(recorder.m_messages.isEmpty());

        // A model the catalogue does not know leaves the name as it was and says so.
        Control<QLineEdit>(dialog, "deviceName")->clear();
        fixture.m_emulator.SetModel("QQ-1");
        Click(dialog, "getInformation");
        WaitIdle(dialog);
        QVERIFY(DeviceName(dialog).isEmpty());

        fixture.m_emulator.SetAcceptMode(CLabelPrinterEmulator::AcceptMode::Refuse);
        Click(dialog, "getInformation");
        WaitIdle(dialog);
        // One message from each of the last two questions: the unknown model first, then the
        // refused connection.
        QCOMPARE(recorder.m_messages, QStringList({QStringLiteral("error: Unable to get printer name."),
                                                   QStringLiteral("error: Cannot connect to printer.")}));
    }

    void TestPrintPrintsUnsavedSettingsAndRefusesADisplay()
    {
        ServiceFixture fixture(kOnePrinter);
        MessageRecorder recorder;
        CAddDeviceDlg dialog(fixture.m_config);
        QVERIFY(dialog.Start());
        AimAtEmulator(dialog, fixture);

        // No device name yet: the printer is asked first, then the label prints.
        Click(dialog, "testPrint");
        WaitIdle(dialog);
        QVERIFY(recorder.m_messages.isEmpty());
        QCOMPARE(DeviceName(dialog), QStringLiteral("VL-420"));
        // The sample label ends with its print command.
        QVERIFY(WaitForUi(
            [&fixture] { return fixture.m_emulator.GetRecorded().find("P1,1") != std::string::npos; }));
        // Printer2 is the name proposed for the new printer. Its absence from the ini file shows
        // that the test print saved nothing.
        QVERIFY(fixture.ReadIni().find("Printer2") == std::string::npos);

        // With the name emptied the printer is asked again, and its new answer names a display,
        // which gets a warning. The list holds that one message, so the first print added none.
        Control<QLineEdit>(dialog, "deviceName")->clear();
        fixture.m_emulator.SetModel("VD-220 Display");
        Click(dialog, "testPrint");
        WaitIdle(dialog);
        QCOMPARE(recorder.m_messages, QStringList({QStringLiteral("warning: Unknown printer type.")}));
    }

    void SaveRefusesABlankNameAndAddsANewPrinter()
    {
        ServiceFixture fixture(kOnePrinter);
        MessageRecorder recorder;
        CAddDeviceDlg dialog(fixture.m_config);
        QVERIFY(dialog.Start());
        AimAtEmulator(dialog, fixture);

        // Spaces alone count as a blank name.
        Control<QLineEdit>(dialog, "logicalName")->setText(QStringLiteral("   "));
        Click(dialog, "save");
        QCOMPARE(recorder.m_messages, QStringList({QStringLiteral("warning: Enter a Logical name.")}));
        // A dialog's result is 0 until it is closed with another value, so this shows that the
        // save was not accepted.
        QCOMPARE(dialog.result(), 0);

        // The name of another configured printer is not taken over.
        Control<QLineEdit>(dialog, "logicalName")->setText(QStringLiteral("Printer1"));
        Click(dialog, "save");
        // The second refusal adds a message of its own, and the dialog is again not accepted.
        QCOMPARE(recorder.m_messages.size(), 2);
        QCOMPARE(dialog.result(), 0);

        // The spaces around the name must be gone in the saved printer.
        Control<QLineEdit>(dialog, "logicalName")->setText(QStringLiteral(" Shelf "));
        Click(dialog, "save");
        // The device name was never typed, so saving asks the printer on the worker first; that is
        // where the VL-420 in the expected text comes from.
        WaitIdle(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::string expected =
            std::string("Shelf|1|VL-420|2|") + fixture.m_emulator.GetPortName().GetBuffer();
        // The new printer has to arrive in three places: the configuration in memory, the ini file
        // and the running device manager.
        QCOMPARE(std::string(fixture.m_config.GetDeviceText("Shelf").GetBuffer()), expected);
        QVERIFY(fixture.ReadIni().find("[Shelf]") != std::string::npos);
        QVERIFY(OstraServerService::GetInstance()->GetDeviceManager().IsExists("Shelf"));
    }

    void EditingRenamesOrUpdates()
    {
        ServiceFixture fixture(kOnePrinter);
        CDeviceManager& manager = OstraServerService::GetInstance()->GetDeviceManager();
        {
            CAddDeviceDlg dialog(fixture.m_config, "Printer1");
            QVERIFY(dialog.Start());
            QCOMPARE(DeviceName(dialog), QStringLiteral("VL-420"));
            QCOMPARE(Control<QLineEdit>(dialog, "tcpPort")->text().toInt(), fixture.m_emulator.GetPort());
            Control<QLineEdit>(dialog, "tcpPort")->setText(QStringLiteral("9101"));
            Click(dialog, "save");
            // No wait is needed: the device name is already known, so the save is complete when
            // the click returns.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(fixture.m_config.GetDeviceText("Printer1"), XStringA("Printer1|1|VL-420|2|127.0.0.1:9101"));
        // A changed port updates the printer in place; a count of 2 would mean that it was added
        // beside the old one.
        QCOMPARE(manager.GetDeviceCount(), 1);
        {
            CAddDeviceDlg dialog(fixture.m_config, "Printer1");
            QVERIFY(dialog.Start());
            Control<QLineEdit>(dialog, "logicalName")->setText(QStringLiteral("Dock"));
            Click(dialog, "save");
        }
        // A rename must remove the old section and the old device, while the port 9101 saved
        // before goes along to the new name.
        QVERIFY(fixture.ReadIni().find("[Printer1]") == std::string::npos);
        QCOMPARE(fixture.m_config.GetDeviceText("Dock"), XStringA("Dock|1|VL-420|2|127.0.0.1:9101"));
        QVERIFY(!manager.IsExists("Printer1"));
        QVERIFY(manager.IsExists("Dock"));
    }
};

int main(int argc, char** argv)
{
    // Widgets need a QApplication, so it is made before the tests run and outlives them.
    QApplication application(argc, argv);
    CAddDeviceDlgTest test;
    // The number of failed tests becomes the exit code, so 0 means success.
    return QTest::qExec(&test, argc, argv);
}

#include "CAddDeviceDlgTest.moc"
