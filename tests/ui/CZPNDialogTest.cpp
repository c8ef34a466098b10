// The control operations the windows share: the port number field, the address field and the
// drop-down lists.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "CZPNDialog.h"

class CZPNDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void PortNumberReadsLikeAtoi()
    {
        const struct
        {
            const char* text;
            int expected;
        } cases[] = {{"", 0}, {"18080", 18080}, {"12ab", 12}, {"abc", 0}, {"-1", -1}, {" 42", 42}};
        QLineEdit field;
        for (const auto& row : cases) {
            field.setText(QLatin1String(row.text));
            QVERIFY2(CZPNDialog::GetPortNumber(&field) == row.expected, row.text);
        }
        CZPNDialog::SetPortNumber(&field, 9100);
        QCOMPARE(field.text(), QStringLiteral("9100"));
    }

    void AddressTakesExactlyFourPiecesAndEmptyReadsAs255()
    {
        const struct
        {
            const char* dotted;
            const char* expected;
        } cases[] = {{"192.168.1.5", "192.168.1.5"},
                     {"10..0.1", "10.255.0.1"},
                     {"...", "255.255.255.255"},
                     {"1.2.3", "old"},
                     {"1.2.3.4.5", "old"}};
        for (const auto& row : cases) {
            QLineEdit field(QStringLiteral("old"));
            CZPNDialog::SetAddress(&field, row.dotted);
            QVERIFY2(field.text() == QLatin1String(row.expected), row.dotted);
        }
    }

    void ListsFillSelectAndReadBack()
    {
        QComboBox list;
        XStringAList texts;
        texts.Add("COM1");
        texts.Add("COM3");
        QCOMPARE(CZPNDialog::FillList(&list, texts, true, false), 2);
        QCOMPARE(CZPNDialog::GetSelectedItem(&list), XStringA("COM1"));
        // Skipping what the list holds; emptying first.
        texts.Add("COM4");
        QCOMPARE(CZPNDialog::FillList(&list, texts, false, true), 3);
        QCOMPARE(CZPNDialog::FillList(&list, texts, true, false), 3);

        CZPNDialog::SelectByText(&list, "COM3");
        QCOMPARE(CZPNDialog::GetSelectedItem(&list), XStringA("COM3"));
        // Exact text only: nothing is selected for another case or a number not listed.
        CZPNDialog::SelectByText(&list, "com4");
        QCOMPARE(CZPNDialog::GetSelectedItem(&list), XStringA());
        QComboBox numbers;
        numbers.addItems({QStringLiteral("9600"), QStringLiteral("19200")});
        CZPNDialog::SelectByNumber(&numbers, 19200);
        QCOMPARE(numbers.currentIndex(), 1);
    }
};

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CZPNDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CZPNDialogTest.moc"
