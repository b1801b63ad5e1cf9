#include "frm_cie_setting.h"

#include "event_log.h"
#include "korvane_messages.h"
#include "spectrometer.h"
#include "ui_FrmCIESetting.h"

#include <QButtonGroup>
#include <QLocale>

#include <algorithm>

namespace lumeris {

TFrmCIESetting::TFrmCIESetting(const AppContext &Ctx, TSpectrometer *Spectrometer, QWidget *Parent)
    : QDialog(Parent), Messages_(Ctx.Messages), S_(Spectrometer), Ui_(std::make_unique<Ui::TFrmCIESetting>()) {
    Ui_->setupUi(this);
    AddEvent("Create TFrmCIESetting");
    Observer_ = new QButtonGroup(this);
    Observer_->addButton(Ui_->GroupObserverItem0, 0);
    Observer_->addButton(Ui_->GroupObserverItem1, 1);
    Illuminant_ = new QButtonGroup(this);
    Illuminant_->addButton(Ui_->GroupIlluminantItem0, IlluminantE);
    Illuminant_->addButton(Ui_->GroupIlluminantItem1, IlluminantA);
    Illuminant_->addButton(Ui_->GroupIlluminantItem2, IlluminantD65);
    Illuminant_->addButton(Ui_->GroupIlluminantItem3, IlluminantOtherD);
    Ui_->EditIluminantCCT->setRange(OtherIlluminantMinCCT, OtherIlluminantMaxCCT);

    // On the state, however it changes: a click, the keyboard or an assistive tool.
    connect(Illuminant_, &QButtonGroup::idToggled, this, &TFrmCIESetting::GroupIlluminantClick);
    connect(Ui_->ckbWavRangeTvR, &QCheckBox::toggled, this,
            [this] { FullRangeClick(Ui_->ckbWavRangeTvR, Ui_->EditStartWavTvR, Ui_->EditEndWavTvR); });
    connect(Ui_->ckbWavRangeAbs, &QCheckBox::toggled, this,
            [this] { FullRangeClick(Ui_->ckbWavRangeAbs, Ui_->EditAbsMeasureStartWav, Ui_->EditAbsMeasureEndWav); });
    connect(Ui_->BtnOK, &QPushButton::clicked, this, &TFrmCIESetting::BtnOKClick);
    connect(Ui_->BtnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

TFrmCIESetting::~TFrmCIESetting() { AddEvent("Destroy TFrmCIESetting"); }

void TFrmCIESetting::showEvent(QShowEvent *Event) {
    FormShow();
    QDialog::showEvent(Event);
}

// Reloads the stored settings; the "Full Wavelength Range" boxes and the
// locks of their edits stay as the last showing left them.
void TFrmCIESetting::FormShow() {
    if (!S_) return;
    const TSpectrometer &s = *S_;
    if (QAbstractButton *b = Observer_->button(s.StandardObserver)) b->setChecked(true);
    const TIlluminantItem item = IlluminantItemOf(s.TvRLightSource);
    Illuminant_->button(item)->setChecked(true);
    if (item == IlluminantOtherD) Ui_->EditIluminantCCT->setValue(s.TvRLightSource);
    GroupIlluminantClick();

    // The bounds first, so that the stored values are not cut to old ones.
    Bounds_ = CIEWavelengthBounds(s.Wavelengths);
    const QString hint =
        QString::fromStdString(CIERangeHint(Bounds_, QLocale::system().decimalPoint().at(0).toLatin1()));
    const std::pair<QDoubleSpinBox *, double> edits[] = {
        {Ui_->EditStartWavTvR, s.TvRRangeStart},
        {Ui_->EditEndWavTvR, s.TvRRangeEnd},
        {Ui_->EditAbsMeasureStartWav, s.AbsRangeStart},
        {Ui_->EditAbsMeasureEndWav, s.AbsRangeEnd},
    };
    // A stored value just outside the bounds (the object's own defaults are
    // whole nanometres) is shown as it is, so that "OK" leaves it unchanged.
    for (const auto &[edit, value] : edits) {
        edit->setRange(std::min(Bounds_.MinWav, value), std::max(Bounds_.MaxWav, value));
        edit->setToolTip(hint);
        edit->setValue(value);
    }
}

void TFrmCIESetting::GroupIlluminantClick() { Ui_->PanelCCT->setEnabled(Illuminant_->checkedId() == IlluminantOtherD); }

void TFrmCIESetting::FullRangeClick(QCheckBox *Box, QDoubleSpinBox *Start, QDoubleSpinBox *End) {
    const bool full = Box->isChecked();
    Start->setEnabled(!full);
    End->setEnabled(!full);
    if (!full) return;
    Start->setValue(Bounds_.MinWav);
    End->setValue(Bounds_.MaxWav);
}

void TFrmCIESetting::BtnOKClick() {
    if (!S_) {
        done(2);
        return;
    }
    // Text the edits could not take (a number beyond their range, half typed)
    // is refused here rather than replaced by an older value.
    for (const QAbstractSpinBox *edit :
         {static_cast<QAbstractSpinBox *>(Ui_->EditStartWavTvR), static_cast<QAbstractSpinBox *>(Ui_->EditEndWavTvR),
          static_cast<QAbstractSpinBox *>(Ui_->EditAbsMeasureStartWav),
          static_cast<QAbstractSpinBox *>(Ui_->EditAbsMeasureEndWav)}) {
        if (!edit->hasAcceptableInput()) {
            Messages_.Error(msg::InputOutOfRange);
            return;
        }
    }
    const auto item = static_cast<TIlluminantItem>(Illuminant_->checkedId());
    const std::optional<std::int32_t> illuminant =
        Ui_->EditIluminantCCT->hasAcceptableInput() || item != IlluminantOtherD
            ? IlluminantCodeOf(item, Ui_->EditIluminantCCT->value())
            : std::nullopt;
    if (!illuminant) {
        Messages_.Error(msg::InputOutOfRange);
        return;
    }
    ApplyCIESettings(*S_, {static_cast<std::uint8_t>(Observer_->checkedId() == 1 ? 1 : 0), *illuminant,
                           Ui_->EditStartWavTvR->value(), Ui_->EditEndWavTvR->value(),
                           Ui_->EditAbsMeasureStartWav->value(), Ui_->EditAbsMeasureEndWav->value()});
    done(1);
}

} // namespace lumeris
