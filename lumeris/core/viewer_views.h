// What the data viewer's "Chart" and "Grid" tabs show of a file, without
// widgets: the eight views of its main chart, the cursor's annotation, the
// start of the double-click peak search, and the table of every column
// with the text its "Copy" puts on the clipboard.
#pragma once

#include "spectrum_file_reader.h"

#include <QAbstractTableModel>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace lumeris {

// The items of the "View" group, in order.
inline constexpr int ViewerViewCount = 8;

struct TViewerView {
    const char *Item; // the radio item's caption
    const char *ChartTitle;
    std::array<const char *, 3> SeriesTitles;
    bool Overlays; // series 2 and 3 may show
};

// Item 0..7; std::out_of_range otherwise.
const TViewerView &ViewerView(int View);

// The y values of series S (0..2) in a view: the file's array itself.
const kv::T1DRealArray &ViewData(const TSpectrumFileContent &File, int View, int S);
// Whether series S shows in a view: the first always, the overlays when
// the file holds them and the view has them.
bool ViewShowsSeries(const TSpectrumFileContent &File, int View, int S);
// "Rel.", or for the absolute irradiance the unit's name.
QString ViewLeftAxisTitle(const TSpectrumFileContent &File, int View);

// XUnit: 0 pixels, 1 wavelengths.
inline constexpr int XUnitPixel = 0;
inline constexpr int XUnitWavelength = 1;
const kv::T1DRealArray &XValues(const TSpectrumFileContent &File, int XUnit);
QString XAxisTitle(int XUnit);

// The cursor's annotation: "x , y", x as "0" in pixels and ".###" in
// wavelengths, y as "0.###".
QString CursorAnnotationText(double X, double Y, int XUnit);
// What assistive tools read of the cursor at X, Y in a view: "Pixel: 146,
// Wavelength: 546.5 nm, Value: 0.5 Rel.", the value in the view's unit, the
// numbers as the annotation has them; without the pixel and wavelength off
// the spectrum.
QString CursorReadoutText(const TSpectrumFileContent &File, int View, double X, double Y, int XUnit);
// Where the annotation box goes: 10 pixels right of and below the cursor
// point, or left of (above) it by its width (height) and 10 more when it
// would cross the right (bottom) edge of the chart.
QPoint AnnotationTopLeft(QPoint Cursor, QSize Box, QRect Chart);

// The pixel a double click at bottom-axis value AxisValue starts the peak
// search from: the rounded value in pixels, the pixel nearest to the
// wavelength in wavelengths; nothing when it lies off the spectrum.
std::optional<int> PeakStartPixel(const TSpectrumFileContent &File, double AxisValue, int XUnit);

// The "Grid" tab: a header row and one row per pixel, 22 columns; every
// value in the six-digit general form.
class TSpectrumGridModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int ColumnCount = 22;

    explicit TSpectrumGridModel(QObject *Parent = nullptr);
    // Shows File, which must outlive the model or the next SetFile.
    void SetFile(const TSpectrumFileContent *File);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // A cell's text; column 0 is the pixel index.
    QString CellText(int Row, int Column) const;
    // What "Copy" puts on the clipboard: per row, top to bottom, the row's
    // pixel cell and a TAB and the cell of each column (the pixel column
    // itself leads every row and is not repeated); rows joined by CR LF.
    QString CopyText(std::vector<int> Rows, std::vector<int> Columns) const;

  private:
    const TSpectrumFileContent *File_ = nullptr;
};

} // namespace lumeris
