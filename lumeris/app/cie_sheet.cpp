/*
 * Fills the page's text, spectrum and two diagram markers from one computed result, so they all
 * show the same view. The constructor sets up the charts once and keeps the series numbers that
 * each later update uses to replace the data. The charts are placed by hand: an event filter on
 * their panel recomputes the geometry at each resize.
 */
#include "cie_sheet.h"

#include "cell_numbers.h"
#include "chart.h"
#include "chromaticity_chart.h"
#include "cie_page.h"
#include "ui_CIESheet.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>

namespace lumeris {

TCIESheet::TCIESheet(QWidget *Parent) : QWidget(Parent), Ui_(std::make_unique<Ui::TCIESheet>()) {
    Ui_->setupUi(this);
    // The values on the colours of a tooltip.
    QPalette palette = Ui_->MemoCIEInfo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    Ui_->MemoCIEInfo->setPalette(palette);
    Chart &spectrum = *Ui_->ChartSpectrum;
    SeriesSpectrum_ = spectrum.AddSeries(QStringLiteral("SeriesSpectrum"));
    spectrum.SetTitle(QStringLiteral("Relative Spectrum"));
    spectrum.SetLegendVisible(false);
    spectrum.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Wavelength(nm)"));
    // The grid's wavelengths are one apart and both ends are shown, so the last is the first plus
    // the size minus 1.
    spectrum.SetAxisFixed(ChartAxis::Bottom, kv::ColorGridFirstWavelength,
                          kv::ColorGridFirstWavelength + kv::ColorGridSize - 1);
    Ui_->PanelCIECharts->installEventFilter(this);
    LoadChromaticityCharts();
}

// Defined here because the unique_ptr must see the complete Ui::TCIESheet to delete it, and the
// header only declares that class.
TCIESheet::~TCIESheet() = default;

Chart &TCIESheet::Chart1931() const { return *Ui_->Chart1931; }
Chart &TCIESheet::Chart1976() const { return *Ui_->Chart1976; }
Chart &TCIESheet::ChartSpectrum() const { return *Ui_->ChartSpectrum; }

void TCIESheet::LoadChromaticityCharts() {
    Series1931Coord_ = SetupChromaticityChart(*Ui_->Chart1931, 0, 0.8, 1, QStringLiteral("Series1931Coord"));
    Series1976Coord_ = SetupChromaticityChart(*Ui_->Chart1976, 2, 0.64, 2, QStringLiteral("Series1976Coord"));
    Ui_->Chart1931->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("x"));
    Ui_->Chart1931->SetAxisTitle(ChartAxis::Left, QStringLiteral("y"));
    Ui_->Chart1976->SetAxisTitle(ChartAxis::Bottom, QStringLiteral("u'"));
    Ui_->Chart1976->SetAxisTitle(ChartAxis::Left, QStringLiteral("v'"));
}

void TCIESheet::UpdateCIEPage(const TSpectrometer &S, int DisplayKind) {
    QPlainTextEdit &memo = *Ui_->MemoCIEInfo;
    // Refreshes come many times a second: the lines the user scrolled to stay in sight.
    const int scrolled = memo.verticalScrollBar()->value();
    memo.clear();
    Ui_->ChartSpectrum->ClearSeries(SeriesSpectrum_);
    const TCIEPageContent page = BuildCIEPage(S, DisplayKind, UserDecimalSeparator());
    QStringList lines;
    for (const std::string &line : page.MemoLines) lines << QString::fromStdString(line);
    memo.setPlainText(lines.join(u'\n'));
    // Replacing the text sends the view back to the top. The bar limits the value to its new
    // range, so a shorter text simply shows its end.
    memo.verticalScrollBar()->setValue(scrolled);
    Ui_->ChartSpectrum->SetSeriesData(SeriesSpectrum_, page.SpectrumX, page.SpectrumY);
    // The series is emptied first so that it holds one point, the current one, and leaves no trail
    // of earlier results.
    const auto mark = [](Chart &Target, int Series, std::pair<double, double> At) {
        Target.ClearSeries(Series);
        Target.AppendPoint(Series, At.first, At.second);
    };
    mark(*Ui_->Chart1931, Series1931Coord_, page.Point1931);
    mark(*Ui_->Chart1976, Series1976Coord_, page.Point1976);
}

void TCIESheet::PlaceCIECharts() {
    const QSize area = Ui_->PanelCIECharts->size();
    // The diagrams as large as the width allows, leaving the spectrum at
    // least a third of the height.
    const int side = std::max(0, std::min(area.width() / 2, area.height() * 2 / 3));
    // Centres the pair when the height sets the limit. A panel of 900 by 600 gives side = min(450,
    // 400) = 400, so left is 50 and the spectrum gets the lower 200.
    const int left = (area.width() - 2 * side) / 2;
    Ui_->Chart1931->setGeometry(left, 0, side, side);
    Ui_->Chart1976->setGeometry(left + side, 0, side, side);
    Ui_->ChartSpectrum->setGeometry(0, side, area.width(), area.height() - side);
}

bool TCIESheet::eventFilter(QObject *Watched, QEvent *Event) {
    // Qt sends the resize event after the panel has its new size, so PlaceCIECharts reads the
    // right one. The event is passed on, not consumed.
    if (Watched == Ui_->PanelCIECharts && Event->type() == QEvent::Resize) PlaceCIECharts();
    return QWidget::eventFilter(Watched, Event);
}

} // namespace lumeris
