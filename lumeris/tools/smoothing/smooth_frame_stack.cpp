/*
 * Stacks three parameter frames over one shared setting and fills the host group box with them;
 * showing a frame reloads it, so edits made through another window appear.
 */
#include "smooth_frame_stack.h"

#include "frm_box_car_settings.h"
#include "frm_fft_settings.h"
#include "frm_sg_settings.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace lumeris {

TSmoothFrameStack::TSmoothFrameStack(TSmoothSetting &Setting, QGroupBox &Host)
    : QStackedWidget(&Host), BoxCar_(new TFrmBoxCarSettings(Setting, this)), SG_(new TFrmSGSettings(Setting, this)),
      FFT_(new TFrmFFTSettings(Setting, this)) {
    setObjectName(QStringLiteral("SmoothFrames"));
    // The order of insertion is the method number: ShowFrame uses Method directly as page index.
    addWidget(BoxCar_);
    addWidget(SG_);
    addWidget(FFT_);
    for (QWidget *frame : {static_cast<QWidget *>(BoxCar_), static_cast<QWidget *>(SG_), static_cast<QWidget *>(FFT_)})
        frame->layout()->setContentsMargins(2, 2, 2, 2);
    auto *layout = new QVBoxLayout(&Host);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(this);
}

void TSmoothFrameStack::ShowFrame(int Method) {
    // A method outside the pages, say -1 or 3, falls back to page 0, the box car.
    setCurrentIndex(Method >= 0 && Method < count() ? Method : 0);
    Reload();
}

void TSmoothFrameStack::Reload() {
    if (currentWidget() == BoxCar_)
        BoxCar_->LoadFromSetting();
    else if (currentWidget() == SG_)
        SG_->LoadFromSetting();
    else
        FFT_->LoadFromSetting();
}

} // namespace lumeris
