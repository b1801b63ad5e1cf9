// The display's table page: every pixel with all data columns of the
// spectrometer object, the pixel column fixed at the left, and "Copy" (its
// pop-up menu and Ctrl+C) putting the selection on the clipboard as
// tab-separated text.
#pragma once

#include <QWidget>

#include <cstdint>

namespace lumeris {

class TDataTableModel;
class TFixedColumnTableView;
class TSpectrometer;

class TDataTableSheet final : public QWidget {
    Q_OBJECT

  public:
    // Spectrometer may be null (no device); it outlives the page.
    explicit TDataTableSheet(const TSpectrometer *Spectrometer, QWidget *Parent = nullptr);

    // The pixel count or the wavelengths changed: every row anew.
    void InitDataGrid();
    // Scope 0: every data column; 1: the columns of overlay series
    // SeriesIndex; 2: the reference column; 3: the dark column.
    void UpdateDataGrid(std::uint8_t Scope, int SeriesIndex);
    void GridDataCopytoClipbrdClick();

    TFixedColumnTableView &Grid() const { return *Grid_; }

  private:
    TFixedColumnTableView *Grid_; // child widget
    // The model reads the spectrometer object, which the main window makes
    // before the display and frees after it. Cells are formatted only as the
    // view paints them, so thousands of rows cost no more than a screenful.
    TDataTableModel *Model_; // child object
};

} // namespace lumeris
