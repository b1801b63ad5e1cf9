/*
 * Connects the widgets of the time-line dialog to a TimeLineController and draws what the
 * controller reports back. Clicks and toggles become controller calls; the controller answers
 * through the view methods at the end of the class, which read raw widget contents or write them
 * and decide nothing themselves. Showing the dialog calls FormShow and closing it calls FormClose,
 * with a one-second clock display running in between. Button clicks, opening and closing run
 * inside Guarded, so a failure becomes a message to the user. A second class answers the
 * controller's questions with a message box, a folder dialog and a file dialog.
 */
#include "frm_time_line.h"

#include "qt_seams.h"
#include "qt_text.h"
#include "ui_FrmTimeLine.h"

#include "event_log.h"
#include "kv_real_text.h"

#include <QApplication>
#include <QFileDialog>
#include <QValidator>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>
#include <exception>

namespace lumeris {

namespace {

// A count or a number of seconds as it is typed: digits, with one "." or
// "," and at most Decimals decimals when Decimals is not 0. Anything else,
// and anything above Max, is refused as it is typed; a value below Min is
// left for the start to answer, with the window's own message.
class NumberValidator final : public QValidator {
  public:
    NumberValidator(double Min, double Max, int Decimals, QObject *Parent)
        : QValidator(Parent), Min_(Min), Max_(Max), Decimals_(Decimals) {}

    // The counter is -1 until a separator is met, then counts the digits after it. With Decimals_
    // 2, "1,25" takes it from -1 to 0, 1 and 2 and passes; one more digit makes 3 and is refused.
    // The short-circuit keeps digits before the separator from being counted, and a second
    // separator is refused because the counter is no longer negative.
    State validate(QString &Input, int &) const override {
        int decimals = -1;
        for (const QChar c : Input) {
            if (c == u'.' || c == u',') {
                if (decimals >= 0 || Decimals_ == 0) return Invalid;
                decimals = 0;
            } else if (c < u'0' || c > u'9') {
                return Invalid;
            } else if (decimals >= 0 && ++decimals > Decimals_) {
                return Invalid;
            }
        }
        // Works on a copy with "," turned into ".", so both separators parse alike while the field
        // keeps the character the user typed.
        std::string text = Input.toStdString();
        std::replace(text.begin(), text.end(), ',', '.');
        const auto value = kv::ParseReal(text);
        if (!value) return Intermediate; // empty, or a lone separator
        // With digits and a separator alone there is no sign, so more typing at the end cannot
        // bring a number back under Max_ and it is refused at once. A number below Min_ may still
        // grow, so it stays Intermediate: with a minimum of 1, "0" can be typed and left standing.
        if (*value > Max_) return Invalid;
        return *value < Min_ ? Intermediate : Acceptable;
    }

