// The AIC coefficient viewer ("Korvane Spectrometer AIC Viewer"): the unit
// and one coefficient per pixel, exported as text. Made once by the main
// window and shown modally.
#pragma once

#include "app_context.h"
#include "coefficient_views.h"

#include <QDialog>

#include <filesystem>
#include <memory>

namespace Ui {
class TFrmAICCalCoeffViewer;
}

namespace lumeris {

class TSpectrometer;

class TFrmAICCalCoeffViewer final : public QDialog {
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
    AppContext Ctx_;
    IFileDialogs &Files_;
    TSpectrometer *S_;
    std::filesystem::path DataPath_;
    std::unique_ptr<Ui::TFrmAICCalCoeffViewer> Ui_;
    TAicCoefficientView View_;
    QString SaveFolder_;
};

} // namespace lumeris
