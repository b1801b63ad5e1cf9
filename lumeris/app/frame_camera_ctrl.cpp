/*
 * Carries values both ways between a panel of Qt controls and the spectrometer object in G_.
 * LoadCameraControls fills the controls from that object; after that, handlers connected through
 * Bind pass user changes to its setters. Exposure takes another path: the slider and the text box
 * write G_.PendingPara, and ShowExposureInForce later puts the exposure actually held back into
 * the controls. The spectrometer's exposure is in microseconds and the box shows milliseconds,
 * hence the factors of 1000. Where showing a value must not count as the user entering it, a
 * signal blocker surrounds the change.
 */
#include "frame_camera_ctrl.h"

#include "accessible_widgets.h"
#include "app_globals.h"
#include "camera_controls.h"
#include "display_logic.h"
#include "guarded_bind.h"
#include "spectrometer.h"
#include "ui_FrameCameraCtrl.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <cmath>
#include <exception>
#include <limits>

namespace lumeris {

// Being private, the template is used from this source file, so its definition need not be in the
// header.
template <class Sender, class Signal, class Handler>
void TFrameCameraCtrl::Bind(Sender *From, Signal Event, Handler Method) {
    BindGuarded(this, From, Event, Method);
}

TFrameCameraCtrl::TFrameCameraCtrl(AppGlobals &G, QWidget *Parent)
    : QWidget(Parent), G_(G), Ui_(std::make_unique<Ui::TFrameCameraCtrl>()), WorkMode_(new QButtonGroup(this)) {
    Ui_->setupUi(this);
    Ui_->sbtnSoftTrigger->hide(); // shown by the right-click gesture alone
    WorkMode_->setObjectName(QStringLiteral("GroupWorkModeItems"));
    // The ids are the work-mode numbers themselves: LoadCameraControls looks up the button by
    // s->WorkMode, and GroupWorkModeClick sends the id to SetWorkMode. Renumbering them would
    // change what the setter receives.
    WorkMode_->addButton(Ui_->GroupWorkModeNormal, 0);
    WorkMode_->addButton(Ui_->GroupWorkModeExtTrig, 1);
    // A right press on one of the items, which the items ignore, reaches the
    // group as well.
    Ui_->GroupWorkMode->installEventFilter(this);
    Ui_->edtExpTime->installEventFilter(this);

    Bind(Ui_->ComboBoxMaxExposureTime, &QComboBox::currentIndexChanged,
         &TFrameCameraCtrl::ComboBoxMaxExposureTimeChange);
    Bind(Ui_->TrackBarExposureTime, &QSlider::valueChanged, &TFrameCameraCtrl::TrackBarExposureTimeChanging);
    // Assistive tools read and set the slider in milliseconds, as the box
    // shows them; its end is the range's end.
    SetAccessibleQuantity(
        *Ui_->TrackBarExposureTime,
        [this] { return ExposureUnit(Spectrometer() ? Spectrometer()->MinExposureTime : 0) / 1000.0; },
        [this](double Ms) {
            const std::int32_t minExp = Spectrometer() ? Spectrometer()->MinExposureTime : 0;
            return QString::fromStdString(ExposureBoxText(Ms, minExp)) + QStringLiteral(" ms");
        },
        [this] { return ExposureMaxMs_ > 0 ? ExposureMaxMs_ : std::numeric_limits<double>::infinity(); });
    Bind(Ui_->SpinEditFrameAverageCount, &QSpinBox::valueChanged, &TFrameCameraCtrl::SpinEditFrameAverageCountChange);
    Bind(Ui_->CheckboxDC, &QCheckBox::toggled, &TFrameCameraCtrl::CheckboxDCClick);
    Bind(Ui_->CheckboxETC, &QCheckBox::toggled, &TFrameCameraCtrl::CheckboxETCClick);
    Bind(Ui_->CheckboxRRc, &QCheckBox::toggled, &TFrameCameraCtrl::CheckboxRRcClick);
    Bind(Ui_->CheckBoxCIE, &QCheckBox::toggled, &TFrameCameraCtrl::CheckBoxCIEClick);
    // On the change of state, from a click, the keyboard or an assistive
    // tool alike; loading the controls sets the item without signals.
    Bind(WorkMode_, &QButtonGroup::idToggled, &TFrameCameraCtrl::GroupWorkModeClick);
    Bind(Ui_->sbtnSoftTrigger, &QToolButton::clicked, &TFrameCameraCtrl::SoftTriggerClick);
    // Shown in the display: the RRC box and the soft black level stay hidden.
    Ui_->CheckboxRRc->hide();
    Ui_->spedtSoftBlackLevel->hide();
}

// Defined here, where the form's header has completed the type Ui_ owns; unique_ptr needs the full
// type to delete it, and the class header just forward-declares it.
TFrameCameraCtrl::~TFrameCameraCtrl() = default;

// Null while G_ holds no spectrometer, so callers test the result. It is fetched anew at each call
// rather than stored, so a replaced object is picked up by the next one.
TSpectrometer *TFrameCameraCtrl::Spectrometer() const { return G_.Spectrometer.get(); }

void TFrameCameraCtrl::GroupWorkModeMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers) {
    // The modifiers are compared for equality, so Ctrl+Alt+Shift does nothing. isHidden is the
    // button's own flag and, unlike isVisible, does not depend on whether the panel is on screen.
    if (Button == Qt::RightButton && Modifiers == (Qt::ControlModifier | Qt::AltModifier))
        Ui_->sbtnSoftTrigger->setHidden(!Ui_->sbtnSoftTrigger->isHidden());
}

