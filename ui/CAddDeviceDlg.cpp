#include "CAddDeviceDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

#include "CDeviceInfo.h"
#include "COstraServerConfig.h"
#include "OstraServerService.h"
#include "PortTypeCodes.h"
#include "UiMessageBox.h"
#include "UiText.h"

CAddDeviceDlg::CAddDeviceDlg(COstraServerConfig& config, QWidget* parent)
    : CZPNDialog(parent), m_config(config), m_setup(*OstraServerService::GetInstance()), m_bEditing(false)
{
    BuildControls();
}

CAddDeviceDlg::CAddDeviceDlg(COstraServerConfig& config, const XStringA& editName, QWidget* parent)
    : CZPNDialog(parent),
      m_config(config),
      m_setup(*OstraServerService::GetInstance()),
      m_bEditing(true),
      m_strEditName(editName)
{
    BuildControls();
}

CAddDeviceDlg::~CAddDeviceDlg() = default;

QComboBox* CAddDeviceDlg::AddList(const char* objectName, const QStringList& items)
{
    auto* list = new QComboBox(this);
    list->setObjectName(QLatin1String(objectName));
    list->addItems(items);
    return list;
}

void CAddDeviceDlg::BuildControls()
{
    setObjectName(QStringLiteral("printerSettingDialog"));
    setWindowTitle(QStringLiteral("Printer setting"));

    m_pDeviceName = new QLineEdit(this);
    m_pDeviceName->setObjectName(QStringLiteral("deviceName"));
    m_pDeviceName->setReadOnly(true);
    m_pLogicalName = new QLineEdit(this);
    m_pLogicalName->setObjectName(QStringLiteral("logicalName"));
    m_pGetInfo = new QPushButton(QStringLiteral("Get Information"), this);
    m_pGetInfo->setObjectName(QStringLiteral("getInformation"));
    m_pGetInfo->setAutoDefault(false);

    // The interface buttons carry their port type codes as ids; the parallel port is kept, hidden.
    auto* interfaceBox = new QGroupBox(QStringLiteral("Interface type"), this);
    auto* interfaceLayout = new QHBoxLayout(interfaceBox);
    m_pInterface = new QButtonGroup(this);
    const struct
    {
        const char* objectName;
        const char* text;
        int portType;
    } kInterfaces[] = {{"usb", "USB", kPortTypeUsb},
                       {"serial", "Serial", kPortTypeSerial},
                       {"network", "Network", kPortTypeNet},
                       {"bluetooth", "Bluetooth", kPortTypeBluetooth},
                       {"lpt", "LPT", kPortTypeParallel}};
    for (const auto& entry : kInterfaces) {
        auto* radio = new QRadioButton(QLatin1String(entry.text), interfaceBox);
        radio->setObjectName(QLatin1String(entry.objectName));
        m_pInterface->addButton(radio, entry.portType);
        interfaceLayout->addWidget(radio);
        if (entry.portType == kPortTypeParallel) radio->hide();
    }
    connect(m_pInterface, &QButtonGroup::idClicked, this, &CAddDeviceDlg::SwitchInterface);

    m_pPortLabel = new QLabel(QStringLiteral("Port :"), this);
    m_pPortList = AddList("portList", {});
    connect(m_pPortList, &QComboBox::activated, this, [this] {
        if (m_nPortType == kPortTypeUsb) TakeDeviceNameFromUsbEntry();
    });
    m_pIpLabel = new QLabel(QStringLiteral("IP :"), this);
    m_pIpAddress = new QLineEdit(this);
    m_pIpAddress->setObjectName(QStringLiteral("ipAddress"));
    m_pIpAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(\\d{1,3}(\\.\\d{0,3}){0,3})?$")), m_pIpAddress));
    m_pSearch = new QPushButton(QStringLiteral("Search"), this);
    m_pSearch->setObjectName(QStringLiteral("search"));
    m_pSearch->setAutoDefault(false);

    // One place holds the TCP port of a network printer or the baud rate of a serial one.
    m_pTcpPortLabel = new QLabel(this);
    m_pTcpPort = new QLineEdit(this);
    m_pTcpPort->setObjectName(QStringLiteral("tcpPort"));
    m_pTcpPort->setMaxLength(10);
    m_pBaud = AddList("baudRate", {"9600", "19200", "38400", "57600", "115200"});
    m_pTcpOrBaud = new QStackedWidget(this);
    m_pTcpOrBaud->addWidget(m_pTcpPort);
    m_pTcpOrBaud->addWidget(m_pBaud);
    m_pDataBits = AddList("dataBits", {"5", "6", "7", "8"});
    m_pParity = AddList("parity", {"NONE", "ODD", "EVEN"});
    m_pStopBits = AddList("stopBits", {"1", "1.5", "2"});
    m_pFlow = AddList("flowControl", {"DTR/DSR", "Xon/Xoff", "None"});

    m_pTestPrint = new QPushButton(QStringLiteral("Test Print"), this);
    m_pTestPrint->setObjectName(QStringLiteral("testPrint"));
    m_pTestPrint->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    m_pSave = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    m_pSave->setObjectName(QStringLiteral("save"));
    m_pSave->setDefault(true);
    m_pClose = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_pClose->setObjectName(QStringLiteral("close"));
    buttons->addButton(m_pTestPrint, QDialogButtonBox::ActionRole);

    connect(m_pGetInfo, &QPushButton::clicked, this, &CAddDeviceDlg::OnGetInformation);
    connect(m_pSearch, &QPushButton::clicked, this, &CAddDeviceDlg::OnSearch);
    connect(m_pTestPrint, &QPushButton::clicked, this, &CAddDeviceDlg::OnTestPrint);
    connect(m_pSave, &QPushButton::clicked, this, &CAddDeviceDlg::OnSave);
    connect(m_pClose, &QPushButton::clicked, this, &CAddDeviceDlg::reject);

    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(m_pDeviceName, 1);
    deviceRow->addWidget(m_pGetInfo);
    auto* ipRow = new QHBoxLayout;
    ipRow->addWidget(m_pIpAddress, 1);
    ipRow->addWidget(m_pSearch);
    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Device name :"), deviceRow);
    top->addRow(QStringLiteral("Logical name :"), m_pLogicalName);
    auto* ports = new QFormLayout;
    ports->addRow(m_pPortLabel, m_pPortList);
    ports->addRow(m_pIpLabel, ipRow);
    ports->addRow(m_pTcpPortLabel, m_pTcpOrBaud);
    ports->addRow(QStringLiteral("Databits :"), m_pDataBits);
    ports->addRow(QStringLiteral("Parity :"), m_pParity);
    ports->addRow(QStringLiteral("Stopbit(s) :"), m_pStopBits);
    ports->addRow(QStringLiteral("Flow Control :"), m_pFlow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(interfaceBox);
    layout->addLayout(ports);
    layout->addWidget(buttons);
}

bool CAddDeviceDlg::Start()
{
    if (!m_config.Load()) return false;
    if (m_bEditing) {
        FillFromDevice(m_config.GetDeviceText(m_strEditName));
    } else {
        setWindowTitle(QStringLiteral("Add Printer"));
        m_pLogicalName->setText(ToQString(NextFreeName(m_config.GetDeviceNames())));
        SwitchInterface(kPortTypeUsb);
        for (QComboBox* list : {m_pPortList, m_pBaud, m_pDataBits, m_pParity, m_pStopBits, m_pFlow})
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
        if (m_nPortType == kPortTypeUsb) TakeDeviceNameFromUsbEntry();
    }
    m_bStarted = true;
    return true;
}

XStringA CAddDeviceDlg::NextFreeName(const XStringAList& configuredNames)
{
    XStringA name("Printer1");
    for (int number = 2; configuredNames.Find(name) >= 0; ++number) name.Format("Printer%d", number);
    return name;
}

XStringA CAddDeviceDlg::GetUsbEntryName(const XStringA& entry)
{
    if (entry.GetLength() > 4 && entry.GetBuffer()[4] == '&') return entry.Mid(5);
    return entry;
}

void CAddDeviceDlg::FillFromDevice(const XStringA& deviceText)
{
    const std::unique_ptr<CDeviceInfo> info = CDeviceInfo::Parse(deviceText);
    if (!info) {
        m_pLogicalName->setText(ToQString(m_strEditName));
        SwitchInterface(kPortTypeNet);
        return;
    }
    m_pLogicalName->setText(ToQString(info->m_strLogicalName));
    const int portType =
        (info->m_nPortType & (kPortTypeWifi | kPortTypeNet)) != 0 ? kPortTypeNet : info->m_nPortType;
    SwitchInterface(portType);
    if (portType == kPortTypeNet) m_nPortType = info->m_nPortType;  // wired or wireless, as configured

    const XStringAList pieces = info->m_strPortName.Split(":", false, false);
    if (pieces.GetCount() == 0) return;
    if (portType == kPortTypeNet) {
        SetAddress(m_pIpAddress, pieces.GetAt(0));
        SetPortNumber(m_pTcpPort, pieces.GetCount() > 1 ? pieces.GetAt(1).ToInt() : kDefaultTcpPort);
    } else if (portType == kPortTypeSerial || portType == kPortTypeBluetooth) {
        // The configured port stays choosable even when its device is not present now.
        XStringAList name;
        name.Add(pieces.GetAt(0));
        FillList(m_pPortList, name, false, true);
        SelectByText(m_pPortList, pieces.GetAt(0));
        if (pieces.GetCount() > 1) SelectByText(m_pBaud, pieces.GetAt(1));
        if (pieces.GetCount() > 2) SelectByText(m_pDataBits, pieces.GetAt(2));
        QComboBox* positions[] = {m_pParity, m_pStopBits, m_pFlow};
        for (int i = 0; i < 3 && i + 3 < pieces.GetCount(); ++i) {
            const int position = pieces.GetAt(i + 3).ToInt();
            if (position >= 0 && position < positions[i]->count()) positions[i]->setCurrentIndex(position);
        }
    } else {
        XStringAList name;
        name.Add(info->m_strPortName);
        FillList(m_pPortList, name, false, true);
        SelectByText(m_pPortList, info->m_strPortName);
    }
    // After the switch, which clears it for every interface but USB.
    m_pDeviceName->setText(ToQString(info->m_strPhysical));
}

QRadioButton* CAddDeviceDlg::RadioFor(int portType) const
{
    return qobject_cast<QRadioButton*>(m_pInterface->button(portType));
}

void CAddDeviceDlg::SwitchInterface(int portType)
{
    if (portType == m_nPortType || RadioFor(portType) == nullptr) return;
    const bool byButton = m_bStarted;
    m_nPortType = portType;
    RadioFor(portType)->setChecked(true);
    if (portType != kPortTypeUsb) m_pDeviceName->clear();

    const bool network = portType == kPortTypeNet;
    m_pIpLabel->setVisible(network);
    m_pIpAddress->setVisible(network);
    m_pSearch->setVisible(network);
    m_pPortLabel->setVisible(!network);
    m_pPortList->setVisible(!network);
    m_pTcpPortLabel->setText(network ? QStringLiteral("TCP port :") : QStringLiteral("BaudRate :"));
    m_pTcpOrBaud->setCurrentWidget(network ? static_cast<QWidget*>(m_pTcpPort) : m_pBaud);
    const bool serial = portType == kPortTypeSerial || portType == kPortTypeBluetooth;
    for (QComboBox* list : {m_pBaud, m_pDataBits, m_pParity, m_pStopBits, m_pFlow}) list->setEnabled(serial);

    FillPortList(portType, byButton);
}

void CAddDeviceDlg::FillPortList(int portType, bool byButton)
{
    if (portType == kPortTypeNet) {
        if (byButton) m_pPortList->clear();
        if (GetPortNumber(m_pTcpPort) == 0) SetPortNumber(m_pTcpPort, kDefaultTcpPort);
        return;
    }
    const XStringAList ports = CPrinterSetup::ListPorts(portType);
    if (portType == kPortTypeUsb && ports.GetCount() == 0) {
        if (m_bStarted)
            ShowUiMessage(this, UiMessageKind::Information, QStringLiteral("No printers connected"));
        SwitchInterface(kPortTypeSerial);
        return;
    }
    FillList(m_pPortList, ports, true, false);
    m_pPortList->setCurrentIndex(m_pPortList->count() > 0 ? 0 : -1);
    if (portType == kPortTypeUsb) TakeDeviceNameFromUsbEntry();
}

void CAddDeviceDlg::TakeDeviceNameFromUsbEntry()
{
    const XStringA name = GetUsbEntryName(GetSelectedItem(m_pPortList));
    if (name.IsEmpty()) return;
    if (CPrinterSetup::IsPrinterModel(name)) m_pDeviceName->setText(ToQString(name));
}

XStringA CAddDeviceDlg::BuildPortName() const
{
    const XStringA chosen = GetSelectedItem(m_pPortList);
    switch (m_nPortType) {
        case kPortTypeSerial:
            return CPrinterSetup::MakeSerialPortName(
                chosen, GetSelectedItem(m_pBaud).ToInt(), GetSelectedItem(m_pDataBits).ToInt(),
                m_pParity->currentIndex(), m_pStopBits->currentIndex(), m_pFlow->currentIndex());
        case kPortTypeBluetooth:
            return CPrinterSetup::MakeSerialPortName(chosen, GetSelectedItem(m_pBaud).ToInt(), 8, 0, 0, 0);
        case kPortTypeNet:
        case kPortTypeWifi: {
            // A search result, when the search found any; else the typed address.
            const XStringA address = m_pPortList->count() > 0 ? chosen : GetControlText(m_pIpAddress);
            return CPrinterSetup::MakeNetPortName(address, GetPortNumber(m_pTcpPort));
        }
        default:
            // USB device paths and LPT names are port names as they stand.
            return chosen;
    }
}

CPrinterSetup::Printer CAddDeviceDlg::BuildPrinter() const
{
    CPrinterSetup::Printer printer;
    printer.strLogicalName = GetControlText(m_pLogicalName);
    printer.strLogicalName.Trim();
    printer.strModel = GetControlText(m_pDeviceName);
    printer.nPortType = m_nPortType;
    printer.strPortName = BuildPortName();
    return printer;
}

XStringA CAddDeviceDlg::BuildDeviceText() const
{
    return CPrinterSetup::MakeDeviceText(BuildPrinter());
}

void CAddDeviceDlg::UpdateBusy()
{
    const bool idle = !m_task.IsBusy();
    for (QWidget* control : {static_cast<QWidget*>(m_pGetInfo), static_cast<QWidget*>(m_pSearch),
                             static_cast<QWidget*>(m_pTestPrint), static_cast<QWidget*>(m_pSave),
                             static_cast<QWidget*>(m_pClose)})
        control->setEnabled(idle);
    if (idle) {
        unsetCursor();
    } else {
        setCursor(Qt::BusyCursor);
    }
}

void CAddDeviceDlg::reject()
{
    if (m_task.IsBusy()) return;
    CZPNDialog::reject();
}
