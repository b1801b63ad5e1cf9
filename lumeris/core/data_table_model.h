// The display's data table: every pixel with the twenty data columns of
// the three overlay series, as a model over the spectrometer object's
// arrays. Cells are formatted when a view asks for them, so a table of
// thousands of pixels costs only the rows on screen; a refresh tells the
// view which columns changed.
#pragma once

#include <QAbstractTableModel>
#include <QModelIndexList>

#include <array>
#include <string_view>

namespace lumeris {

class TSpectrometer;

// The table's columns (Dark before Ref, unlike the data file).
inline constexpr std::array<std::string_view, 22> DataTableHeaders{
    "Pixel",        "Wavelength",   "CCD Data_1",  "CCD Data_2", "CCD Data_3", "Calib Data_1",
    "Calib Data_2", "Calib Data_3", "Dark Sub_1",  "Dark Sub_2", "Dark Sub_3", "%T/R_1",
    "%T/R_2",       "%T/R_3",       "Dark Data",   "Ref Data",   "Absorb_1",   "Absorb_2",
    "Absorb_3",     "Abs Irrad_1",  "Abs Irrad_2", "Abs Irrad_3"};

class TDataTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Spectrometer may be null (no device): one empty row.
    explicit TDataTableModel(const TSpectrometer *Spectrometer, QObject *Parent = nullptr);

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

    // The pixel count or the wavelengths changed: every row anew.
    void InitDataGrid();
    // Scope 0: every data column; 1: the six columns of overlay series
    // SeriesIndex; 2: the reference column; 3: the dark column; any other
    // scope nothing.
    void UpdateDataGrid(int Scope, int SeriesIndex);

    // A cell as the table shows it: the pixel number, or the value in six
    // significant digits with the user's decimal separator.
    QString CellText(int Row, int Column) const;

    // The copy of a rectangular selection: per row, top to bottom, the
    // pixel number, then a TAB and each selected cell from left to right;
    // rows joined by CR LF, none after the last.
    QString CopyText(const QModelIndexList &Selection) const;

  private:
    const TSpectrometer *S_;
};

} // namespace lumeris
