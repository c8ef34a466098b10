// The server settings dialog: the switches are stored, a new port restarts the web server on it, and
// ports that cannot be listened on are refused with the file unchanged.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CSettingDlg.h"
#include "OstraServerService.h"
#include "TcpPortOwner.h"
#include "UiTestSupport.h"

namespace {

std::string MakeIni(int port)
{
    return "[Tessaro]\nListenPort=" + std::to_string(port) +
           "\nShowWindow=1\nCheckDupReq=0\nDeviceLog=1\nRestrictPublic=1\n";
}

bool IsListening(int port)
{
    XStringA owner;
    return FindTcpPortListener(port, &owner);
}

}  // namespace

class CSettingDlgTest : public QObject
{
    Q_OBJECT

private:
    static void Save(CSettingDlg& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>("save"), Qt::LeftButton);
    }

private slots:
    void UnchangedPortStoresOnlyTheSwitches()
    {
        const int port = ServiceFixture::FreePort();
        ServiceFixture fixture(MakeIni(port));
        QVERIFY(OstraServerService::GetInstance()->InitWebServer());
        CSettingDlg dialog(fixture.m_config);
        dialog.Start();
        QCOMPARE(dialog.GetPortField()->text(), QString::number(port));
        QVERIFY(dialog.GetShowWindowBox()->isChecked());
        QVERIFY(dialog.GetLogBox()->isChecked());
        QVERIFY(!dialog.GetCheckDupBox()->isChecked());

        dialog.GetShowWindowBox()->setChecked(false);
        dialog.GetCheckDupBox()->setChecked(true);
        dialog.GetLogBox()->setChecked(false);
        Save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        fixture.m_config.Load();
        QVERIFY(!fixture.m_config.GetShowWindow());
        QVERIFY(fixture.m_config.GetCheckDupReq());
        QVERIFY(!fixture.m_config.GetDeviceLog());
        QCOMPARE(fixture.m_config.GetListenPort(), port);
        QVERIFY(IsListening(port));
    }

    void NewFreePortRestartsTheServerOnIt()
    {
        const int oldPort = ServiceFixture::FreePort();
        ServiceFixture fixture(MakeIni(oldPort));
        QVERIFY(OstraServerService::GetInstance()->InitWebServer());
        const int newPort = ServiceFixture::FreePort();
        CSettingDlg dialog(fixture.m_config);
        dialog.Start();
        dialog.GetPortField()->setText(QString::number(newPort));
        Save(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(fixture.m_config.GetListenPort(), newPort);
        QVERIFY(fixture.ReadIni().find("ListenPort=" + std::to_string(newPort)) != std::string::npos);
        QVERIFY(IsListening(newPort));
        QVERIFY(!IsListening(oldPort));
    }

    void PortsThatCannotBeListenedOnAreRefused()
    {
        const int port = ServiceFixture::FreePort();
        ServiceFixture fixture(MakeIni(port));
        // Another program on a port: the emulator of the fixture listens on one.
        const QString busy = QString::number(fixture.m_emulator.GetPort());
        const struct
        {
            const char* name;
            QString text;
            QString message;
        } cases[] = {
            {"in use", busy, QStringLiteral("error: Change the listening port number with another one.")},
            {"minus one", QStringLiteral("-1"), QStringLiteral("error: Invalid port value")},
            {"empty", QString(), QStringLiteral("error: Invalid port value")},
            {"text", QStringLiteral("abc"), QStringLiteral("error: Invalid port value")},
            {"too high", QStringLiteral("70000"), QStringLiteral("error: Invalid port value")},
        };
        const std::string before = fixture.ReadIni();
        for (const auto& row : cases) {
            MessageRecorder recorder;
            CSettingDlg dialog(fixture.m_config);
            dialog.Start();
            dialog.GetLogBox()->setChecked(false);
            dialog.GetPortField()->setText(row.text);
            Save(dialog);
            QVERIFY2(recorder.m_messages == QStringList({row.message}), row.name);
            QVERIFY2(dialog.result() == 0, row.name);
            QVERIFY2(fixture.ReadIni() == before, row.name);
        }
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CSettingDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CSettingDlgTest.moc"
