// The calibration table of the wavelength-calibration tab: one row per
// calibration line, its wavelength in nm (column 0, "Wavelength(nm)") and the
// pixel where it appears (column 1, "Pixel Value"). Cells hold the text the
// user sees and types, with the user's decimal separator, and may be empty;
// the table always has at least one row. Rows are numbered from 0 here and
// from 1 in every message, as the grid shows them.
#pragma once

#include "cal_table_file.h"

#include <QAbstractTableModel>
#include <QString>

#include <span>
#include <vector>

namespace lumeris {

// One row that takes part in the fit.
struct TCalibPoint {
    int Row = 0;
    double Pixel = 0;
    double Wavelength = 0;
};

class TWavCalibTable final : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int WavelengthColumn = 0;
    static constexpr int PixelColumn = 1;

    explicit TWavCalibTable(QObject *Parent = nullptr);

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

    int Rows() const { return static_cast<int>(Rows_.size()); }
    QString Cell(int Row, int Column) const;
    void SetCell(int Row, int Column, const QString &Text);

    // A wavelength set chosen: Wavelengths.size() rows, column 0 of row j
    // the j-th wavelength, the pixels staying where they are; no wavelengths
    // leave one empty row, so nothing of an earlier set stays.
    void LoadWavelengths(std::span<const double> Wavelengths);
    // An empty row at Current; the rows from there on move down. Current
    // past the end appends.
    void InsertRow(int Current);
    // Removes row Current, or empties it when it is the only one; a row
    // that does not exist changes nothing.
    void DeleteRow(int Current);
    // Empties every pixel cell; the wavelengths stay.
    void ClearPixels();
    // Drops rows without a wavelength (keeping at least one row) and, with
    // three rows or more, orders the rows by ascending wavelength, each row
    // whole; equal wavelengths keep their order. A wavelength that is not a
    // number stops it (std::runtime_error naming the row), the empty rows
    // already gone.
    void Sort();

    // The rows as file lines, an empty cell as 0. A cell that is not a
    // number (a pixel must be a whole number) throws std::runtime_error
    // naming the row.
    std::vector<TCalLine> CalLines() const;
    // The table becomes the lines: one row each, in order.
    void LoadCalLines(std::span<const TCalLine> Lines);

    // The rows with a pixel, in table order. Throws std::runtime_error naming
    // the row for a cell that is not a number and the two rows for a pixel
    // given twice.
    std::vector<TCalibPoint> FitPoints() const;

  private:
    struct TableRow {
        QString Wavelength;
        QString Pixel;
    };
    QString &CellRef(int Row, int Column);
    // Changes the number of rows at the end, announcing it to the views.
    void Resize(int Count);
    void RemoveRow(int At);
    void AllChanged();

    std::vector<TableRow> Rows_;
};

} // namespace lumeris
