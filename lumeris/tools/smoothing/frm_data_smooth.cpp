/*
 * Lets the user pick one of three smoothing methods and edit its parameters. Choosing a button
 * brings up the matching parameter frame and caption, while the setting's method stays as it was
 * until Set is clicked; Cancel does not take back parameters already edited. Showing the dialog
 * selects the setting's current method again.
 */
#include "frm_data_smooth.h"

#include "event_log.h"
#include "smooth_frame_stack.h"
#include "ui_FrmDataSmooth.h"

#include <QButtonGroup>

#include <array>

namespace lumeris {

namespace {

constexpr std::array<const char *, 3> FrameCaptions = {"BoxCar(Moving Average) Settings", "Savitzky-Golay Settings",
                                                       "FFT Settings"};

} // namespace

TFrmDataSmooth::TFrmDataSmooth(TSmoothSetting &Setting, QWidget *Parent)
    : QDialog(Parent), Setting_(Setting), Ui_(std::make_unique<Ui::TFrmDataSmooth>()) {
    Ui_->setupUi(this);
    Methods_ = new QButtonGroup(this);
    // The ids are the method numbers and index FrameCaptions, so both must keep the same order.
    Methods_->addButton(Ui_->rbBoxCar, 0);
    Methods_->addButton(Ui_->rbSavitzkyGolay, 1);
    Methods_->addButton(Ui_->rbFFT, 2);
    Frames_ = new TSmoothFrameStack(Setting_, *Ui_->gbSettings);
    // However a method is chosen: a click, the keyboard or an assistive tool.
    connect(Methods_, &QButtonGroup::idToggled, this, [this](int Method, bool On) {
        // A switch reports two buttons, the old one going off and the new one going on.
        if (On) ShowMethod(Method);
    });
    connect(Ui_->BtnSet, &QPushButton::clicked, this, &TFrmDataSmooth::BtnSetClick);
    connect(Ui_->BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    AddEvent("Create TfrmDataSmooth.");
}

TFrmDataSmooth::~TFrmDataSmooth() { AddEvent("Destroy TfrmDataSmooth."); }

void TFrmDataSmooth::showEvent(QShowEvent *Event) {
    const int method = Setting_.Method < FrameCaptions.size() ? Setting_.Method : 0;
    Methods_->button(method)->setChecked(true);
    // Needed when the button was already checked, as setChecked then sends no signal.
    ShowMethod(method);
    QDialog::showEvent(Event);
}

// Another method shows its frame; the setting's method changes only on Set.
void TFrmDataSmooth::ShowMethod(int Method) {
    Frames_->ShowFrame(Method);
    Ui_->gbSettings->setTitle(QString::fromLatin1(FrameCaptions[static_cast<std::size_t>(Method)]));
}

void TFrmDataSmooth::BtnSetClick() {
    Setting_.Method = static_cast<std::uint8_t>(Methods_->checkedId());
    accept();
}

} // namespace lumeris
