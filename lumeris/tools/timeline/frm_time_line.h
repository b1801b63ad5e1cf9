// The time-line window "Time Line": records a series of spectra to disk
// (Save), replays a recorded series (Load) and converts frame files to text
// (Timeline Tools). The main window shows it modally from its time-line
// button; its logic is TimeLineController, which this window shows.
#pragma once

#include "qt_timer.h"
#include "timeline_controller.h"

#include <QDialog>
#include <QFileDialog>
#include <QTimer>

#include <memory>

namespace Ui {
class TFrmTimeLine;
}

namespace lumeris {

// What the window needs from the application besides the global state.
struct TimeLineFormContext {
    IQuellan &Quellan;
    IUserMessages &Messages;
    ITimeLineDialogs &Dialogs;
    ITimeLineDisplay *Display = nullptr; // the display frame's main chart, if any
};

class TFrmTimeLine final : public QDialog, private ITimeLineView {
    Q_OBJECT

  public:
    // Fills Grab's time-line hook for its lifetime; Ctx must outlive it.
    TFrmTimeLine(AppGlobals &G, GrabController &Grab, const TimeLineFormContext &Ctx, QWidget *Parent = nullptr);
    ~TFrmTimeLine() override;

    TimeLineController &Controller() { return *Controller_; }

    // Every way of closing (the close box, Escape, a result) ends up here.
    void done(int Result) override;

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    // Runs a user's action; a failure is shown to the user.
    template <class F> void Guarded(F &&Action);
    void BindControls();
    void ApplyPanelVisibility();
    void ShowClock();
    int TriggerIndex() const;
    int PacerIndex() const;

    // ITimeLineView.
    TimeLineSaveInputs SaveInputs() const override;
    void ShowSettings(const TTimeLineFuncCtrl &Ctrl) override;
    void SetSavePageEnabled(bool Enabled) override;
    void ShowSavePage() override;
    void ShowLoadPage() override;
    void SetSettingsEnabled(bool Enabled) override;
    void SetStartButton(TimeLineStartImage Image, std::string_view Hint) override;
    void SetProgress(int Value, int Maximum) override;
    void SetStatus(std::string_view Text) override;
    void SetSavePath(std::string_view Folder) override;
    void SetSaveName(std::string_view Name) override;
    void SetInterPacer(double Seconds) override;
    void FocusFrameCount() override;
    TimeLineLoadInputs LoadInputs() const override;
    void SetLoadPath(std::string_view Folder) override;
    void SetLoadName(std::string_view Name) override;
    void ShowLoadedFrame(const std::string &Title, std::span<const double> X, std::span<const double> Y,
                         bool XIsWavelength) override;
    void SetLoadStatus(std::string_view Text) override;
    void SetLoadButton(TimeLineLoadState State, std::string_view Hint) override;
    void SetLoadPreviousEnabled(bool Enabled) override;
    void SetLoadNextEnabled(bool Enabled) override;
    void SetXUnitEnabled(bool Enabled) override;
    void SetConvertCaption(std::string_view Caption) override;
    void AddConvertLine(const std::string &Line) override;
    void SetConvertProgress(int Done, int Total) override;

    std::unique_ptr<Ui::TFrmTimeLine> Ui_;
    IUserMessages &Messages_;
    SystemWallClock Clock_;
    QtTimer TimerTimeLine_; // the series' pacer
    QtTimer StartWait_;
    QtTimer AutoLoad_;
    QTimer ClockDisplay_;                            // the clock beside the start time
    std::unique_ptr<TimeLineController> Controller_; // last: it uses all the above
};

// The window's questions and file dialogs as the user sees them, over the
// window (SetWindow); the folder dialog runs through the dialog runner, the
// file dialog is the application's.
class QtTimeLineDialogs final : public ITimeLineDialogs {
  public:
    QtTimeLineDialogs(IDialogRunner &Dialogs, IFileDialogs &Files) : Dialogs_(Dialogs), Files_(Files) {}
    void SetWindow(QWidget *Window) { Window_ = Window; }
    bool Confirm(std::string_view Text) override;
    std::optional<std::string> ChooseFolder(const std::string &Start) override;
    std::optional<std::string> ChooseFile(const std::string &Start, std::string_view Filter) override;

  private:
    IDialogRunner &Dialogs_;
    IFileDialogs &Files_;
    QWidget *Window_ = nullptr;
};

} // namespace lumeris
