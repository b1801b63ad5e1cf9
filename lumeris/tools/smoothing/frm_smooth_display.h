// The smoothing window: one spectrum of the display smoothed step by step,
// the steps listed in a history that can be looked at, rolled back, saved
// as CSV and applied back to the display. Made by the display frame for the
// spectrum it shows; closing the window frees it.
#pragma once

#include "app_context.h"
#include "app_records.h"
#include "kv_datatypes.h"
#include "smooth_session.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace Ui {
class TFrmSmoothDisplay;
}

namespace lumeris {

class TSmoothFrameStack;

class TFrmSmoothDisplay final : public QWidget {
    Q_OBJECT
  public:
    // Ctx and Setting (the global one) must outlive the window, Receiver
    // (which takes applied steps; may be null) too. DataPath is the save
    // dialog's folder until a file has been saved. Owner is the display
    // frame: the window stays on top of the application, centred on it,
    // and is freed with it if still open.
    TFrmSmoothDisplay(const AppContext &Ctx, TSmoothSetting &Setting, std::filesystem::path DataPath,
                      ISmoothDataReceiver *Receiver, QWidget *Owner);
    ~TFrmSmoothDisplay() override;

    // The spectrum to smooth (shared, not copied: it must outlive the
    // window), its title and its TDisplayKind. Called before the window is
    // shown; the source curve is drawn now.
    void SetSource(const kv::T1DRealArray &Data, const QString &Title, int Kind);

    const SmoothSession &Session() const { return Session_; }
    // The history entry the grid's current row shows, or -1.
    int SelectedEntry() const;

    // Commands (the tool buttons and the history menu).
    void TBtnSmoothClick();
    void TBtnUndoSmoothClick();
    void MenuRollBackClick();
    void MenuSaveAsClick();
    void MenuSaveAllClick();
    void MenuApplyClick();

  protected:
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

  private:
    void RefreshHistory();
    void PrepareHistoryMenu();
    void CmbSmoothTypeChange(int Method);
    void GridHistoryDoubleClick(int Row);
    void DrawSmoothed(int Entry);
    void SaveWithDialog(const std::function<void(const std::filesystem::path &)> &Write);

    AppContext Ctx_;
    TSmoothSetting &Setting_;
    std::filesystem::path DataPath_;
    SmoothSession Session_;
    std::unique_ptr<Ui::TFrmSmoothDisplay> Ui_;
    TSmoothFrameStack *Frames_;
    QMenu *popMenuGridHistory;
    QAction *MenuRollBack;
    QAction *MenuSaveAs;
    QAction *MenuSaveAll;
    QAction *MenuApply;
    int SeriesOri_ = 0;
    int SeriesSmooth_ = 0;
    bool Centred_ = false;
};

} // namespace lumeris