  private:
    double Min_, Max_;
    int Decimals_;
};

// Serves the two buttons that switch between start and pause; an image other than Pause gives the
// play picture.
QIcon ButtonIcon(const QWidget &W, TimeLineStartImage Image) {
    return W.style()->standardIcon(Image == TimeLineStartImage::Pause ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay);
}

// Value of Maximum; with nothing to count yet, an empty bar without text
// (a range of 0..0 would make the bar a busy indicator).
void ShowProgress(QProgressBar &Bar, int Value, int Maximum) {
    // The range goes first because QProgressBar judges a value against its current range and
    // ignores one outside it. The clamp keeps such a value visible: 7 of 5 is drawn as 5 of 5,
    // where the bar would otherwise stay at its old position.
    Bar.setRange(0, std::max(Maximum, 1));
    Bar.setValue(std::clamp(Value, 0, std::max(Maximum, 1)));
    Bar.setTextVisible(Maximum > 0);
}

// Buttons shown by a picture say what they do in their tooltip and to
// assistive tools.
void SetHint(QWidget &W, std::string_view Hint) {
    W.setToolTip(FromView(Hint));
    W.setAccessibleName(FromView(Hint));
}

} // namespace

// The widgets must exist and be set up before the controller is built, because it receives this
// dialog as its view. The handlers are connected after that, since they refer to the controller.
TFrmTimeLine::TFrmTimeLine(AppGlobals &G, GrabController &Grab, const TimeLineFormContext &Ctx, QWidget *Parent)
    : QDialog(Parent), Ui_(std::make_unique<Ui::TFrmTimeLine>()), Messages_(Ctx.Messages) {
    AddEvent("Create TFrmTimeLine");
    Ui_->setupUi(this);
    Ui_->EditStatus->hide();
    ShowProgress(*Ui_->ProgressBarTimeline, 0, 0);
    ShowProgress(*Ui_->ProgressBarConvert, 0, 0);
    // A line edit does not own its validator, so the dialog is made the parent and deletes it. The
    // 0 decimals make the frame count refuse a separator altogether.
    Ui_->EditFrameCount->setValidator(new NumberValidator(1, TimeLineLimits::MaxFrameCount, 0, this));
    Ui_->EditInterPacer->setValidator(new NumberValidator(
        TimeLineLimits::MinPacerSeconds, TimeLineLimits::MaxPacerSeconds, TimeLineLimits::PacerDecimals, this));
    // The minimum is 0 here, so "0" is a complete entry, unlike in the frame count, where it stays
    // Intermediate.
    Ui_->EditLoadTimeIntvl->setValidator(
        new NumberValidator(0, TimeLineLimits::MaxLoadSeconds, TimeLineLimits::PacerDecimals, this));

    QStyle &style = *this->style();
    Ui_->TbtnOpenSaveDiag->setIcon(style.standardIcon(QStyle::SP_DirOpenIcon));
    Ui_->TBtnOpenLoadDiag->setIcon(style.standardIcon(QStyle::SP_DirOpenIcon));
    // Both switching buttons begin with the play picture; SetStartButton and SetLoadButton change
    // it later as the controller's state changes.
    Ui_->ToolBtnStart->setIcon(ButtonIcon(*this, TimeLineStartImage::Start));
    Ui_->ToolBtnStop->setIcon(style.standardIcon(QStyle::SP_MediaStop));
    Ui_->BtnLoadContinuous->setIcon(ButtonIcon(*this, TimeLineStartImage::Start));
    Ui_->BtnLoadStop->setIcon(style.standardIcon(QStyle::SP_MediaStop));
    // ShowLoadedFrame writes to series 0, so the chart needs this series before the first frame is
    // loaded.
    Ui_->Chart1->AddSeries(QStringLiteral("Series1"));
    Ui_->Chart1->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Pixel"));

    // Queues the task on the dialog's own event loop. It may therefore be posted from another
    // thread and still touch widgets, and it runs after the current handler has returned. With the
    // dialog as the receiver, tasks still queued when it is destroyed are dropped.
    const PostToOwner post = [this](std::function<void()> Task) {
        QMetaObject::invokeMethod(this, std::move(Task), Qt::QueuedConnection);
    };
    Controller_ = std::make_unique<TimeLineController>(G, Grab, G.TimeLineCtrl,
                                                       TimeLineSurroundings{Ctx.Quellan, Ctx.Messages, Ctx.Dialogs,
                                                                            *this, Ctx.Display, TimerTimeLine_,
                                                                            StartWait_, AutoLoad_, Clock_, post});
    // Connecting this late means that states set by setupUi do not reach the controller as if the
    // user had changed them.
    BindControls();
    connect(&ClockDisplay_, &QTimer::timeout, this, &TFrmTimeLine::ShowClock);
}

TFrmTimeLine::~TFrmTimeLine() {
    // The controller ends its threads before the widgets they report to go.
    Controller_.reset();
    AddEvent("Destroy TFrmTimeLine");
}

// Keeps exceptions from travelling out of a slot into Qt's event loop, which is not made to carry
// them. It catches what derives from std::exception and shows its text unchanged; other types pass
// through.
template <class F> void TFrmTimeLine::Guarded(F &&Action) {
    try {
        Action();
    } catch (const std::exception &e) {
        Messages_.Error(e.what());
    }
}

// The handlers keep a reference to the controller object itself, not to the pointer that owns it,
// so Controller_ must not be given another object once this has run.
void TFrmTimeLine::BindControls() {
    auto &ui = *Ui_;
    TimeLineController &c = *Controller_;
    // Stores a copy of Action in the connection and runs it through Guarded, so the actions below
    // need no error handling of their own.
    const auto click = [this](QAbstractButton *Button, auto Action) {
        connect(Button, &QAbstractButton::clicked, this, [this, Action] { Guarded(Action); });
    };
    click(ui.TbtnOpenSaveDiag, [&c] { c.ChooseSaveFolder(); });
    click(ui.ToolBtnStart, [&c] { c.StartClicked(); });
    click(ui.ToolBtnStop, [&c] { c.StopClicked(); });
    click(ui.TBtnOpenLoadDiag, [&c] { c.ChooseLoadFolder(); });
    click(ui.BtnLoadContinuous, [&c] { c.LoadContinuousClicked(); });
    click(ui.BtnLoadStop, [&c] { c.LoadStopClicked(); });
    click(ui.BtnLoadPrevious, [&c] { c.LoadPreviousClicked(); });
    click(ui.BtnLoadNext, [&c] { c.LoadNextClicked(); });
    click(ui.TBtnxUnit, [&c] { c.XUnitClicked(); });
    // The choice between folder and files is read at the moment of the click, so the controller
    // needs no notice when that radio button changes.
    click(ui.btnStartConvert, [this, &c] { c.StartConvertClicked(Ui_->RdSelectFolder->isChecked()); });

    connect(ui.CheckBoxShowDataFlag, &QCheckBox::toggled, this, [&c](bool On) { c.ShowDataFlagChanged(On); });
    connect(ui.CheckBoxLoadDataOnChart, &QCheckBox::toggled, this, [&c](bool On) { c.LoadOnChartChanged(On); });
    // Choosing another button emits toggled twice, off for the old one and on for the new one.
    // Acting on the second alone gives the controller one call per change, and by then the old
    // button is cleared, so TriggerIndex reads the new choice.
    for (QRadioButton *b : {ui.RadioTriggerImmediately, ui.RadioTriggerTimer, ui.RadioTriggerExternal})
        connect(b, &QRadioButton::toggled, this, [this, &c](bool On) {
            if (!On) return;
            c.TriggerChanged(TriggerIndex());
            ApplyPanelVisibility();
        });
    // Same pattern as for the trigger: one call for the button that goes on, then the panels
    // follow.
    for (QRadioButton *b : {ui.RadioPacerInternal, ui.RadioPacerExternal})
        connect(b, &QRadioButton::toggled, this, [this, &c](bool On) {
            if (!On) return;
            c.PacerChanged(PacerIndex());
            ApplyPanelVisibility();
        });
}

// Immediately is 0, timer 1 and external 2. ShowSettings indexes its array of buttons by the same
// numbers, so the two must change together.
int TFrmTimeLine::TriggerIndex() const {
    return Ui_->RadioTriggerTimer->isChecked() ? 1 : Ui_->RadioTriggerExternal->isChecked() ? 2 : 0;
}

// External is 1 and internal 0, matching the test on PacerKind in ShowSettings.
int TFrmTimeLine::PacerIndex() const { return Ui_->RadioPacerExternal->isChecked() ? 1 : 0; }

// Each panel belongs to one choice: the timer trigger (1) and the internal pacer (0). An external
// trigger with an internal pacer hides the first panel and shows the second.
void TFrmTimeLine::ApplyPanelVisibility() {
    Ui_->PanelInternalTrigger->setVisible(TriggerIndex() == 1);
    Ui_->PanelInternalPacer->setVisible(PacerIndex() == 0);
}

void TFrmTimeLine::ShowClock() {
    const kv::CivilDateTime now = Clock_.LocalNow();
    // Pads each part to two digits, so 9:5:3 reads 09:05:03. The time comes from the same Clock_
    // that the controller was given.
    Ui_->LabelClock->setText(QStringLiteral("%1:%2:%3")
                                 .arg(now.Hour, 2, 10, QLatin1Char('0'))
                                 .arg(now.Minute, 2, 10, QLatin1Char('0'))
                                 .arg(now.Second, 2, 10, QLatin1Char('0')));
}

void TFrmTimeLine::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    if (Event->spontaneous()) return; // shown again after being minimised
    Guarded([this] { Controller_->FormShow(); });
    // Drawn once by hand because the timer's first tick comes a full second after it starts.
    ShowClock();
    ClockDisplay_.start(1000);
}

