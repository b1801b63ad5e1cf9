// The wavelength calibration viewer ("Calibration Coefficients"): the two
// cubic polynomials, pixel to wavelength (A0..A3) and back (B0..B3). A click
// on a value edits it in place; OK saves the changed coefficients to the
// device after asking. Made once by the main window and shown modally.
#pragma once

#include "app_context.h"

#include <QDialog>

#include <array>
#include <memory>

class QFrame;
class QLabel;

namespace Ui {
class TFrmWavCalViewer;
}

namespace lumeris {

class TFrameEditable;
class TSpectrometer;

class TFrmWavCalViewer final : public QDialog {
    Q_OBJECT

  public:
    // Spectrometer may be null: the viewer then shows A0 = B0 = 1 and the
    // others 0, and saves nothing.
    TFrmWavCalViewer(const AppContext &Ctx, TSpectrometer *Spectrometer, QWidget *Parent = nullptr);
    ~TFrmWavCalViewer() override;

    // Some coefficient was edited since the dialog was shown.
    bool Changed() const { return Changed_; }
    // Opens the editor over coefficient Index: 0..3 are A0..A3, 4..7 B0..B3.
    void EditCoefficient(int Index);
    void BitBtnOKClick();

  protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

  private:
    bool AcceptsText(const QString &Text);
    void Posted();
    void Cancelled();
    void ShowCoefficient(std::size_t Index, const QString &Text);

    AppContext Ctx_;
    TSpectrometer *S_;
    std::unique_ptr<Ui::TFrmWavCalViewer> Ui_;
    std::array<QFrame *, 8> Panels_{};
    std::array<QLabel *, 8> Labels_{};
    TFrameEditable *FrameEditable;
    int Editing_ = -1;
    bool Changed_ = false;
};

} // namespace lumeris
