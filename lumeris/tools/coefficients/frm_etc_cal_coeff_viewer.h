// The ETC coefficient viewer ("Korvane Spectrometer ETC Cal.Coeff.Viewer"):
// the slope and the polynomial's coefficients, exported as text. Made once
// by the main window and shown modally.
#pragma once

#include "coefficient_dialogs.h"
#include "coefficient_views.h"

#include <filesystem>
#include <memory>

namespace Ui {
class TFrmETCCalCoeffViewer;
}

namespace lumeris {

class TFrmETCCalCoeffViewer final : public TCoefficientViewer {
    Q_OBJECT

  public:
    // Spectrometer may be null: the viewer then shows its headings only.
    TFrmETCCalCoeffViewer(const AppContext &Ctx, TSpectrometer *Spectrometer, IFileDialogs &Files,
                          std::filesystem::path DataPath, QWidget *Parent = nullptr);
    ~TFrmETCCalCoeffViewer() override;

    void BtnSaveToTextClick();

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    std::unique_ptr<Ui::TFrmETCCalCoeffViewer> Ui_;
    TEtcCoefficientView View_;
};

} // namespace lumeris
