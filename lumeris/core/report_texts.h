// What the two printed reports say, made without widgets: the graph report
// (working parameters, a chart, the comments) and the colour report (working
// parameters, chromaticity and spectrum charts, the colour values, the
// comments). The main window makes them from the spectrometer object, the
// data viewer from the file it shows; the report layout (tools/reports)
// adds the pictures and prints them.
#pragma once

#include "colour_results.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumeris {

class TSpectrometer;
struct TSpectrumFileContent;

// A piece of text in one style. Text is shown as it is: nothing in it is
// read as markup.
struct TextRun {
    QString Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    friend bool operator==(const TextRun &, const TextRun &) = default;
};
using RichLine = std::vector<TextRun>;

// Plain text of a line, its runs joined.
QString PlainText(const RichLine &Line);

enum class ReportKind { Graph, Colour };

struct TReportContent {
    ReportKind Kind = ReportKind::Graph;
    QString ModuleNo;               // page header, bold: module "_" serial
    RichLine WorkPara;              // under "Working Parameters:"
    QString DisplayOption;          // colour report: the view, in the page header
    QStringList CIELines;           // colour report: the colour values, bold
    std::vector<RichLine> Comments; // "Notes:" and the comment lines; empty: none
    QDateTime Printed;              // page footer
};

// The page header's fixed title.
inline constexpr const char *ReportTitle = "Korvane Spectrometer";

// Exposure in milliseconds, in the user's number form: 1500 us gives "1.5".
QString ExpTimeText(std::int32_t ExposureUs);
// " DC:OFF; " and " ETC:ON; " joined: two blanks between the parts.
QString CompFlagText(bool AutoDark, bool ETCStatus);
// "ExpTime: <b> 1.5 ms</b> ; Avg Num: <b> 3 </b> ; Comp Flag: <b> ... </b>".
RichLine WorkParaLine(const QString &ExpTime, const QString &AvgNum, const QString &CompFlag);
// The bold, italic, underlined "Notes:" heading and each comment line as
// plain text; nothing without a comment list.
std::vector<RichLine> CommentBlock(const std::optional<std::vector<std::string>> &Comments);

// The view named in the colour report's header, by display kind: "" for
// kinds 0-3, "Dark Subtracted Data", "T/R Data", "Absorbance Data",
// "Absolute Irradiance Data"; any other kind "Absolute Irradiance".
QString DisplayOptionText(std::int32_t DisplayKind);

// The colour report's values for the dark-subtracted (4), %T/R (5) and
// absolute-irradiance (7) kinds; none for the others. UnitIndex names the
// irradiance unit; outside 0..2 it throws std::out_of_range (kind 7 only).
QStringList ColourReportLines(const TColourResults &Values, const TColourRanges &Ranges, std::int32_t DisplayKind,
                              int UnitIndex);

// The main window's reports of the current measurement, for the view kind
// the display shows; the colour report prints Colour's values.
TReportContent GraphReportContent(const TSpectrometer &S, const std::optional<std::vector<std::string>> &Comments);
TReportContent ColourReportContent(const TSpectrometer &S, const TColourResults &Colour,
                                   const std::optional<std::vector<std::string>> &Comments, std::int32_t DisplayKind);

// The data viewer's reports of its file: exposure only among the working
// parameters; the colour report for the viewer's CIE view (0..2).
TReportContent ViewerGraphReportContent(const TSpectrumFileContent &File);
TReportContent ViewerColourReportContent(const TSpectrumFileContent &File, const TColourResults &Values, int CIEView);

} // namespace lumeris
