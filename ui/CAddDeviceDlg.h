// The printer setting dialog: adds a printer or changes one (its logical name, the interface and port
// settings it is reached by, its model name, which the dialog can ask the printer for), prints a test
// label with settings not yet saved, and saves the printer into the running device manager and the
// configuration, all through the service's printer setting operations. Questions to a printer, test
// prints and the network search run on a worker; while one runs, the buttons that start one (and Close)
// wait. User-interface thread only.
#pragma once

#include <functional>

#include "CPrinterSetup.h"
#include "CUiTask.h"
#include "CZPNDialog.h"

class COstraServerConfig;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class CAddDeviceDlg : public CZPNDialog
{
public:
    static constexpr int kDefaultTcpPort = 9100;

    // The adding form. REQUIRES: config outlives the dialog.
    explicit CAddDeviceDlg(COstraServerConfig& config, QWidget* parent = nullptr);
    // The editing form for the printer of that logical name.
    CAddDeviceDlg(COstraServerConfig& config, const XStringA& editName, QWidget* parent = nullptr);
    ~CAddDeviceDlg() override;

    // Reloads the configuration and fills the controls; false (the dialog is not to open) when the
    // configuration cannot be loaded.
    bool Start();

    // "Printer1", or "PrinterN" with the first N from 2 up that no configured printer has.
    static XStringA NextFreeName(const XStringAList& configuredNames);
    // The model name a USB port list entry stands for: what follows its fifth character when that is
    // "&", else the whole entry.
    static XStringA GetUsbEntryName(const XStringA& entry);

    // Switches the interface to a port type code (USB, serial, network, Bluetooth or parallel).
    void SwitchInterface(int portType);
    int GetPortType() const { return m_nPortType; }
    // The port name the controls describe, the printer's settings, and its definition text.
    XStringA BuildPortName() const;
    CPrinterSetup::Printer BuildPrinter() const;
    XStringA BuildDeviceText() const;

    // The button actions.
    void OnGetInformation();
    void OnTestPrint();
    void OnSave();
    void OnSearch();
    bool IsWorking() const { return m_task.IsBusy(); }

    // Close waits while a worker runs.
    void reject() override;

private:
    void BuildControls();
    QComboBox* AddList(const char* objectName, const QStringList& items);
    void FillFromDevice(const XStringA& deviceText);
    void FillPortList(int portType, bool byButton);
    void TakeDeviceNameFromUsbEntry();
    // Asks the printer for its model name on the worker; then runs after the answer was applied.
    void RunGetInformation(std::function<void()> then);
    void RunTestPrint();
    void FinishSave();
    void UpdateBusy();
    QRadioButton* RadioFor(int portType) const;

    COstraServerConfig& m_config;
    // The running service's printer operations; the workers call them too.
    CPrinterSetup m_setup;
    const bool m_bEditing;
    const XStringA m_strEditName;
    int m_nPortType = 0;
    bool m_bStarted = false;
    CUiTask m_task;

    QLineEdit* m_pDeviceName = nullptr;
    QLineEdit* m_pLogicalName = nullptr;
    QPushButton* m_pGetInfo = nullptr;
    QButtonGroup* m_pInterface = nullptr;
    QLabel* m_pPortLabel = nullptr;
    QComboBox* m_pPortList = nullptr;
    QLabel* m_pIpLabel = nullptr;
    QLineEdit* m_pIpAddress = nullptr;
    QPushButton* m_pSearch = nullptr;
    QLabel* m_pTcpPortLabel = nullptr;
    QStackedWidget* m_pTcpOrBaud = nullptr;
    QLineEdit* m_pTcpPort = nullptr;
    QComboBox* m_pBaud = nullptr;
    QComboBox* m_pDataBits = nullptr;
    QComboBox* m_pParity = nullptr;
    QComboBox* m_pStopBits = nullptr;
    QComboBox* m_pFlow = nullptr;
    QPushButton* m_pTestPrint = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pClose = nullptr;
};
