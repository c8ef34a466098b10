#include "COstraServerDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "CAddDeviceDlg.h"
#include "CDeviceInfo.h"
#include "COstraServerConfig.h"
#include "CPrefsStatic.h"
#include "CPrinterSetup.h"
#include "CSettingDlg.h"
#include "OstraServerService.h"
#include "OstraVersion.h"
#include "Trace.h"
#include "UiMessageBox.h"
#include "UiText.h"
#include "VersionInfo.h"

namespace {

constexpr const char* kVendorTag = "VELD";
constexpr int kCategoryWidth = 160;
constexpr int kPrinterNameWidth = 120;
constexpr int kLogicalNameWidth = 126;
constexpr int kHeaderPictureSide = 32;

const QString kSelectPrinter = QStringLiteral("Select a printer in list");

}  // namespace

COstraServerDlg::COstraServerDlg(COstraServerConfig& config, QWidget* parent)
    : CZPNDialog(parent), m_config(config)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(
        QStringLiteral("%1 %2").arg(QLatin1String(kVendorTag), QStringLiteral(OSTRA_PRODUCT_NAME)));
    setWindowIcon(GetAppIcon());
    SetMovesByBody(true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    BuildControls();

    m_trayIcon.SetToggleHandler([this] { ToggleVisibility(); });
    m_trayIcon.SetExitHandler([this] { OnExit(); });
    m_trayIcon.SetMenuHandler([this] {
        if (!IsHidden()) {
            raise();
            activateWindow();
        }
    });
    m_timerStartHide.setSingleShot(true);
    m_timerStartHide.setInterval(kStartHideDelayMs);
    connect(&m_timerStartHide, &QTimer::timeout, this, [this] {
        // Hidden only into a tray: without one the window is the only way back to the program.
        if (m_trayIcon.IsAdded()) ToggleVisibility();
    });
}

QPushButton* COstraServerDlg::AddButton(const char* objectName, const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QLatin1String(objectName));
    button->setAutoDefault(false);
    return button;
}

void COstraServerDlg::BuildControls()
{
    m_pHeader = new CPrefsStatic(this);
    m_pHeader->setObjectName(QStringLiteral("header"));
    m_pHeader->SetHeaderStyle();
    m_pHeader->SetBandColor(Qt::transparent);
    m_pHeader->SetText(windowTitle());
    m_pHeader->SetSecondText(QStringLiteral("V") + ToQString(GetVersionText()));
    m_pHeader->SetPicture(GetAppIcon().pixmap(kHeaderPictureSide, kHeaderPictureSide));

    m_pList = new QTableWidget(0, 3, this);
    m_pList->setObjectName(QStringLiteral("printerList"));
    m_pList->setHorizontalHeaderLabels(
        {QStringLiteral("Category"), QStringLiteral("Printer Name"), QStringLiteral("Logical Name")});
    m_pList->horizontalHeader()->setSectionsClickable(false);
    m_pList->horizontalHeader()->setStretchLastSection(true);
    m_pList->verticalHeader()->hide();
    m_pList->setColumnWidth(0, kCategoryWidth);
    m_pList->setColumnWidth(1, kPrinterNameWidth);
    m_pList->setColumnWidth(2, kLogicalNameWidth);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->setMinimumWidth(kCategoryWidth + kPrinterNameWidth + kLogicalNameWidth + 4);
    connect(m_pList, &QTableWidget::itemSelectionChanged, this, &COstraServerDlg::UpdateButtons);

    m_pAdd = AddButton("addPrinter", QStringLiteral("Add Printer"));
    m_pRemove = AddButton("removePrinter", QStringLiteral("Remove Printer"));
    m_pSetting = AddButton("printerSetting", QStringLiteral("Printer setting"));
    m_pServerSetting = AddButton("serverSetting", QStringLiteral(OSTRA_PRODUCT_NAME "\nSetting"));
    m_pTestPrint = AddButton("testPrint", QStringLiteral("Test Print"));
    m_pClose = AddButton("close", QStringLiteral("Close"));
    m_pClose->setDefault(true);
    connect(m_pAdd, &QPushButton::clicked, this, &COstraServerDlg::OnAddPrinter);
    connect(m_pRemove, &QPushButton::clicked, this, &COstraServerDlg::OnRemovePrinter);
    connect(m_pSetting, &QPushButton::clicked, this, &COstraServerDlg::OnPrinterSetting);
    connect(m_pServerSetting, &QPushButton::clicked, this, &COstraServerDlg::OnServerSetting);
    connect(m_pTestPrint, &QPushButton::clicked, this, &COstraServerDlg::OnTestPrint);
    connect(m_pClose, &QPushButton::clicked, this, &COstraServerDlg::OnClose);

    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("status"));
    m_pStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_pAdd, m_pRemove, m_pSetting, m_pTestPrint}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(m_pServerSetting);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_pHeader, 0, 0, 1, 2);
    grid->addWidget(m_pList, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_pStatus, 2, 0);
    grid->addWidget(m_pClose, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
}

