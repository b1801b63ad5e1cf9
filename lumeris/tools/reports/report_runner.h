// Printing a report as the user does it: the page choosing the bands, then
// the preview with printing and PDF export. The main window's "Print
// Current Chart" and "Print Current CIE View" and the data viewer's print
// buttons all come here.
#pragma once

#include "report_preview.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace lumeris {

class Chart;
class TSpectrometer;

// Shows the band page of Content's kind and, unless it is cancelled,
// prepares the report and shows its preview until the user closes it.
void RunReport(const ReportServices &Services, QWidget *Parent, TReportContent Content, TReportPictures Pictures);

// The charts drawn at their report sizes, and the program's logo.
TReportPictures GraphReportPictures(Chart &Main);
TReportPictures ColourReportPictures(Chart &Chart1931, Chart &Chart1976, Chart &Spectrum);

// The main window's reports of the current measurement, from its main chart,
// or from its CIE charts and the view kind it shows.
void PrintGraphReport(const ReportServices &Services, QWidget *Parent, const TSpectrometer &S,
                      const std::optional<std::vector<std::string>> &Comments, Chart &MainChart);
void PrintColourReport(const ReportServices &Services, QWidget *Parent, const TSpectrometer &S,
                       const std::optional<std::vector<std::string>> &Comments, std::int32_t DisplayKind,
                       Chart &Chart1931, Chart &Chart1976, Chart &Spectrum);

} // namespace lumeris
