#include "CZPNDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>
#include <cstdlib>

#include "UiText.h"

CZPNDialog::CZPNDialog(QWidget* parent) : QDialog(parent)
{}

XStringA CZPNDialog::GetControlText(const QWidget* control)
{
    QString text;
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        text = edit->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        text = button->text();
    }
    return FromQString(text.left(kMaxControlText));
}

int CZPNDialog::GetPortNumber(const QLineEdit* field)
{
    const XStringA text = GetControlText(field);
    return text.IsEmpty() ? 0 : std::atoi(text.GetBuffer());
}

void CZPNDialog::SetPortNumber(QLineEdit* field, int number)
{
    field->setText(QString::number(number));
}

XStringA CZPNDialog::GetSelectedItem(const QComboBox* list)
{
    if (list->currentIndex() < 0) return XStringA();
    return FromQString(list->currentText().left(kMaxControlText));
}

void CZPNDialog::SelectByText(QComboBox* list, const XStringA& text)
{
    list->setCurrentIndex(list->findText(ToQString(text), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CZPNDialog::SelectByNumber(QComboBox* list, int number)
{
    XStringA text;
    text.Format("%d", number);
    SelectByText(list, text);
}

int CZPNDialog::FillList(QComboBox* list, const XStringAList& texts, bool emptyFirst, bool skipExisting)
{
    if (emptyFirst) list->clear();
    for (int i = 0; i < texts.GetCount(); ++i) {
        const QString text = ToQString(texts.GetAt(i));
        if (skipExisting && list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) continue;
        list->addItem(text);
    }
    return list->count();
}

void CZPNDialog::SetAddress(QLineEdit* field, const XStringA& dotted)
{
    const XStringAList pieces = dotted.Split(".", false, false);
    if (pieces.GetCount() != 4) return;
    QStringList numbers;
    for (int i = 0; i < 4; ++i) {
        const XStringA piece = pieces.GetAt(i);
        numbers << QString::number(piece.IsEmpty() ? 255 : std::atoi(piece.GetBuffer()));
    }
    field->setText(numbers.join(QLatin1Char('.')));
}

void CZPNDialog::ToggleVisibility()
{
    if (m_bHidden) {
        showNormal();
        raise();
        activateWindow();
        SetHidden(false);
    } else {
        hide();
        SetHidden(true);
    }
}

void CZPNDialog::SetHidden(bool hidden)
{
    m_bHidden = hidden;
    m_trayIcon.SetHidden(hidden);
}

void CZPNDialog::mousePressEvent(QMouseEvent* event)
{
    // The window manager moves the window, so that this works on Wayland too.
    if (m_bMovesByBody && event->button() == Qt::LeftButton && windowHandle() != nullptr &&
        windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}
