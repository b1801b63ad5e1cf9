/*
 * Turns a loaded spectrum file into what the chart and grid show: axis values, captions, cursor
 * texts, and the start pixel for a peak search. The chart side is free functions that take the
 * file by reference and pick an array by view, series or X unit, returning a reference into the
 * file, so the file must outlive the result. The grid side is a read-only table model over a
 * borrowed file pointer. Its cells go through one text function, which the clipboard copy also
 * calls, so copied text matches the display.
 */
#include "viewer_views.h"

#include "number_forms.h"
#include "number_texts.h"

#include "kv_rounding.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumeris {

namespace {

// A view's position here is its number: the cases of ViewData and the test for 7 in
// ViewLeftAxisTitle rely on this order. Dark and reference data exist once per file, not per
// series, hence their single title and false for overlays.
constexpr std::array<TViewerView, ViewerViewCount> Views{{
    {"CCD Raw Data", "CCD Raw Data", {"CCDRaw_Data_1", "CCDRAW_Data_2", "CCDRaw_Data_3"}, true},
    {"Calibrated Data", "Calibrated Data", {"Calib_Data_1", "Calib_Data_2", "Calib_Data_3"}, true},
    {"Dark Data", "Dark Data", {"Dark_Data", "", ""}, false},
    {"Reference Data", "Ref Data", {"Ref_Data", "", ""}, false},
    {"Dark Subtracted", "Dark Subtracted Data", {"DarkSub_Data_1", "DarkSub_Data_2", "DarkSub_Data_3"}, true},
    {"%T/R", "%T/R Data", {"%T/R_Data_1", "%T/R_Data_2", "%T/R_Data_3"}, true},
    {"Absorbance", "Absorbance Data", {"Absorb_Data_1", "Absorb_Data_2", "Absorb_Data_3"}, true},
    {"Absolute Irradiance",
     "Absolute Irradiance Data",
     {"Absolute_irrad_1", "Absolute_irrad_2", "Absolute_irrad_3"},
     true},
}};

// The captions must stay in step with GridColumn, which maps the same positions to arrays.
constexpr std::array<const char *, TSpectrumGridModel::ColumnCount> GridHeader{
    "Pixel",        "Wavelength",   "CCD Data_1",  "CCD Data_2",  "CCD Data_3", "Calib Data_1",
    "Calib Data_2", "Calib Data_3", "Dark Sub_1",  "Dark Sub_2",  "Dark Sub_3", "%T/R_1",
    "%T/R_2",       "%T/R_3",       "Dark Data",   "Ref Data",    "Absorb_1",   "Absorb_2",
    "Absorb_3",     "Abs Irrad_1",  "Abs Irrad_2", "Abs Irrad__3"};

// The array behind grid column 1..21; the grid shows Dark before Ref.
const kv::T1DRealArray &GridColumn(const TSpectrumFileContent &F, int Column) {
    // Three-column groups hold one quantity for series 0 to 2, so the offset from the group's
    // first column is the series index. Column 9 lies in the group starting at 8 and gives 9 - 8 =
    // 1, the dark-subtracted values of the second series. Column 0, the pixel number, has no array
    // here and ends in the exception; CellText handles it before calling.
    const auto &s = F.Series;
    switch (Column) {
    case 1: return F.Wavelengths;
    case 14: return F.Dark;
    case 15: return F.Ref;
    default: break;
    }
    if (Column >= 2 && Column <= 4) return s[static_cast<std::size_t>(Column - 2)].Raw;
    if (Column >= 5 && Column <= 7) return s[static_cast<std::size_t>(Column - 5)].Calib;
    if (Column >= 8 && Column <= 10) return s[static_cast<std::size_t>(Column - 8)].DarkSub;
    if (Column >= 11 && Column <= 13) return s[static_cast<std::size_t>(Column - 11)].TvR;
    if (Column >= 16 && Column <= 18) return s[static_cast<std::size_t>(Column - 16)].Absorb;
    if (Column >= 19 && Column <= 21) return s[static_cast<std::size_t>(Column - 19)].AbsIrrad;
    throw std::out_of_range("grid column " + std::to_string(Column));
}

} // namespace

