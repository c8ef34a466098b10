// The main window: the configured printers in a list, with buttons to add, change, remove and test
// them and to open the server settings, and the tray icon through which it is shown, hidden and the
// program ended. Test prints run on a worker. User-interface thread only.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <functional>

#include "CUiTask.h"
#include "CZPNDialog.h"

class COstraServerConfig;
class CPrefsStatic;
class QLabel;
class QPushButton;
class QTableWidget;

class COstraServerDlg : public CZPNDialog
{
public:
    static constexpr int kStartHideDelayMs = 300;

    // REQUIRES: config outlives the window.
    explicit COstraServerDlg(COstraServerConfig& config, QWidget* parent = nullptr);

    // What ends the program ("Exit" of the tray menu, or closing the window while there is no tray).
    void SetExitHandler(std::function<void()> handler) { m_fnExit = std::move(handler); }
    // What applies the configuration's log switch after the server settings changed.
    void SetApplySettingsHandler(std::function<void()> handler) { m_fnApplySettings = std::move(handler); }

    // Fills the list, adds the tray icon and, when the configuration says so, hides the window shortly
    // after it is shown.
    void Start();
    // Empties the list and adds one row per configured printer: category, printer name, logical name.
    void FillList();
    // The logical name of the selected row, or empty.
    XStringA GetSelectedName() const;
    bool IsTestPrintRunning() const { return m_testPrint.IsBusy(); }

    // The button actions.
    void OnAddPrinter();
    void OnPrinterSetting();
    void OnRemovePrinter();
    void OnTestPrint();
    void OnServerSetting();
    void OnClose();
    // Removes the tray icon and ends the program.
    void OnExit();

    // Escape is ignored.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* AddButton(const char* objectName, const QString& text);
    void BuildControls();
    void UpdateButtons();
    int GetSelectedRow() const;
    // After a dialog changed the configuration: reload, fill the list, clear the selection.
    void Reload();
    bool HasSelection();

    COstraServerConfig& m_config;
    std::function<void()> m_fnExit;
    std::function<void()> m_fnApplySettings;
    CUiTask m_testPrint;
    QTimer m_timerStartHide;
    QPixmap m_background;

    CPrefsStatic* m_pHeader = nullptr;
    QTableWidget* m_pList = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pSetting = nullptr;
    QPushButton* m_pServerSetting = nullptr;
    QPushButton* m_pTestPrint = nullptr;
    QPushButton* m_pClose = nullptr;
    QLabel* m_pStatus = nullptr;
};