bool TFrameCameraCtrl::eventFilter(QObject *Watched, QEvent *Event) {
    // The press is only observed: control runs on to the base call, so the group box still
    // receives it.
    if (Watched == Ui_->GroupWorkMode && Event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(Event);
        GroupWorkModeMouseDown(press->button(), press->modifiers());
    }
    if (Watched == Ui_->edtExpTime && Event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        const QString text = key->text();
        // Only typed characters are sifted: keys without one (arrows, Home,
        // ...) move the caret, and focus and command keys (Tab, Ctrl+A, ...)
        // keep their jobs.
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Returning true swallows the character before the box sees it. Return produces a carriage
        // return, which is not printable, so it passes this test and reaches the Enter branch.
        if (!command && !text.isEmpty() && text.front().isPrint() && !ExposureKeyAllowed(text.front().unicode()))
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // This call does not come through Bind, and Qt does not support exceptions leaving an
            // event handler, so a failure is turned into a signal here.
            try {
                ExposureEntered();
            } catch (const std::exception &e) {
                emit errorRaised(QString::fromUtf8(e.what()));
            }
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFrameCameraCtrl::LoadCameraControls() {
    TSpectrometer *s = Spectrometer();
    if (!s) return;
    {
        const QSignalBlocker blocker(WorkMode_);
        // A mode without a button gives null and leaves the selection as it was.
        if (QAbstractButton *item = WorkMode_->button(s->WorkMode)) item->setChecked(true);
    }
    const TRangeChoice range = RangeForExposure(s->Exposure);
    // The cut has to come before ComboBoxMaxExposureTimeChange, which takes the slider position
    // and the box text from s->Exposure.
    if (range.CutTo > 0) s->SetExposureTime(range.CutTo);
    {
        const QSignalBlocker blocker(Ui_->ComboBoxMaxExposureTime);
        Ui_->ComboBoxMaxExposureTime->setCurrentIndex(range.Item);
    }
    // Called by hand because the blocked combo box sent no signal, and needed even when the index
    // stayed the same, since the exposure may have changed.
    ComboBoxMaxExposureTimeChange();
    {
        const QSignalBlocker blocker(Ui_->SpinEditFrameAverageCount);
        Ui_->SpinEditFrameAverageCount->setValue(s->AverageCount);
    }
    // No blocker here: a box whose state changes runs its handler, which passes the value to the
    // setter again and, for DC and ETC, emits the state for the display.
    Ui_->CheckboxDC->setChecked(s->AutoDark);
    Ui_->CheckboxETC->setChecked(s->ETCStatus);
    Ui_->CheckboxRRc->setChecked(s->RRCStatus);
    Ui_->CheckBoxCIE->setChecked(s->CIEFlag);
}

void TFrameCameraCtrl::SetExposureEdit(double Milliseconds) {
    const std::int32_t minExp = Spectrometer() ? Spectrometer()->MinExposureTime : 0;
    Ui_->edtExpTime->setText(QString::fromStdString(ExposureBoxText(Milliseconds, minExp)));
}

void TFrameCameraCtrl::ComboBoxMaxExposureTimeChange() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const TExposureRange r = ExposureRangeFor(Ui_->ComboBoxMaxExposureTime->currentIndex(), s->MinExposureTime,
                                              s->Exposure, s->MaxExposureTime);
    // Loading the range posts no exposure.
    QSlider &track = *Ui_->TrackBarExposureTime;
    const QSignalBlocker blocker(&track);
    // The maximum goes first because a slider clamps its value: with the old maximum at 1000,
    // setting 5000 would leave it at 1000.
    track.setMaximum(r.TrackMax);
    track.setTickInterval(r.TickStep);
    track.setPageStep(r.TickStep);
    track.setValue(r.Position);
    // TrackBarExposureTimeChanging and ExposureEntered work against these limits, so they must
    // change together with the slider's range. While the maximum is still 0, the slider reports an
    // infinite one to assistive tools.
    ExposureMinMs_ = r.EditMinMs;
    ExposureMaxMs_ = r.EditMaxMs;
    SetExposureEdit(r.EditMs);
}

void TFrameCameraCtrl::ShowExposureInForce() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    // Rounding keeps a product that falls a hair under a whole microsecond from making an exposure
    // at the very end of the range look too large. With a 65 ms range, 65000 stays and 65001 moves
    // to the range RangeForExposure gives.
    if (s->Exposure > std::nearbyint(ExposureMaxMs_ * 1000)) {
        const QSignalBlocker blocker(Ui_->ComboBoxMaxExposureTime);
        Ui_->ComboBoxMaxExposureTime->setCurrentIndex(RangeForExposure(s->Exposure).Item);
    }
    ComboBoxMaxExposureTimeChange();
}

