// The program's icon in the desktop's notification area, with its menu ("Show Window" or "Hide Window",
// and "Exit"). When the desktop has no tray yet (at login the panel may start after the program), Add
// tries again every few seconds for a while. User-interface thread only.
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

class CTrayIcon : public QObject
{
public:
    static constexpr int kRetryIntervalMs = 3000;
    static constexpr int kRetryCount = 40;  // two minutes

    CTrayIcon();
    ~CTrayIcon() override;

    // What the icon's actions do; set before Add.
    void SetToggleHandler(std::function<void()> handler) { m_fnToggle = std::move(handler); }
    void SetExitHandler(std::function<void()> handler) { m_fnExit = std::move(handler); }
    // What the right button does before the menu opens (the window comes to the foreground).
    void SetMenuHandler(std::function<void()> handler) { m_fnMenu = std::move(handler); }

    // Puts the icon into the tray; once added, nothing more happens. Without a tray, starts retrying.
    void Add(const QIcon& icon);
    // Takes the icon out of the tray and stops retrying.
    void Remove();
    bool IsAdded() const { return m_bAdded; }
    bool IsRetrying() const { return m_timerRetry.isActive(); }

    // The window's hidden state, from which the menu takes its wording.
    void SetHidden(bool hidden);
    QString GetToggleText() const;
    QMenu* GetMenu() const { return m_pMenu.get(); }

private:
    void TryAdd();
    void OnRetry();

    std::function<void()> m_fnToggle;
    std::function<void()> m_fnExit;
    std::function<void()> m_fnMenu;
    bool m_bAdded = false;
    bool m_bHidden = false;
    int m_nRetriesLeft = 0;
    QTimer m_timerRetry;
    std::unique_ptr<QMenu> m_pMenu;
    QAction* m_pToggleAction = nullptr;
    QSystemTrayIcon* m_pIcon = nullptr;  // a child of this object
};
