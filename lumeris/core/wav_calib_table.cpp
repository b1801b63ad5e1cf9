/*
 * Holds the calibration lines as editable text, one wavelength and one pixel per row, and turns
 * them into numbers only when they are sorted, saved or fitted. Unfinished or wrong entries can
 * therefore stay in the table until such a step names the row. At least one row exists at all
 * times, which the change signal for the whole table depends on. Changes to the row count are
 * wrapped in the begin and end calls that Qt's item models require, so attached views stay in
 * step.
 */
#include "wav_calib_table.h"

#include "cell_numbers.h"
#include "number_texts.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace lumeris {

namespace {

// Rows count from 0 in the code and from 1 for the user, as in the vertical header, so index 0
// reads "Row 1: ".
std::string RowName(int Row) { return "Row " + std::to_string(Row + 1) + ": "; }

bool IsEmpty(const QString &Cell) { return Cell.trimmed().isEmpty(); }

double RealOf(const QString &Cell, int Row) {
    const auto value = ParseRealCell(Cell);
    if (!value) throw std::runtime_error(RowName(Row) + NotARealMessage(Cell));
    return *value;
}

} // namespace

TWavCalibTable::TWavCalibTable(QObject *Parent) : QAbstractTableModel(Parent), Rows_(1) {}

int TWavCalibTable::rowCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : Rows(); }

int TWavCalibTable::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : 2; }

QVariant TWavCalibTable::data(const QModelIndex &Index, int Role) const {
    // Display and edit roles return the same stored text, so an editor opens with exactly what the
    // cell shows.
    if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole)) return {};
    return Cell(Index.row(), Index.column());
}

bool TWavCalibTable::setData(const QModelIndex &Index, const QVariant &Value, int Role) {
    if (!Index.isValid() || Role != Qt::EditRole) return false;
    // The text is stored without a check of whether it is a number; RealOf and CalLines do that
    // later.
    SetCell(Index.row(), Index.column(), Value.toString());
    return true;
}

Qt::ItemFlags TWavCalibTable::flags(const QModelIndex &Index) const {
    if (!Index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant TWavCalibTable::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole) return {};
    if (Orientation == Qt::Vertical) return Section + 1;
    if (Section == WavelengthColumn) return QStringLiteral("Wavelength(nm)");
    if (Section == PixelColumn) return QStringLiteral("Pixel Value");
    return {};
}

QString TWavCalibTable::Cell(int Row, int Column) const {
    // The cast lets reading share CellRef's range check. Nothing is written through it, and the
    // caller receives a copy of the text.
    return const_cast<TWavCalibTable *>(this)->CellRef(Row, Column);
}

// The reference is good only until rows are added or removed. Writing through it tells no view, so
// SetCell sends the signal itself.
QString &TWavCalibTable::CellRef(int Row, int Column) {
    if (Row < 0 || Row >= Rows() || (Column != WavelengthColumn && Column != PixelColumn))
        throw std::out_of_range("Calibration table: no cell at row " + std::to_string(Row + 1) + ", column " +
                                std::to_string(Column + 1));
    TableRow &r = Rows_[static_cast<std::size_t>(Row)];
    return Column == WavelengthColumn ? r.Wavelength : r.Pixel;
}

void TWavCalibTable::SetCell(int Row, int Column, const QString &Text) {
    CellRef(Row, Column) = Text;
    const QModelIndex at = index(Row, Column);
    emit dataChanged(at, at);
}

void TWavCalibTable::Resize(int Count) {
    // A request for 0 rows still leaves one, which keeps the table from ever being empty.
    Count = std::max(Count, 1);
    if (Count > Rows()) {
        // Qt takes the first and last affected row, both inclusive, and wants them before the data
        // changes. Growing from 3 to 5 rows announces 3 to 4; shrinking from 5 to 3 announces the
        // same range for removal.
        beginInsertRows({}, Rows(), Count - 1);
        Rows_.resize(static_cast<std::size_t>(Count));
        endInsertRows();
    } else if (Count < Rows()) {
        beginRemoveRows({}, Count, Rows() - 1);
        Rows_.resize(static_cast<std::size_t>(Count));
        endRemoveRows();
    }
}

// At must be an existing row, and another row must remain afterwards; DeleteRow and Sort both
// check this before calling.
void TWavCalibTable::RemoveRow(int At) {
    beginRemoveRows({}, At, At);
    Rows_.erase(Rows_.begin() + At);
    endRemoveRows();
}

void TWavCalibTable::AllChanged() { emit dataChanged(index(0, 0), index(Rows() - 1, 1)); }

void TWavCalibTable::LoadWavelengths(std::span<const double> Wavelengths) {
    Resize(static_cast<int>(Wavelengths.size()));
    // Resize leaves one row for an empty list, and that row may still hold old text, so it is
    // blanked here.
    if (Wavelengths.empty()) Rows_.front() = {};
    // Only the wavelength is written; rows that remain from before keep their pixel text.
    for (std::size_t j = 0; j < Wavelengths.size(); ++j) Rows_[j].Wavelength = GeneralText(Wavelengths[j]);
    AllChanged();
}

