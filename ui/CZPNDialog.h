// The base of the program's windows: the control operations they share (texts, the port number field,
// drop-down lists, the address field), the window's hidden state with the tray icon that mirrors it,
// and, for the windows that ask for it, moving the window by dragging its body. User-interface thread
// only.
#pragma once

#include <QDialog>

#include "CTrayIcon.h"
#include "XStringA.h"
#include "XStringAList.h"

class QComboBox;
class QLineEdit;

class CZPNDialog : public QDialog
{
public:
    // The longest text a control operation returns.
    static constexpr int kMaxControlText = 127;

    explicit CZPNDialog(QWidget* parent = nullptr);

    // The text of a line edit, label or button, at most kMaxControlText characters.
    static XStringA GetControlText(const QWidget* control);
    // The field as a number: 0 for the empty text, else its C atoi value.
    static int GetPortNumber(const QLineEdit* field);
    static void SetPortNumber(QLineEdit* field, int number);
    // The text of the selected item (at most kMaxControlText characters), or the empty text.
    static XStringA GetSelectedItem(const QComboBox* list);
    // Selects the first item of exactly this text; none when there is no such item.
    static void SelectByText(QComboBox* list, const XStringA& text);
    static void SelectByNumber(QComboBox* list, int number);
    // Appends the texts, optionally emptying the list first and skipping texts it holds; the item count.
    static int FillList(QComboBox* list, const XStringAList& texts, bool emptyFirst, bool skipExisting);
    // Sets an address field from a dotted text of exactly four pieces, an empty piece reading as 255;
    // any other text leaves the field as it is.
    static void SetAddress(QLineEdit* field, const XStringA& dotted);

    // Shows the window when it is hidden and hides it otherwise, keeping the state in the tray record.
    void ToggleVisibility();
    bool IsHidden() const { return m_bHidden; }
    CTrayIcon& GetTrayIcon() { return m_trayIcon; }

protected:
    // Records the window as hidden or shown (the tray menu follows).
    void SetHidden(bool hidden);
    // Dragging the window's body moves the window (off until set).
    void SetMovesByBody(bool moves) { m_bMovesByBody = moves; }
    void mousePressEvent(QMouseEvent* event) override;

    CTrayIcon m_trayIcon;

private:
    bool m_bHidden = false;
    bool m_bMovesByBody = false;
};
