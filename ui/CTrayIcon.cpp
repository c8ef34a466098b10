#include "CTrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include "OstraVersion.h"
#include "Trace.h"

CTrayIcon::CTrayIcon() : m_pMenu(std::make_unique<QMenu>())
{
    m_pToggleAction = m_pMenu->addAction(GetToggleText());
    m_pToggleAction->setObjectName(QStringLiteral("toggleWindow"));
    QAction* exitAction = m_pMenu->addAction(QStringLiteral("Exit"));
    exitAction->setObjectName(QStringLiteral("exit"));
    connect(m_pToggleAction, &QAction::triggered, this, [this] {
        if (m_fnToggle) m_fnToggle();
    });
    connect(exitAction, &QAction::triggered, this, [this] {
        if (m_fnExit) m_fnExit();
    });
    m_timerRetry.setInterval(kRetryIntervalMs);
    connect(&m_timerRetry, &QTimer::timeout, this, &CTrayIcon::OnRetry);
}

CTrayIcon::~CTrayIcon()
{
    Remove();
}

void CTrayIcon::Add(const QIcon& icon)
{
    if (m_bAdded || m_pIcon != nullptr) return;
    m_pIcon = new QSystemTrayIcon(icon, this);
    m_pIcon->setToolTip(QStringLiteral(OSTRA_PRODUCT_NAME));
    m_pIcon->setContextMenu(m_pMenu.get());
    // Desktop trays on Linux deliver a left click as Trigger, and many never deliver a double click: a
    // click toggles the window.
    connect(m_pIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_fnToggle) m_fnToggle();
        if (reason == QSystemTrayIcon::Context && m_fnMenu) m_fnMenu();
    });
    m_nRetriesLeft = kRetryCount;
    TryAdd();
}

void CTrayIcon::TryAdd()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!m_timerRetry.isActive()) {
            TRACE("CTrayIcon::Add", "no notification area yet; trying again every %d ms", kRetryIntervalMs);
            m_timerRetry.start();
        }
        return;
    }
    m_timerRetry.stop();
    m_pIcon->show();
    m_bAdded = true;
    TRACE("CTrayIcon::Add", "success");
}

void CTrayIcon::OnRetry()
{
    if (--m_nRetriesLeft < 0) {
        m_timerRetry.stop();
        TRACE_ERROR("CTrayIcon::Add", "the desktop has no notification area; the window stays reachable");
        return;
    }
    TryAdd();
}

void CTrayIcon::Remove()
{
    m_timerRetry.stop();
    if (m_pIcon != nullptr) {
        m_pIcon->hide();
        delete m_pIcon;
        m_pIcon = nullptr;
    }
    m_bAdded = false;
}

void CTrayIcon::SetHidden(bool hidden)
{
    m_bHidden = hidden;
    m_pToggleAction->setText(GetToggleText());
}

QString CTrayIcon::GetToggleText() const
{
    return m_bHidden ? QStringLiteral("Show Window") : QStringLiteral("Hide Window");
}