void TWavCalibTable::InsertRow(int Current) {
    // The new row goes above Current. Clamping turns -1 into an insertion at the top and permits
    // Rows() itself, which appends.
    const int at = std::clamp(Current, 0, Rows());
    beginInsertRows({}, at, at);
    Rows_.insert(Rows_.begin() + at, TableRow{});
    endInsertRows();
}

void TWavCalibTable::DeleteRow(int Current) {
    if (Current < 0 || Current >= Rows()) return;
    // The only row is blanked instead of removed, to keep the one-row minimum.
    if (Rows() == 1) {
        Rows_.front() = {};
        AllChanged();
        return;
    }
    RemoveRow(Current);
}

void TWavCalibTable::ClearPixels() {
    for (TableRow &r : Rows_) r.Pixel.clear();
    AllChanged();
}

void TWavCalibTable::Sort() {
    // Rows without a wavelength are removed first, as they have no sort key. After a removal r
    // stays put, because the next row has moved into its place. The size condition spares the last
    // remaining row even when it is blank.
    for (int r = 0; r < Rows() && Rows() >= 2;) {
        if (!IsEmpty(Rows_[static_cast<std::size_t>(r)].Wavelength)) {
            ++r;
            continue;
        }
        const bool last = r == Rows() - 1;
        RemoveRow(r);
        if (last) break;
    }
    if (Rows() < 3) return;

    // All keys are parsed before a row is moved, so an unreadable wavelength throws with the order
    // unchanged. The row number in that message counts after the blank rows have gone.
    std::vector<std::pair<double, TableRow>> keyed;
    for (int r = 0; r < Rows(); ++r) {
        const TableRow &row = Rows_[static_cast<std::size_t>(r)];
        keyed.emplace_back(RealOf(row.Wavelength, r), row);
    }
    // Comparing numbers matters: as text, "1000" would come before "546.1". The stable sort keeps
    // rows of equal wavelength in their earlier order, and a pixel travels with its wavelength
    // because whole rows are sorted.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t r = 0; r < keyed.size(); ++r) Rows_[r] = keyed[r].second;
    AllChanged();
}

std::vector<TCalLine> TWavCalibTable::CalLines() const {
    std::vector<TCalLine> lines;
    for (int r = 0; r < Rows(); ++r) {
        const TableRow &row = Rows_[static_cast<std::size_t>(r)];
        // An empty cell leaves the line's initial value in place, so blank cells are accepted here
        // while unreadable ones throw. Pixels must be whole numbers for saving, whereas FitPoints
        // also takes fractions.
        TCalLine line;
        if (!IsEmpty(row.Pixel)) {
            const auto pixel = ParseIntegerCell(row.Pixel);
            if (!pixel) throw std::runtime_error(RowName(r) + NotAnIntegerMessage(row.Pixel));
            line.Pixel = *pixel;
        }
        if (!IsEmpty(row.Wavelength)) line.Wavelength = RealOf(row.Wavelength, r);
        lines.push_back(line);
    }
    return lines;
}

void TWavCalibTable::LoadCalLines(std::span<const TCalLine> Lines) {
    // Unlike LoadWavelengths, this replaces both texts of a row, so no earlier pixel survives
    // beside a loaded wavelength.
    Resize(static_cast<int>(Lines.size()));
    for (std::size_t r = 0; r < Lines.size(); ++r)
        Rows_[r] = {GeneralText(Lines[r].Wavelength), QString::number(Lines[r].Pixel)};
    AllChanged();
}

std::vector<TCalibPoint> TWavCalibTable::FitPoints() const {
    std::vector<TCalibPoint> points;
    for (int r = 0; r < Rows(); ++r) {
        const TableRow &row = Rows_[static_cast<std::size_t>(r)];
        if (IsEmpty(row.Pixel)) continue;
        // The point remembers its table row, since skipped rows make its position in the list
        // differ: with row 0 blank, the first point carries Row 1.
        const TCalibPoint point{r, RealOf(row.Pixel, r), RealOf(row.Wavelength, r)};
        // One pixel cannot stand for two wavelengths in the fit of wavelength from pixel, so a
        // repeat is refused with both row numbers. The parsed numbers are compared, not the texts,
        // so spelling does not hide a duplicate.
        for (const TCalibPoint &before : points)
            if (before.Pixel == point.Pixel)
                throw std::runtime_error("Rows " + std::to_string(before.Row + 1) + " and " + std::to_string(r + 1) +
                                         " have the same pixel value " + row.Pixel.trimmed().toStdString() +
                                         ": each calibration line needs a pixel of its own.");
        points.push_back(point);
    }
    return points;
}

} // namespace lumeris