// FormClose runs while the dialog is still open. As Guarded reports a failure instead of passing
// it on, QDialog::done is still reached and the window closes.
void TFrmTimeLine::done(int Result) {
    ClockDisplay_.stop();
    Guarded([this] { Controller_->FormClose(); });
    QDialog::done(Result);
}

// ---- ITimeLineView --------------------------------------------------------------

TimeLineSaveInputs TFrmTimeLine::SaveInputs() const {
    // The fields are filled by position, so their order must follow the declaration of
    // TimeLineSaveInputs. Count, pacer and names go out as typed: the text may be empty or below
    // the minimum, because the validators let that stand.
    const auto &ui = *Ui_;
    return {ui.EditFrameCount->text().toStdString(),
            ui.EditSaveName->text().toStdString(),
            ui.EditInterPacer->text().toStdString(),
            ui.EditStartHour->value(),
            ui.EditStartMinute->value(),
            ui.EditStartSecond->value(),
            ui.EditSavePath->text().toStdString()};
}

// Checking a button that was not checked emits toggled, so the handlers from BindControls report
// the value back to the controller. A button that is already checked emits nothing, which is why
// the panels are updated explicitly at the end.
void TFrmTimeLine::ShowSettings(const TTimeLineFuncCtrl &Ctrl) {
    auto &ui = *Ui_;
    ui.EditSavePath->setText(QString::fromStdString(Ctrl.SavePath));
    ui.EditLoadPath->setText(QString::fromStdString(Ctrl.LoadPath));
    ui.EditSaveName->setText(QString::fromStdString(Ctrl.SaveName));
    // The load page gets the save name as well, so the replay starts out with the name the series
    // is recorded under.
    ui.EditLoadname->setText(QString::fromStdString(Ctrl.SaveName));
    ui.EditFrameCount->setText(QString::number(Ctrl.TotalCount));
    QRadioButton *trigger[] = {ui.RadioTriggerImmediately, ui.RadioTriggerTimer, ui.RadioTriggerExternal};
    // A TriggerKind above 2 is capped, so 5 selects the external trigger instead of reading past
    // the array. For the pacer, a value other than 1 means internal.
    trigger[std::min<int>(Ctrl.TriggerKind, 2)]->setChecked(true);
    (Ctrl.PacerKind == 1 ? ui.RadioPacerExternal : ui.RadioPacerInternal)->setChecked(true);
    ui.CheckBoxShowDataFlag->setChecked(Ctrl.ShowOnMainChart);
    ApplyPanelVisibility();
}

