// The display frame's "Wav.Calib" tab: a table of calibration lines filled
// from a named wavelength set, pixels typed in or picked with a right click
// (or Enter at the cursor) on the main chart's spectrum, .cal files, the cubic fit with its report
// box, and the save of the coefficients through the spectrometer object.
// The work itself is TWavCalibSession's; this class binds the controls.
#pragma once

#include "app_context.h"
#include "wav_calib_session.h"

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TFrameWavCalib;
}

namespace lumeris {

struct AppGlobals;
class Chart;

// The fit as the bottom chart shows it: the measured points and A's curve.
struct TWavCalibPlot {
    std::vector<double> PointX; // pixels
    std::vector<double> PointY; // wavelengths
    std::vector<double> CurveX;
    std::vector<double> CurveY;
    int PixelCount = 0;
};

class TFrameWavCalib final : public QWidget {
    Q_OBJECT

  public:
    // Works on G's spectrometer (none: the fit does nothing) and settings;
    // picks pixels from MainChart's first series. Both must outlive the tab.
    TFrameWavCalib(const AppContext &Ctx, AppGlobals &G, Chart &MainChart, QWidget *Parent = nullptr);
    ~TFrameWavCalib() override;

    // The set editor that "Cal.Set" shows; until it is given the button
    // does nothing.
    void SetSetEditor(QDialog *Editor) { SetEditor_ = Editor; }
    // The coefficient viewer that "Coeff" shows modally; until it is given
    // the button is disabled.
    void SetCoefficientViewer(QDialog *Viewer);

    bool AutoFill() const { return AutoFill_; }
    bool PeakFinder() const { return PeakFinder_; }
    // Leaving the tab: the picking mode ends.
    void ClearAutoFill();

    TWavCalibSession &Session() { return Session_; }
    // The set combo box from "WavelengthSets.ini", the first set selected;
    // the table stays as it is.
    void LoadCalibrationSets();

    // Handlers, public for the tests.
    void ComBoBoxCalibSetChange(int Index);
    void CheckBoxEnableDataSetClick(bool Checked);
    void ToolBarCalibSetClick();
    void ToolBarCoeffSetClick();
    void ToolBarCalibAddClick();
    void ToolbarCalibDelClick();
    void ToolBarCalibClearClick();
    void ToolbarCalibSortClick();
    void ToolBarCalibSaveClick();
    void ToolBarCalibOpenClick();
    void ToolBarCalibCurveFitClick();
    void ToolBarCoeffSaveClick();
    void CheckBoxAutoFillClick(bool Checked);
    void CheckBoxPeakToolsClick(bool Checked);
    void MainChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint At);
    void MainChartMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint At);
    // The pixel under At (widget pixels of the main chart) into the table.
    void AutoFillPixel(QPoint At);
    // The same at bottom-axis value X: Enter on the focused main chart
    // picks at its cursor.
    void AutoFillPixelAt(double X);

  signals:
    // A fit has been made: the bottom chart shows it until its next refresh.
    void fitPlotted(const lumeris::TWavCalibPlot &Plot);

  private:
    template <class F> void Guarded(F &&Command);
    int CurrentRow() const;
    void SetCurrentRow(int Row);
    // A .cal file name from the dialog, or nothing when cancelled.
    std::optional<std::filesystem::path> AskCalFile(bool Save);

    struct Press {
        Qt::MouseButton Button = Qt::NoButton;
        Qt::KeyboardModifiers Shift;
        QPoint At;
    };

    AppContext Ctx_;
    AppGlobals &G_;
    Chart &MainChart_;
    std::unique_ptr<Ui::TFrameWavCalib> Ui_;
    TWavCalibSession Session_;
    QDialog *SetEditor_ = nullptr;
    QDialog *CoefficientViewer_ = nullptr;
    bool AutoFill_ = false;
    bool PeakFinder_ = false;
    std::optional<Press> Pressed_;
};

} // namespace lumeris
