// The printer setting dialog's buttons that talk to a printer or to the running service.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "CAddDeviceDlg.h"
#include "CDeviceInfo.h"
#include "CInfoCollector.h"
#include "COstraServerConfig.h"
#include "CPortFacade.h"
#include "CZPNDeviceList.h"
#include "OstraServerService.h"
#include "PortLists.h"
#include "PortTypeCodes.h"
#include "Trace.h"
#include "UiMessageBox.h"
#include "UiText.h"

namespace {

// The sample label needs a label printer: a class without drawing (0) or the customer display (5) has
// none.
constexpr int kClassNone = 0;
constexpr int kClassCustomerDisplay = 5;

const QString kCannotConnect = QStringLiteral("Cannot connect to printer.");

// What one question to the printer brought.
struct InformationAnswer
{
    bool bOpened = false;
    XStringA strModel;
};

// Opens the port without a read thread and asks for the model name; on the worker.
InformationAnswer QueryModelName(const XStringA& portName, int portType)
{
    InformationAnswer answer;
    CPortFacade facade;
    answer.bOpened = facade.Open(portName, portType, false, true);
    // A serial adapter may hold stale settings from its last user: opening it a second time applies ours.
    if (answer.bOpened && portType == kPortTypeSerial) {
        facade.Close();
        answer.bOpened = facade.Open(portName, portType, false, true);
    }
    if (answer.bOpened)
        answer.strModel = CInfoCollector(facade.GetPortId()).Query(CAddDeviceDlg::kInfoTimeoutMs);
    facade.Close();
    return answer;
}

}  // namespace

void CAddDeviceDlg::OnGetInformation()
{
    RunGetInformation(nullptr);
}

void CAddDeviceDlg::RunGetInformation(std::function<void()> then)
{
    const XStringA portName = BuildPortName();
    const int portType = m_nPortType;
    auto answer = std::make_shared<InformationAnswer>();
    m_task.Start([portName, portType, answer] { *answer = QueryModelName(portName, portType); },
                 [this, answer, then = std::move(then)] {
                     UpdateBusy();
                     if (!answer->bOpened) {
                         ShowUiMessage(this, UiMessageKind::Error, kCannotConnect);
                         return;
                     }
                     if (answer->strModel.IsEmpty() ||
                         CZPNDeviceList::GetInstance()->FindDevice(answer->strModel) == nullptr) {
                         ShowUiMessage(this, UiMessageKind::Error,
                                       QStringLiteral("Unable to get printer name."));
                         return;
                     }
                     m_pDeviceName->setText(ToQString(answer->strModel));
                     if (then) then();
                 });
    UpdateBusy();
}

void CAddDeviceDlg::OnTestPrint()
{
    if (m_task.IsBusy()) return;
    if (GetControlText(m_pDeviceName).IsEmpty()) {
        RunGetInformation([this] { RunTestPrint(); });
        return;
    }
    RunTestPrint();
}

void CAddDeviceDlg::RunTestPrint()
{
    const CZPNDeviceList* catalogue = CZPNDeviceList::GetInstance();
    const CZPNDeviceInfo* entry = catalogue->FindDevice(GetControlText(m_pDeviceName));
    if (entry == nullptr || !catalogue->IsAllowed(entry) || entry->GetClassNumber() == kClassNone ||
        entry->GetClassNumber() == kClassCustomerDisplay) {
        ShowUiMessage(this, UiMessageKind::Warning, QStringLiteral("Unknown printer type."));
        return;
    }
    const XStringA deviceText = BuildDeviceText();
    auto printed = std::make_shared<bool>(false);
    m_task.Start(
        [deviceText, printed] { *printed = OstraServerService::GetInstance()->TestPrint(deviceText); },
        [this, printed] {
            UpdateBusy();
            if (!*printed) ShowUiMessage(this, UiMessageKind::Error, kCannotConnect);
        });
    UpdateBusy();
}

void CAddDeviceDlg::OnSave()
{
    if (m_task.IsBusy()) return;
    XStringA logicalName = GetControlText(m_pLogicalName);
    logicalName.Trim();
    if (logicalName.IsEmpty()) {
        ShowUiMessage(this, UiMessageKind::Warning, QStringLiteral("Enter a Logical name."));
        return;
    }
    // Saving under the name of another configured printer would leave two controllers for one section.
    const bool renamed = !m_bEditing || logicalName != m_strEditName;
    if (renamed && m_config.GetDeviceNames().Find(logicalName) >= 0) {
        ShowUiMessage(this, UiMessageKind::Warning,
                      QStringLiteral("A printer named %1 exists already.").arg(ToQString(logicalName)));
        return;
    }
    if (GetControlText(m_pDeviceName).IsEmpty()) {
        RunGetInformation([this, logicalName] { FinishSave(logicalName); });
        return;
    }
    FinishSave(logicalName);
}

void CAddDeviceDlg::FinishSave(const XStringA& logicalName)
{
    const XStringA deviceText = BuildDeviceText();
    OstraServerService* service = OstraServerService::GetInstance();
    CDeviceManager& manager = service->GetDeviceManager();
    bool accepted = false;
    if (!m_bEditing) {
        accepted = manager.AddDevice(deviceText);
    } else if (logicalName != m_strEditName) {
        // The old printer goes from the device manager and, when it was there, from the configuration.
        service->RemoveDevice(m_strEditName);
        accepted = manager.AddDevice(deviceText);
    } else {
        accepted = manager.UpdateDevice(deviceText);
    }
    if (accepted) {
        m_config.SaveDevice(deviceText);
    } else {
        TRACE_ERROR("CAddDeviceDlg::OnBnClickedOk", "not accepted %@", deviceText);
    }
    accept();
}

void CAddDeviceDlg::OnSearch()
{
    auto found = std::make_shared<XStringAList>();
    m_task.Start([found] { *found = GetPortList(kPortTypeNet); },
                 [this, found] {
                     UpdateBusy();
                     if (found->GetCount() == 0) return;
                     FillList(m_pPortList, *found, true, false);
                     m_pPortList->setCurrentIndex(0);
                     m_pPortLabel->show();
                     m_pPortList->show();
                     m_pIpAddress->hide();
                     m_pIpLabel->hide();
                 });
    UpdateBusy();
}
