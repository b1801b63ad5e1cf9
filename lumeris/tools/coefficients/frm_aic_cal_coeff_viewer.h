// The AIC coefficient viewer ("Korvane Spectrometer AIC Viewer"): the unit
// and one coefficient per pixel, exported as text. Made once by the main
// window and shown modally.
#pragma once

#include "coefficient_dialogs.h"
#include "coefficient_views.h"

#include <filesystem>
#include <memory>

namespace Ui {
class TFrmAICCalCoeffViewer;
}

namespace lumeris {

class TFrmAICCalCoeffViewer final : public TCoefficientViewer {
    Q_OBJECT

  public:
    // Spectrometer may be null: the viewer then shows its headings only.
    TFrmAICCalCoeffViewer(const AppContext &Ctx, TSpectrometer *Spectrometer, IFileDialogs &Files,
                          std::filesystem::path DataPath, QWidget *Parent = nullptr);
    ~TFrmAICCalCoeffViewer() override;

    void BtnSaveClick();

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    std::unique_ptr<Ui::TFrmAICCalCoeffViewer> Ui_;
    TAicCoefficientView View_;
};

} // namespace lumeris
