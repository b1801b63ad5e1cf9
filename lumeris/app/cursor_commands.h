// The main chart's cursor commands: the chart toolbar's cursor, snap and
// info buttons with its series box, and the View menu's cursor items. Made
// with the display frame and freed before it; every command acts on the
// display's main chart.
#pragma once

#include <QObject>

#include <array>

class QAction;
class QComboBox;

namespace lumeris {

class Chart;
class IUserMessages;
class TDMInvisual;
class TFrameDisplay;

class TCursorCommands final : public QObject {
    Q_OBJECT

  public:
    // The chart toolbar's cursor controls.
    struct Toolbar {
        QAction *Visible, *Snap, *Info;
        QComboBox *Series;
    };
    TCursorCommands(TFrameDisplay &Display, TDMInvisual &Menus, const Toolbar &Bar, IUserMessages &Messages,
                    QObject *Parent = nullptr);

    // Shows the cursor on the first active series; with no series active it
    // stays off.
    void SetCursorVisible(bool On);
    // Puts the cursor on main-chart series Index; others are ignored.
    void SelectCursorSeries(int Index);
    void SetCursorSnap(bool On);
    void ShowCursorInfo(bool On);
    // The series items follow the series shown.
    void UpdateCursorSeriesMenu();
    // "Series 1" .. "Series 6" (Position 0..5), after its check has changed;
    // only while the display's side panel shows its control sheet.
    void MainMenuViewCursorSeriesClick(int Position);
    // The series items check and uncheck themselves when clicked, except
    // while the display's wavelength-calibration sheet is shown.
    void SetMenuAutoCheck(bool On) { MenuAutoCheck_ = On; }

  private:
    // A click on a series item: its check follows the auto-check rule, then
    // MainMenuViewCursorSeriesClick.
    void CursorSeriesItemClick(int Position);
    std::array<QAction *, 6> CursorSeriesItems() const;
    Chart &Plot() const;
    template <class F> void Guarded(F &&Command);

    TFrameDisplay &Display_;
    TDMInvisual &Menus_;
    Toolbar Bar_;
    IUserMessages &Messages_;
    bool MenuAutoCheck_ = true;
};

} // namespace lumeris