// Each movement overwrites the pending exposure, so a fast drag need not queue its intermediate
// positions. Positions of 0 and below post nothing.
void TFrameCameraCtrl::TrackBarExposureTimeChanging(int Position) {
    const TSpectrometer *s = Spectrometer();
    if (!s || Position <= 0) return;
    const std::int32_t value = TrackExposure(Position, s->MinExposureTime, ExposureMaxMs_);
    G_.PendingPara.Kind = 0;
    G_.PendingPara.Value = value;
    G_.PendingPara.Changed = true;
    SetExposureEdit(value / 1000.0);
}

// Reads the box, writes the accepted value back into it, and posts that value unless it equals the
// exposure in force.
void TFrameCameraCtrl::ExposureEntered() {
    const TSpectrometer *s = Spectrometer();
    if (!s) return;
    const auto typed =
        TypedExposure(Ui_->edtExpTime->text().toStdString(), ExposureMinMs_, ExposureMaxMs_, s->MinExposureTime);
    if (!typed) {
        SetExposureEdit(s->Exposure / 1000.0); // not a number: the exposure as it is
        return;
    }
    SetExposureEdit(typed->Ms);
    if (typed->Us == s->Exposure) return;
    G_.PendingPara.Kind = 0;
    G_.PendingPara.Value = typed->Us;
    G_.PendingPara.Changed = true;
    // Without the blocker, the slider's signal would run TrackBarExposureTimeChanging and replace
    // the typed value by one derived from the position. At a unit of 10, 12340 and 12344 both give
    // position 1234, so the last digit would be lost.
    const QSignalBlocker blocker(Ui_->TrackBarExposureTime);
    Ui_->TrackBarExposureTime->setValue(
        static_cast<int>(std::nearbyint(static_cast<double>(typed->Us) / ExposureUnit(s->MinExposureTime))));
}

void TFrameCameraCtrl::SpinEditFrameAverageCountChange(int Value) {
    if (TSpectrometer *s = Spectrometer()) s->SetAverageFrameNum(Value);
}

// The setter answers 1 when the state was taken. After a refused tick, unticking the box emits
// toggled again, so this method runs a second time with false; the chain ends there because the
// box no longer changes.
void TFrameCameraCtrl::CheckboxDCClick(bool Checked) {
    TSpectrometer *s = Spectrometer();
    if (!s) return;
    const bool taken = s->SetAutoDarkStatus(Checked) == 1;
    emit darkCompensationShown(taken && Checked);
    if (!taken) Ui_->CheckboxDC->setChecked(false);
}

// Takes the same course as CheckboxDCClick, including the second run after a refused tick.
void TFrameCameraCtrl::CheckboxETCClick(bool Checked) {
    TSpectrometer *s = Spectrometer();
    if (!s) return;
    const bool taken = s->SetETCStatus(Checked) == 1;
    emit etcShown(taken && Checked);
    if (!taken) Ui_->CheckboxETC->setChecked(false);
}

void TFrameCameraCtrl::CheckboxRRcClick(bool Checked) {
    if (TSpectrometer *s = Spectrometer()) s->SetRRCStatus(Checked);
}

void TFrameCameraCtrl::CheckBoxCIEClick(bool Checked) {
    TSpectrometer *s = Spectrometer();
    if (s && s->SetCIEFlag(Checked) != 1) Ui_->CheckBoxCIE->setChecked(false);
}

void TFrameCameraCtrl::GroupWorkModeClick(int Item, bool Checked) {
    // A change of item toggles two buttons, and the one being released arrives with Checked false;
    // skipping it leaves one SetWorkMode call per change.
    if (!Checked) return;
    if (TSpectrometer *s = Spectrometer()) s->SetWorkMode(static_cast<std::uint8_t>(Item));
}

void TFrameCameraCtrl::SoftTriggerClick() {
    if (TSpectrometer *s = Spectrometer()) s->SetSoftTrigger();
}

void TFrameCameraCtrl::UpdateCIECheckBox() {
    TSpectrometer *s = Spectrometer();
    const bool allowed = s && s->WavCalPara.Valid && !IsTimedPixelMode(G_.PixelModeSetting.Mode);
    QCheckBox &box = *Ui_->CheckBoxCIE;
    box.setEnabled(allowed);
    // Without a spectrometer the box is just disabled and keeps its tick. Otherwise the flag is
    // cleared first; unticking a ticked box then runs CheckBoxCIEClick, which clears it once more.
    if (allowed || !s) return;
    s->SetCIEFlag(false);
    box.setChecked(false); // the box says what the flag is
}

void TFrameCameraCtrl::UpdateETCCheckBox() {
    if (const TSpectrometer *s = Spectrometer()) Ui_->CheckboxETC->setEnabled(s->ETCCalPara.Valid);
}

} // namespace lumeris