void TFrmTimeLine::SetSavePageEnabled(bool Enabled) { Ui_->TabSheetSave->setEnabled(Enabled); }
void TFrmTimeLine::ShowSavePage() { Ui_->PageControlTimeLine->setCurrentWidget(Ui_->TabSheetSave); }
void TFrmTimeLine::ShowLoadPage() { Ui_->PageControlTimeLine->setCurrentWidget(Ui_->TabSheetLoad); }
void TFrmTimeLine::SetSettingsEnabled(bool Enabled) { Ui_->PanelMoreSetting->setEnabled(Enabled); }

void TFrmTimeLine::SetStartButton(TimeLineStartImage Image, std::string_view Hint) {
    Ui_->ToolBtnStart->setIcon(ButtonIcon(*this, Image));
    SetHint(*Ui_->ToolBtnStart, Hint);
}

void TFrmTimeLine::SetProgress(int Value, int Maximum) { ShowProgress(*Ui_->ProgressBarTimeline, Value, Maximum); }

void TFrmTimeLine::SetStatus(std::string_view Text) { Ui_->EditStatus->setText(FromView(Text)); }
void TFrmTimeLine::SetSavePath(std::string_view Folder) { Ui_->EditSavePath->setText(FromView(Folder)); }
void TFrmTimeLine::SetSaveName(std::string_view Name) { Ui_->EditSaveName->setText(FromView(Name)); }

void TFrmTimeLine::SetInterPacer(double Seconds) {
    Ui_->EditInterPacer->setText(QString::fromStdString(kv::FormatGeneral15(Seconds)));
}

// With the whole text selected, the next digit typed replaces the old count instead of being added
// to it.
void TFrmTimeLine::FocusFrameCount() {
    Ui_->EditFrameCount->setFocus();
    Ui_->EditFrameCount->selectAll();
}

// Raw text again, filled by position; the load interval may be empty here.
TimeLineLoadInputs TFrmTimeLine::LoadInputs() const {
    return {Ui_->EditLoadPath->text().toStdString(), Ui_->EditLoadname->text().toStdString(),
            Ui_->EditLoadTimeIntvl->text().toStdString()};
}

void TFrmTimeLine::SetLoadPath(std::string_view Folder) { Ui_->EditLoadPath->setText(FromView(Folder)); }
void TFrmTimeLine::SetLoadName(std::string_view Name) { Ui_->EditLoadname->setText(FromView(Name)); }

