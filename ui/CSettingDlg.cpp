#include "CSettingDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "COstraServerConfig.h"
#include "OstraServerService.h"
#include "OstraVersion.h"
#include "TcpPortOwner.h"
#include "Trace.h"
#include "UiMessageBox.h"
#include "UiText.h"

namespace {

constexpr int kHighestPort = 65535;

}  // namespace

CSettingDlg::CSettingDlg(COstraServerConfig& config, QWidget* parent) : CZPNDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral(OSTRA_PRODUCT_NAME " Settings"));

    m_pShowWindow = new QCheckBox(QStringLiteral("Show window at start program"), this);
    m_pShowWindow->setObjectName(QStringLiteral("showWindow"));
    m_pPort = new QLineEdit(this);
    m_pPort->setObjectName(QStringLiteral("listenPort"));
    m_pPort->setMaxLength(10);
    m_pCheckDup = new QCheckBox(QStringLiteral("Check duplicated request"), this);
    m_pCheckDup->setObjectName(QStringLiteral("checkDuplicated"));
    m_pLog = new QCheckBox(QStringLiteral("Log"), this);
    m_pLog->setObjectName(QStringLiteral("log"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    connect(save, &QPushButton::clicked, this, &CSettingDlg::OnSave);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(m_pShowWindow);
    form->addRow(QStringLiteral("Listener port"), m_pPort);
    form->addRow(m_pCheckDup);
    form->addRow(m_pLog);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CSettingDlg::Start()
{
    m_nListenPort = m_config.GetListenPort();
    SetPortNumber(m_pPort, m_nListenPort);
    m_pShowWindow->setChecked(m_config.GetShowWindow());
    m_pCheckDup->setChecked(m_config.GetCheckDupReq());
    m_pLog->setChecked(m_config.GetDeviceLog());
}

void CSettingDlg::OnSave()
{
    const int port = GetPortNumber(m_pPort);
    if (port != m_nListenPort && !ApplyPort(port)) return;

    XStringA options;
    options.Format("%d|%d|%d", m_pShowWindow->isChecked() ? 1 : 0, m_pLog->isChecked() ? 1 : 0,
                   m_pCheckDup->isChecked() ? 1 : 0);
    m_config.SetOptions(options);
    accept();
}

bool CSettingDlg::ApplyPort(int port)
{
    // A port the server cannot listen on (the empty or non-numeric text reads as 0) is refused like -1,
    // so that the configuration never holds one.
    if (port < 1 || port > kHighestPort) {
        TRACE_ERROR("CSettingDlg::OnBnClickedOk", "Invalid port value : %d", port);
        ShowUiMessage(this, UiMessageKind::Error, QStringLiteral("Invalid port value"));
        return false;
    }
    XStringA owner;
    if (FindTcpPortListener(port, &owner)) {
        TRACE_ERROR("CSettingDlg::OnBnClickedOk", "listen Port InUse (%@)", owner);
        ShowUiMessage(this, UiMessageKind::Error,
                      QStringLiteral("Change the listening port number with another one."));
        return false;
    }
    if (port == m_config.GetListenPort()) return true;

    OstraServerService* service = OstraServerService::GetInstance();
    if (service->IsWebServerStarted()) service->CleanUpWebServer();
    m_config.SetListenPort(port);
    if (!service->InitWebServer()) {
        ShowUiMessage(this, UiMessageKind::Error, QStringLiteral("Cannot start Web server : %1").arg(port));
        return false;
    }
    m_config.Load();
    m_nListenPort = port;
    return true;
}
