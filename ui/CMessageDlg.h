// The message window: where the printer controllers show a printer's status error to the person at the
// computer. ShowMessage may be called from any thread; it posts the texts to the user-interface thread
// and returns at once, so a controller never waits for the user. The window stays until "Ok"; a later
// message replaces the earlier one. Everything else belongs to the user-interface thread.
//
// REQUIRES: the window outlives every controller that may call ShowMessage.
#pragma once

#include "CZPNDialog.h"
#include "IMessageSink.h"

class CPrefsStatic;
class QPlainTextEdit;
class QPushButton;

class CMessageDlg : public CZPNDialog, public IMessageSink
{
public:
    explicit CMessageDlg(QWidget* parent = nullptr);

    void ShowMessage(const XStringA& deviceName, const XStringA& text) override;

    QString GetHeaderText() const;
    QString GetMessageText() const;
    QPushButton* GetOkButton() const { return m_pOk; }

    // Escape is ignored: the message stays until "Ok".
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // On the user-interface thread.
    void ApplyMessage(const QString& deviceName, const QString& text);

    CPrefsStatic* m_pHeader = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    QPushButton* m_pOk = nullptr;
};
