// The main window's data module: its two main menus, the device menu and
// the load-only menu of the no-device state. The window shows one of them
// and binds its items (TFrmMain::BindMenuHandlers); items whose commands
// are not part of this version are disabled and say so in their tooltip.
#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace lumeris {

class IShell;

class TDMInvisual final : public QObject {
    Q_OBJECT

  public:
    explicit TDMInvisual(IShell &Shell);
    ~TDMInvisual() override;

    // Each menu's entries are its top-level submenus ("File", "Help", ...).
    QMenu &MainMenuDevice() const { return *MainMenuDevice_; }
    QMenu &MainMenuVoid() const { return *MainMenuVoid_; }

    // The item of either menu with this object name (a submenu's item is its
    // menu action); null when there is none.
    QAction *Item(const char *Name) const;

    // The deferred device parameter (1000 ms) and the redraw permit (50 ms);
    // the main window binds and starts them in the device state.
    QTimer &TimerPara() const { return *TimerPara_; }
    QTimer &TimerUpdateDataToGUI() const { return *TimerUpdateDataToGUI_; }

    // "Visit Korvane": the maker's web page. A failure is not reported.
    void MainMenuHelpHomePageClick();

  private:
    IShell &Shell_;
    std::unique_ptr<QMenu> MainMenuDevice_;
    std::unique_ptr<QMenu> MainMenuVoid_;
    QTimer *TimerPara_; // children of the module
    QTimer *TimerUpdateDataToGUI_;
};

} // namespace lumeris
