/*
 * Presents the spectrometer object's arrays to a Qt view as a table, without copying them. Display
 * and copy both read cells through CellText, which has ColumnArray turn a column number into one
 * array, so copied text matches the screen. InitDataGrid is for a changed row count,
 * UpdateDataGrid for new values in an unchanged grid. The arrays are read through a plain pointer
 * at each call, so the spectrometer must outlive the model.
 */
#include "data_table_model.h"

#include "cell_numbers.h"
#include "number_forms.h"
#include "spectrometer.h"

#include <map>
#include <set>

namespace lumeris {
namespace {

// The array shown in Column (2..21).
const kv::T1DRealArray *ColumnArray(const TSpectrometer &S, int Column) {
    // These three belong to no series and must be taken first: column 14 in the arithmetic below
    // would give series -2, which as an index lies far outside Series.
    if (Column == 1) return &S.Wavelengths;
    if (Column == 14) return &S.Dark;
    if (Column == 15) return &S.Ref;
    if (Column < 2 || Column > 21) return nullptr;
    // Columns 2..13 and 16..21 come in threes, one per series.
    const int group = Column < 14 ? (Column - 2) / 3 : 4 + (Column - 16) / 3;
    // Column 9 gives group 7 / 3 = 2 and series 7 % 3 = 1, the second series' DarkSub; column 20
    // gives group 4 + 4 / 3 = 5 and series 1, its AbsIrrad.
    const auto series = static_cast<std::size_t>(Column < 14 ? (Column - 2) % 3 : (Column - 16) % 3);
    const kv::TDisplayData &d = S.Series[series];
    const kv::T1DRealArray *arrays[] = {&d.Raw, &d.Calib, &d.DarkSub, &d.TvR, &d.Absorb, &d.AbsIrrad};
    return arrays[group];
}

} // namespace

TDataTableModel::TDataTableModel(const TSpectrometer *Spectrometer, QObject *Parent)
    : QAbstractTableModel(Parent), S_(Spectrometer) {}

int TDataTableModel::rowCount(const QModelIndex &Parent) const {
    if (Parent.isValid()) return 0;
    return S_ && S_->PixelCount > 0 ? S_->PixelCount : 1;
}

int TDataTableModel::columnCount(const QModelIndex &Parent) const {
    return Parent.isValid() ? 0 : static_cast<int>(DataTableHeaders.size());
}

QString TDataTableModel::CellText(int Row, int Column) const {
    if (!S_ || Row < 0 || Row >= S_->PixelCount) return {};
    if (Column == 0) return QString::number(Row);
    const kv::T1DRealArray *a = ColumnArray(*S_, Column);
    // An array may hold fewer values than there are pixels; its missing cells stay blank.
    if (!a || static_cast<std::size_t>(Row) >= a->size()) return {};
    return QString::fromStdString(
        WithDecimalSeparator(FormatTableValue((*a)[static_cast<std::size_t>(Row)]), UserDecimalSeparator()));
}

QVariant TDataTableModel::data(const QModelIndex &Index, int Role) const {
    if (!Index.isValid()) return {};
    if (Role == Qt::DisplayRole) return CellText(Index.row(), Index.column());
    if (Role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TDataTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole) return {};
    if (Orientation == Qt::Horizontal) {
        if (Section < 0 || Section >= columnCount()) return {};
        const std::string_view h = DataTableHeaders[static_cast<std::size_t>(Section)];
        return QString::fromLatin1(h.data(), static_cast<qsizetype>(h.size()));
    }
    return {};
}

void TDataTableModel::InitDataGrid() {
    beginResetModel();
    endResetModel();
}

void TDataTableModel::UpdateDataGrid(int Scope, int SeriesIndex) {
    if (!S_) return;
    const auto changed = [this](int First, int Last) {
        emit dataChanged(index(0, First), index(rowCount() - 1, Last), {Qt::DisplayRole});
    };
    switch (Scope) {
    case 0: changed(2, 21); break;
    case 1:
        if (SeriesIndex < 0 || SeriesIndex > 2) return;
        // The first column of each group of three: SeriesIndex 1 refreshes 3, 6, 9, 12, 17 and 20.
        for (int first : {2, 5, 8, 11, 16, 19}) changed(first + SeriesIndex, first + SeriesIndex);
        break;
    case 2: changed(15, 15); break;
    case 3: changed(14, 14); break;
    default: break;
    }
}

QString TDataTableModel::CopyText(const QModelIndexList &Selection) const {
    // A selection comes in no particular order; the map and sets sort it by row and column.
    std::map<int, std::set<int>> rows;
    for (const QModelIndex &i : Selection) rows[i.row()].insert(i.column());
    QStringList lines;
    for (const auto &[row, columns] : rows) {
        QString line = CellText(row, 0);
        for (int c : columns) line += u'\t' + CellText(row, c);
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace lumeris
