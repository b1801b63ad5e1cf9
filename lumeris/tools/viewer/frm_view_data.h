// The data viewer: one saved spectrum data file in a window of its own,
// with three pages. "Chart": the main chart in eight views, pixels or
// wavelengths, a cursor with its annotation, the peak under a double
// click, the graph report and the file's comments. "Grid": every column of
// the file, copied to the clipboard as text. "CIE Parameters": the colour
// values of the file with the chromaticity charts and the resampled
// spectrum, its export as CSV and the colour report. The viewer shows the
// file only; it never follows the device.
#pragma once

#include "colour_results.h"
#include "spectrum_file_reader.h"
#include "viewer_views.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QMenu;

namespace Ui {
class TFrmViewData;
}

namespace lumeris {

class TDataViewers;

class TFrmViewData final : public QWidget {
    Q_OBJECT

  public:
    // A window of its own; Owner, when given, owns it. It frees itself when
    // closed.
    explicit TFrmViewData(TDataViewers &Viewers, QWidget *Owner = nullptr);
    ~TFrmViewData() override;

    // Reads the file and shows it. Throws kv::IoError when the file cannot
    // be read and SpectrumFileError when it is refused; the window then
    // shows nothing and is to be discarded.
    void LoadSpectrumDataFile(const QString &FileName);

    const TSpectrumFileContent &File() const { return File_; }
    const TColourResults &Colour() const { return Colour_; }
    int View() const { return View_; }
    int XUnit() const { return XUnit_; }
    int CIEView() const { return CIEView_; }

  protected:
    void showEvent(QShowEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

  private:
    void SetUpChart();
    void SetUpGrid();
    void SetUpCIE();
    void ShowCaptions(const QString &FileName);

    void OnGroupViewClick(int Item);
    void OnTBXUnitClick();
    void OnCheckCursorClick(bool Checked);
    void OnCursorSeriesClick(int Series);
    void OnChartCursorChange(double X, double Y);
    void OnChart1DblClick(QPoint At);
    void OnMainGridCopy();
    void OnTBtnViewDataPrintClick();
    void OnTBtnViewCommentClick();
    void OnRadioCIEFrameOptionClick(int Item);
    void OnTBViewDataSaveSpectrumDataClick();
    void OnTBViewDataPrintCIEClick();

    void ShowView();
    void ShowCIEInfo();
    // Runs a handler; a failure is shown to the user.
    template <class F> void Guarded(F &&Handler);

    TDataViewers &Viewers_;
    std::unique_ptr<Ui::TFrmViewData> Ui_;
    QButtonGroup *GroupView_;       // child
    QButtonGroup *CIEOptions_;      // child
    QMenu *CursorMenu_;             // child
    TSpectrumGridModel *GridModel_; // child
    bool Centred_ = false;

    TSpectrumFileContent File_;
    TColourResults Colour_;
    int View_ = 1;
    int XUnit_ = XUnitPixel;
    int CIEView_ = 0;
    int Series1931_ = 0, Series1976_ = 0, SeriesSpectrum_ = 0;
};

} // namespace lumeris
