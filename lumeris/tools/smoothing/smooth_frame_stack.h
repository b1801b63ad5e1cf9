// The three parameter frames of one smoothing window, in its group box
// "gbSettings", one shown at a time. Every window has its own frames over
// the one global setting: an edit writes into the setting at once, and a
// frame shows the setting again whenever it is shown.
#pragma once

#include "app_records.h"

#include <QStackedWidget>

class QGroupBox;

namespace lumeris {

class TFrmBoxCarSettings;
class TFrmSGSettings;
class TFrmFFTSettings;

class TSmoothFrameStack final : public QStackedWidget {
    Q_OBJECT
  public:
    // Fills Host (its layout is made here).
    TSmoothFrameStack(TSmoothSetting &Setting, QGroupBox &Host);

    // Loads the frame of Method (0 box car, 1 Savitzky-Golay, 2 FFT) from
    // the setting and shows it; the others are hidden.
    void ShowFrame(int Method);
    // Loads the frame shown from the setting.
    void Reload();

  private:
    TFrmBoxCarSettings *BoxCar_;
    TFrmSGSettings *SG_;
    TFrmFFTSettings *FFT_;
};

} // namespace lumeris