// A negative View becomes a huge unsigned index in the cast, so at() refuses it just as it refuses
// 8 and above.
const TViewerView &ViewerView(int View) { return Views.at(static_cast<std::size_t>(View)); }

// S is checked even for views 2 and 3, which then ignore it and return the file's one dark or
// reference array.
const kv::T1DRealArray &ViewData(const TSpectrumFileContent &File, int View, int S) {
    const auto &s = File.Series.at(static_cast<std::size_t>(S));
    switch (View) {
    case 0: return s.Raw;
    case 1: return s.Calib;
    case 2: return File.Dark;
    case 3: return File.Ref;
    case 4: return s.DarkSub;
    case 5: return s.TvR;
    case 6: return s.Absorb;
    case 7: return s.AbsIrrad;
    default: throw std::out_of_range("view " + std::to_string(View));
    }
}

// Overlay flags are stored without the first series, so series 2 reads flag 1. The view's own
// setting is tested first: for dark and reference data the flags are not consulted.
bool ViewShowsSeries(const TSpectrumFileContent &File, int View, int S) {
    if (S == 0) return true;
    return ViewerView(View).Overlays && File.OverlayHasData.at(static_cast<std::size_t>(S - 1));
}

QString ViewLeftAxisTitle(const TSpectrumFileContent &File, int View) {
    return View == 7 ? QString::fromUtf8(kv::IrradianceUnitName(File.IrradianceUnit)) : QStringLiteral("Rel.");
}

// A value other than XUnitWavelength counts as pixels, here as in XAxisTitle and
// CursorAnnotationText, so axis, title and annotation agree.
const kv::T1DRealArray &XValues(const TSpectrumFileContent &File, int XUnit) {
    return XUnit == XUnitWavelength ? File.Wavelengths : File.PixelIndex;
}

QString XAxisTitle(int XUnit) {
    return XUnit == XUnitWavelength ? QStringLiteral("Wavelength (nm)") : QStringLiteral("PixelNo");
}

QString CursorAnnotationText(double X, double Y, int XUnit) {
    const QString x = XUnit == XUnitWavelength ? PatternText(X, ".###") : PatternText(X, "0");
    return x + " , " + PatternText(Y, "0.###");
}

QPoint AnnotationTopLeft(QPoint Cursor, QSize Box, QRect Chart) {
    // The two directions flip independently, so near a corner the box moves both left and up. For
    // example, with the chart's right edge at 399, a cursor at x = 350 and a box 80 wide, 360 + 80
    // = 440 crosses the edge and x becomes 350 - 80 - 10 = 260.
    int x = Cursor.x() + 10;
    int y = Cursor.y() + 10;
    if (x + Box.width() > Chart.right()) x = Cursor.x() - Box.width() - 10;
    if (y + Box.height() > Chart.bottom()) y = Cursor.y() - Box.height() - 10;
    return {x, y};
}

std::optional<int> PeakStartPixel(const TSpectrumFileContent &File, double AxisValue, int XUnit) {
    // NaN must be refused here: it compares false with both limits below and would pass as a
    // position on the axis.
    if (!std::isfinite(AxisValue) || File.PixelCount <= 0) return std::nullopt;
    if (XUnit == XUnitWavelength) {
        // The pixel whose wavelength lies nearest; off the axis there is none.
        const auto &w = File.Wavelengths;
        // The smallest and largest values are searched for rather than read from the ends, so the
        // wavelengths need not be in ascending order. Half a nanometre of slack lets a click just
        // beyond the outermost pixel still count.
        const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
        if (AxisValue < *lo - 0.5 || AxisValue > *hi + 0.5) return std::nullopt;
        std::size_t best = 0;
        // The strict comparison keeps the lower pixel when two are equally near: with wavelengths
        // 500 and 501, a click at 500.5 gives the first.
        for (std::size_t i = 1; i < w.size(); ++i)
            if (std::abs(w[i] - AxisValue) < std::abs(w[best] - AxisValue)) best = i;
        return static_cast<int>(best);
    }
    // The upper limit is exclusive because its half could round up to a pixel past the end. With
    // 2048 pixels, 2047.4 gives 2047 while 2047.5 gives nothing.
    if (AxisValue < -0.5 || AxisValue >= File.PixelCount - 0.5) return std::nullopt;
    return static_cast<int>(kv::Round(AxisValue));
}

