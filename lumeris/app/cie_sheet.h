// The display's CIE page: the colour values of the current view as text,
// its relative spectrum, and its markers on the CIE 1931 and 1976
// chromaticity diagrams, which sit side by side above the spectrum.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class TCIESheet;
}

namespace lumeris {

class Chart;
class TSpectrometer;

class TCIESheet final : public QWidget {
    Q_OBJECT

  public:
    explicit TCIESheet(QWidget *Parent = nullptr);
    ~TCIESheet() override;

    // The colour results of view DisplayKind of S.
    void UpdateCIEPage(const TSpectrometer &S, int DisplayKind);

    // For the colour report.
    Chart &Chart1931() const;
    Chart &Chart1976() const;
    Chart &ChartSpectrum() const;

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

  private:
    // The diagrams under the charts; once, at creation.
    void LoadChromaticityCharts();
    // Two square diagrams side by side above the spectrum.
    void PlaceCIECharts();

    std::unique_ptr<Ui::TCIESheet> Ui_;
    int Series1931Coord_ = 0;
    int Series1976Coord_ = 0;
    int SeriesSpectrum_ = 0;
};

} // namespace lumeris
