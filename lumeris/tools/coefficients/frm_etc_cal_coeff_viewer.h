// The ETC coefficient viewer ("Korvane Spectrometer ETC Cal.Coeff.Viewer"):
// the slope and the polynomial's coefficients, exported as text. Made once
// by the main window and shown modally.
#pragma once

#include "app_context.h"
#include "coefficient_views.h"

#include <QDialog>

#include <filesystem>
#include <memory>

namespace Ui {
class TFrmETCCalCoeffViewer;
}

namespace lumeris {

class TSpectrometer;

class TFrmETCCalCoeffViewer final : public QDialog {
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
    AppContext Ctx_;
    IFileDialogs &Files_;
    TSpectrometer *S_;
    std::filesystem::path DataPath_;
    std::unique_ptr<Ui::TFrmETCCalCoeffViewer> Ui_;
    TEtcCoefficientView View_;
    QString SaveFolder_;
};

} // namespace lumeris