// X is plotted as given, with no conversion. XIsWavelength merely picks the axis title and the
// button's caption, so it has to describe the unit X is already in.
void TFrmTimeLine::ShowLoadedFrame(const std::string &Title, std::span<const double> X, std::span<const double> Y,
                                   bool XIsWavelength) {
    Chart &chart = *Ui_->Chart1;
    chart.SetTitle(QString::fromStdString(Title));
    chart.SetAxisTitle(ChartAxis::Bottom, XIsWavelength ? QStringLiteral("Wavelength (nm)") : QStringLiteral("Pixel"));
    chart.SetSeriesData(0, X, Y);
    Ui_->TBtnxUnit->setText(XIsWavelength ? QStringLiteral("X: nm") : QStringLiteral("X: Pixel"));
}

void TFrmTimeLine::SetLoadStatus(std::string_view Text) { Ui_->EditLoadStatus->setText(FromView(Text)); }

// The picture shows what a click will do: pause while running, start in any other state.
void TFrmTimeLine::SetLoadButton(TimeLineLoadState State, std::string_view Hint) {
    Ui_->BtnLoadContinuous->setIcon(
        ButtonIcon(*this, State == TimeLineLoadState::Running ? TimeLineStartImage::Pause : TimeLineStartImage::Start));
    SetHint(*Ui_->BtnLoadContinuous, Hint);
}

void TFrmTimeLine::SetLoadPreviousEnabled(bool Enabled) { Ui_->BtnLoadPrevious->setEnabled(Enabled); }
void TFrmTimeLine::SetLoadNextEnabled(bool Enabled) { Ui_->BtnLoadNext->setEnabled(Enabled); }
void TFrmTimeLine::SetXUnitEnabled(bool Enabled) { Ui_->TBtnxUnit->setEnabled(Enabled); }

// The accessible name is written together with the caption; otherwise assistive tools would go on
// reading out an earlier one.
void TFrmTimeLine::SetConvertCaption(std::string_view Caption) {
    Ui_->btnStartConvert->setText(FromView(Caption));
    Ui_->btnStartConvert->setAccessibleName(FromView(Caption));
}

// Appended as plain text, so characters such as "<" in a line are shown and not taken as markup.
void TFrmTimeLine::AddConvertLine(const std::string &Line) {
    Ui_->MemoConvert->appendPlainText(QString::fromStdString(Line));
}

void TFrmTimeLine::SetConvertProgress(int Done, int Total) { ShowProgress(*Ui_->ProgressBarConvert, Done, Total); }

// ---- Dialogs ------------------------------------------------------------------------

bool QtTimeLineDialogs::Confirm(std::string_view Text) {
    // Ok alone confirms; Cancel, Escape and the close box all return false. Until SetWindow has
    // given a window, the box goes over the active one.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), FromView(Text),
                    QMessageBox::Ok | QMessageBox::Cancel, Window_ ? Window_ : QApplication::activeWindow());
    return box.exec() == QMessageBox::Ok;
}

std::optional<std::string> QtTimeLineDialogs::ChooseFolder(const std::string &Start) {
    // Declared before the dialog, so it is destroyed after it and spans the dialog's whole life.
    const FocusReturn keyboard;
    QFileDialog dialog(Window_);
    dialog.setObjectName(QStringLiteral("DialogFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(QString::fromStdString(Start));
    // A cancelled dialog and an accepted one without a selection both give nullopt, so front() has
    // an entry to return.
    if (Dialogs_.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> QtTimeLineDialogs::ChooseFile(const std::string &Start, std::string_view Filter) {
    // "Description|*.ext" becomes Qt's "Description (*.ext)".
    const QString filter = FromView(Filter);
    const auto bar = filter.indexOf(u'|');
    FileDialogRequest request;
    request.Save = false;
    // For "Raw data|*.raw" the bar is at 8: left(8) gives "Raw data", mid(9) gives "*.raw", and
    // the result is "Raw data (*.raw)". A filter without a bar is passed on unchanged. Just the
    // first bar splits the text, so Filter should hold a single pair.
    request.Filters = {bar < 0 ? filter : filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + u')'};
    request.Folder = QString::fromStdString(Start);
    request.Parent = Window_;
    const auto answer = Files_.Run(request);
    if (!answer) return std::nullopt;
    return answer->FileName.toStdString();
}

} // namespace lumeris