void COstraServerDlg::Start()
{
    FillList();
    m_trayIcon.Add(GetAppIcon());
    if (!m_config.GetShowWindow()) m_timerStartHide.start();
}

void COstraServerDlg::FillList()
{
    m_pList->clearSelection();
    m_pList->setRowCount(0);
    const XStringAList names = m_config.GetDeviceNames();
    for (int i = 0; i < names.GetCount(); ++i) {
        const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse(m_config.GetDeviceText(names.GetAt(i)));
        const int row = m_pList->rowCount();
        m_pList->insertRow(row);
        const XStringA category = CDeviceInfo::GetTypeName(info ? info->m_nPrinterType : 0);
        m_pList->setItem(row, 0, new QTableWidgetItem(ToQString(category)));
        m_pList->setItem(row, 1, new QTableWidgetItem(info ? ToQString(info->m_strPhysical) : QString()));
        m_pList->setItem(row, 2, new QTableWidgetItem(ToQString(names.GetAt(i))));
    }
    m_pList->setCurrentItem(nullptr);
    UpdateButtons();
}

int COstraServerDlg::GetSelectedRow() const
{
    const QList<QTableWidgetItem*> selected = m_pList->selectedItems();
    return selected.isEmpty() ? -1 : selected.last()->row();
}

XStringA COstraServerDlg::GetSelectedName() const
{
    const int row = GetSelectedRow();
    if (row < 0 || m_pList->item(row, 2) == nullptr) return XStringA();
    return FromQString(m_pList->item(row, 2)->text());
}

void COstraServerDlg::UpdateButtons()
{
    const bool selected = GetSelectedRow() >= 0;
    m_pSetting->setEnabled(selected);
    m_pRemove->setEnabled(selected);
    m_pTestPrint->setEnabled(selected && !m_testPrint.IsBusy());
}

bool COstraServerDlg::HasSelection()
{
    if (GetSelectedRow() >= 0) return true;
    ShowUiMessage(this, UiMessageKind::Information, kSelectPrinter);
    return false;
}

void COstraServerDlg::Reload()
{
    m_config.Load();
    FillList();
}

void COstraServerDlg::OnAddPrinter()
{
    CAddDeviceDlg dialog(m_config, this);
    if (dialog.Start()) dialog.exec();
    Reload();
}

void COstraServerDlg::OnPrinterSetting()
{
    if (!HasSelection()) return;
    CAddDeviceDlg dialog(m_config, GetSelectedName(), this);
    if (dialog.Start()) dialog.exec();
    Reload();
}

void COstraServerDlg::OnRemovePrinter()
{
    if (!HasSelection()) return;
    const XStringA name = GetSelectedName();
    // A configured printer that never got a controller (not a label printer) is taken out of the
    // configuration all the same, or its row could never be removed.
    CPrinterSetup(*OstraServerService::GetInstance()).RemovePrinter(name);
    Reload();
}

void COstraServerDlg::OnTestPrint()
{
    if (!HasSelection() || m_testPrint.IsBusy()) return;
    const XStringA name = GetSelectedName();
    auto printed = std::make_shared<bool>(false);
    const bool started = m_testPrint.Start(
        [name, printed] { *printed = CPrinterSetup(*OstraServerService::GetInstance()).PrintSample(name); },
        [this, printed] {
            m_pStatus->clear();
            UpdateButtons();
            if (!*printed)
                ShowUiMessage(this, UiMessageKind::Error, QStringLiteral("Cannot connect to printer."));
        });
    if (started) m_pStatus->setText(QStringLiteral("Printing a test label on %1 ...").arg(ToQString(name)));
    UpdateButtons();
}

void COstraServerDlg::OnServerSetting()
{
    CSettingDlg dialog(m_config, this);
    dialog.Start();
    dialog.exec();
    m_config.Load();
    if (m_fnApplySettings) m_fnApplySettings();
}

void COstraServerDlg::OnClose()
{
    if (m_trayIcon.IsAdded()) {
        ToggleVisibility();
    } else {
        // Without a tray a hidden window could not be brought back: it goes to the task bar instead.
        showMinimized();
    }
}

void COstraServerDlg::OnExit()
{
    m_trayIcon.Remove();
    TRACE("COstraServerDlg::OnExit", "exit");
    if (m_fnExit) m_fnExit();
}

void COstraServerDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_trayIcon.IsAdded()) {
        hide();
        SetHidden(true);
    } else {
        OnExit();
    }
}

void COstraServerDlg::changeEvent(QEvent* event)
{
    CZPNDialog::changeEvent(event);
    // Minimising hides the window into the tray, when there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayIcon.IsAdded() && !IsHidden()) {
        QMetaObject::invokeMethod(
            this, [this] { ToggleVisibility(); }, Qt::QueuedConnection);
    }
}

void COstraServerDlg::paintEvent(QPaintEvent*)
{
    // Drawn again only when the window's size changed.
    if (m_background.size() != size()) m_background = GetBackgroundPicture(size());
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}
