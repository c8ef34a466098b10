// The server settings dialog: the port the web server listens on and three switches (show the main
// window at start, check for duplicated requests, write the log). A new port takes effect at once: the
// web server stops and starts again on it. User-interface thread only.
#pragma once

#include "CZPNDialog.h"

class COstraServerConfig;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CSettingDlg : public CZPNDialog
{
public:
    // REQUIRES: config outlives the dialog.
    explicit CSettingDlg(COstraServerConfig& config, QWidget* parent = nullptr);

    // Loads the settings into the controls.
    void Start();
    // Checks and stores the settings, restarting the web server on a new port; closes the dialog when
    // everything was stored, else shows why and stays open.
    void OnSave();

    QLineEdit* GetPortField() const { return m_pPort; }
    QCheckBox* GetShowWindowBox() const { return m_pShowWindow; }
    QCheckBox* GetCheckDupBox() const { return m_pCheckDup; }
    QCheckBox* GetLogBox() const { return m_pLog; }

private:
    // The checks and the restart of a changed port; false when the dialog is to stay open.
    bool ApplyPort(int port);

    COstraServerConfig& m_config;
    int m_nListenPort = 0;
    QLineEdit* m_pPort = nullptr;
    QCheckBox* m_pShowWindow = nullptr;
    QCheckBox* m_pCheckDup = nullptr;
    QCheckBox* m_pLog = nullptr;
};
