// The printer setting dialog's buttons that talk to a printer or to the running service.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "CAddDeviceDlg.h"
#include "Trace.h"
#include "UiMessageBox.h"
#include "UiText.h"

namespace {

const QString kCannotConnect = QStringLiteral("Cannot connect to printer.");

// What one question to the printer brought.
struct InformationAnswer
{
    CPrinterSetup::Result result = CPrinterSetup::Result::kNotReachable;
    XStringA strModel;
};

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
    m_task.Start([this, portName, portType,
                  answer] { answer->result = m_setup.QueryModel(portType, portName, answer->strModel); },
                 [this, answer, then = std::move(then)] {
                     UpdateBusy();
                     if (answer->result == CPrinterSetup::Result::kNotReachable) {
                         ShowUiMessage(this, UiMessageKind::Error, kCannotConnect);
                         return;
                     }
                     if (answer->result != CPrinterSetup::Result::kDone) {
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
    const CPrinterSetup::Printer printer = BuildPrinter();
    // Told at once, without a worker: the catalogue alone knows it.
    if (!CPrinterSetup::IsPrinterModel(printer.strModel)) {
        ShowUiMessage(this, UiMessageKind::Warning, QStringLiteral("Unknown printer type."));
        return;
    }
    auto result = std::make_shared<CPrinterSetup::Result>(CPrinterSetup::Result::kNotReachable);
    m_task.Start([this, printer, result] { *result = m_setup.TestPrint(printer); },
                 [this, result] {
                     UpdateBusy();
                     if (*result != CPrinterSetup::Result::kDone)
                         ShowUiMessage(this, UiMessageKind::Error, kCannotConnect);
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
    if (m_setup.IsNameTaken(logicalName, m_bEditing ? m_strEditName : XStringA())) {
        ShowUiMessage(this, UiMessageKind::Warning,
                      QStringLiteral("A printer named %1 exists already.").arg(ToQString(logicalName)));
        return;
    }
    if (GetControlText(m_pDeviceName).IsEmpty()) {
        RunGetInformation([this] { FinishSave(); });
        return;
    }
    FinishSave();
}

void CAddDeviceDlg::FinishSave()
{
    const CPrinterSetup::Printer printer = BuildPrinter();
    if (m_setup.SavePrinter(printer, m_bEditing ? m_strEditName : XStringA()) != CPrinterSetup::Result::kDone)
        TRACE_ERROR("CAddDeviceDlg::OnBnClickedOk", "not accepted %@",
                    CPrinterSetup::MakeDeviceText(printer));
    accept();
}

void CAddDeviceDlg::OnSearch()
{
    auto found = std::make_shared<XStringAList>();
    m_task.Start([found] { *found = CPrinterSetup::ScanNetwork(); },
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
