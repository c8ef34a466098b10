#include "CMessageDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CPrefsStatic.h"
#include "OstraVersion.h"
#include "UiText.h"

CMessageDlg::CMessageDlg(QWidget* parent) : CZPNDialog(parent)
{
    setObjectName(QStringLiteral("messageWindow"));
    setWindowTitle(QStringLiteral(OSTRA_PRODUCT_NAME));
    setWindowIcon(GetAppIcon());
    SetMovesByBody(true);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);

    m_pHeader = new CPrefsStatic(this);
    m_pHeader->setObjectName(QStringLiteral("header"));
    m_pHeader->SetHeaderStyle();
    m_pHeader->SetText(QStringLiteral(OSTRA_PRODUCT_NAME));

    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("messageText"));
    m_pText->setReadOnly(true);
    m_pText->setMinimumSize(320, 90);

    m_pOk = new QPushButton(QStringLiteral("Ok"), this);
    m_pOk->setObjectName(QStringLiteral("ok"));
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QWidget::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pHeader);
    layout->addWidget(m_pText);
    layout->addLayout(buttons);
}

void CMessageDlg::ShowMessage(const XStringA& deviceName, const XStringA& text)
{
    // The texts are copied into the posted call; the window applies them when its thread gets to it.
    QMetaObject::invokeMethod(
        this,
        [this, name = ToQString(deviceName), message = ToQString(text)] { ApplyMessage(name, message); },
        Qt::QueuedConnection);
}

void CMessageDlg::ApplyMessage(const QString& deviceName, const QString& text)
{
    m_pHeader->SetText(QStringLiteral(OSTRA_PRODUCT_NAME " - ") + deviceName);
    m_pText->clear();
    m_pText->setPlainText(text);
    show();
    raise();
    activateWindow();
}

QString CMessageDlg::GetHeaderText() const
{
    return m_pHeader->GetText();
}

QString CMessageDlg::GetMessageText() const
{
    return m_pText->toPlainText();
}

void CMessageDlg::closeEvent(QCloseEvent* event)
{
    // The window lives until the program ends: closing it only hides it.
    hide();
    event->ignore();
}