QString CursorReadoutText(const TSpectrumFileContent &File, int View, double X, double Y, int XUnit) {
    QString text = QStringLiteral("Value: ") + PatternText(Y, "0.###");
    if (const QString unit = ViewLeftAxisTitle(File, View); !unit.isEmpty()) text += u' ' + unit;
    // The pixel comes from the same search that starts the peak finder, so the readout names the
    // pixel a double click there would use.
    const auto pixel = PeakStartPixel(File, X, XUnit);
    if (!pixel) return text;
    QString place = QStringLiteral("Pixel: %1, ").arg(*pixel);
    // The wavelength is the one stored for the pixel found, not the cursor's X, and is left out
    // when the wavelength array is shorter than the pixel number requires.
    if (static_cast<std::size_t>(*pixel) < File.Wavelengths.size())
        place += QStringLiteral("Wavelength: %1 nm, ")
                     .arg(PatternText(File.Wavelengths[static_cast<std::size_t>(*pixel)], ".###"));
    return place + text;
}

// ---- Grid ---------------------------------------------------------------------

TSpectrumGridModel::TSpectrumGridModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TSpectrumGridModel::SetFile(const TSpectrumFileContent *File) {
    // The pointer changes between the two reset calls so that attached views drop their old
    // indexes and ask for the row count again. Passing nullptr empties the grid.
    beginResetModel();
    File_ = File;
    endResetModel();
}

int TSpectrumGridModel::rowCount(const QModelIndex &Parent) const {
    // A valid parent is a cell, and cells of a flat table have no children, so the count there is
    // 0. Without a file there are no rows, while the columns and their headers remain.
    return Parent.isValid() || !File_ ? 0 : File_->PixelCount;
}

int TSpectrumGridModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : ColumnCount; }

QVariant TSpectrumGridModel::data(const QModelIndex &Index, int Role) const {
    if (!Index.isValid()) return {};
    if (Role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (Role != Qt::DisplayRole) return {};
    return CellText(Index.row(), Index.column());
}

QVariant TSpectrumGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section < 0 || Section >= ColumnCount) return {};
    return QString::fromLatin1(GridHeader[static_cast<std::size_t>(Section)]);
}

QString TSpectrumGridModel::CellText(int Row, int Column) const {
    // The row is tested against PixelCount first; the at() below also catches an array shorter
    // than that. A bad column is refused by GridColumn.
    if (!File_ || Row < 0 || Row >= File_->PixelCount) throw std::out_of_range("grid row " + std::to_string(Row));
    if (Column == 0) return QString::number(Row);
    return QString::fromStdString(FormatTableValue(GridColumn(*File_, Column).at(static_cast<std::size_t>(Row))));
}

QString TSpectrumGridModel::CopyText(std::vector<int> Rows, std::vector<int> Columns) const {
    // Selections may arrive in any order and with repeats, so both lists, taken by value, are
    // sorted and made unique. Sorting comes first because std::unique removes only neighbouring
    // duplicates.
    std::sort(Rows.begin(), Rows.end());
    Rows.erase(std::unique(Rows.begin(), Rows.end()), Rows.end());
    std::sort(Columns.begin(), Columns.end());
    Columns.erase(std::unique(Columns.begin(), Columns.end()), Columns.end());
    // The pixel column is dropped because the loop below writes it at the start of a line itself.
    // Rows {5, 3, 3} with columns {2, 0} give two lines, 3 and then 5, each with its pixel number,
    // a TAB and column 2. No line break follows the last line.
    std::erase(Columns, 0);
    QStringList lines;
    for (const int r : Rows) {
        QString line = CellText(r, 0);
        for (const int c : Columns) line += u'\t' + CellText(r, c);
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace lumeris
