/*
 * Composes the texts of graph and colour reports, from either the spectrometer object or the
 * content of a spectrum file. Each of the four public builders starts with Common, which fills in
 * what all reports share; the colour builders then add the display option, the CIE lines and an
 * offset note where one applies. The display kind decides which of the colour results are written
 * and under which labels, so one builder must use the same kind throughout.
 */
#include "report_texts.h"

#include "app_records.h"
#include "number_texts.h"
#include "spectrometer.h"
#include "spectrum_file_reader.h"
#include "viewer_colour.h"

#include "kv_datatypes.h"

#include <QRegularExpression>

#include <cmath>

namespace lumeris {

namespace {

QString ModuleText(const std::string &ModuleNo, const std::string &SerialNo) {
    // The underscore is there even if a part is empty: "A1" without a serial number gives "A1_".
    return QString::fromStdString(ModuleNo + "_" + SerialNo);
}

QString Pair(double A, double B) { return "( " + ColourText(A) + " , " + ColourText(B) + " )"; }

void AddCoordinates(QStringList &Lines, double X, double Y, double U, double V, const char *UVLabel) {
    // Appends two lines. The second label comes from the caller because its punctuation differs
    // between the display kinds.
    Lines << "CIE 1931 Colorimetery Coordinates(x , y): " + Pair(X, Y) << QString(UVLabel) + Pair(U, V);
}

// The five rows of the colour rendering grid: row k holds R(k), R(k+5) and
// R(k+10), with Ra in place of R0.
void AddRenderingGrid(QStringList &Lines, const TColourResults &V) {
    // Ri counts from zero, so R1 is Ri[0] and R14 is Ri[13]; n = 0 stands for Ra, which is a
    // separate field.
    const auto index = [&](std::size_t n) { return n == 0 ? V.Ra : V.Ri[n - 1]; };
    for (std::size_t k = 0; k < 5; ++k) {
        QStringList cells;
        // Row 0 takes n = 0, 5, 10 and row 4 takes 4, 9, 14, so the grid reads Ri up to index 13.
        for (std::size_t n = k; n <= k + 10; n += 5) {
            const QString label = n == 0 ? QStringLiteral("CRIa") : "CRI" + QString::number(n);
            const double value = index(n);
            // NaN marks an index without a value and is written as the not-available text instead
            // of a number.
            cells << label + " : " + (std::isnan(value) ? QString(NotAvailableText) : PatternText(value, "0.0"));
        }
        Lines << cells.join(QStringLiteral("\t     "));
    }
}

TReportContent Common(ReportKind Kind, const std::string &ModuleNo, const std::string &SerialNo, RichLine WorkPara,
                      const std::optional<std::vector<std::string>> &Comments) {
    TReportContent c;
    c.Kind = Kind;
    c.ModuleNo = ModuleText(ModuleNo, SerialNo);
    c.WorkPara = std::move(WorkPara);
    c.Comments = CommentBlock(Comments);
    // The time at which the content is put together, which may be earlier than the actual
    // printing.
    c.Printed = QDateTime::currentDateTime();
    return c;
}

RichLine SpectrometerWorkPara(const TSpectrometer &S) {
    // The compensation flags are those of the frame in series 0, while exposure and average count
    // are read from the spectrometer object itself.
    const TFrameState frame = S.StateOfSeries(0);
    return WorkParaLine(ExpTimeText(S.Exposure), QString::number(S.AverageCount),
                        CompFlagText(frame.AutoDark, frame.ETCStatus));
}

// The note on the irradiance's offset, beside the irradiance and
// illuminance it concerns.
void AddOffsetNote(QStringList &CIELines, std::int32_t DisplayKind, const std::optional<std::string> &Note) {
    // The note concerns absolute irradiance only, and an absent note adds no line.
    if (DisplayKind != dkAbsIrradiance || !Note) return;
    const qsizetype illuminance = CIELines.indexOf(QRegularExpression("^Illuminance : "));
    CIELines.insert(illuminance + 1, QString::fromStdString(*Note));
}

// The viewer's file records no averaging or compensation for its reports.
RichLine ViewerWorkPara(const TSpectrumFileContent &F) {
    // The two empty texts leave the Avg Num and Comp Flag labels in the line, with only blanks
    // after them.
    return WorkParaLine(ExpTimeText(F.Exposure), QString(), QString());
}

} // namespace

QString PlainText(const RichLine &Line) {
    // Joins the runs in order and drops their formatting flags.
    QString out;
    for (const TextRun &r : Line) out += r.Text;
    return out;
}

// Microseconds to milliseconds: 1500 gives 1.5. Dividing by 1000 as an integer would cut that to
// 1.
QString ExpTimeText(std::int32_t ExposureUs) { return GeneralText(ExposureUs / 1000.0); }

QString CompFlagText(bool AutoDark, bool ETCStatus) {
    // The QString around the first text is needed because two plain C strings cannot be joined
    // with +. Dark on and ETC off give " DC:ON;  ETC:OFF; ".
    return QString(AutoDark ? " DC:ON; " : " DC:OFF; ") + (ETCStatus ? " ETC:ON; " : " ETC:OFF; ");
}

RichLine WorkParaLine(const QString &ExpTime, const QString &AvgNum, const QString &CompFlag) {
    // Labels and values alternate, and only the values carry the formatting flag. The blanks
    // inside the runs are what separates them, since PlainText joins runs with nothing between.
    return {{"ExpTime: "},      {" " + ExpTime + " ms", true}, {" ; Avg Num: "}, {" " + AvgNum + " ", true},
            {" ; Comp Flag: "}, {" " + CompFlag + " ", true}};
}

std::vector<RichLine> CommentBlock(const std::optional<std::vector<std::string>> &Comments) {
    std::vector<RichLine> lines;
    // No comments at all gives no block, whereas a list that is present but empty still gets its
    // "Notes:" heading.
    if (!Comments) return lines;
    lines.push_back({{"Notes:" + QString(19, u' '), true, true, true}});
    for (const std::string &line : *Comments) lines.push_back({{QString::fromStdString(line)}});
    return lines;
}

QString DisplayOptionText(std::int32_t DisplayKind) {
    // The four plain kinds have no option text. A kind not listed gets the default, which differs
    // from the dkAbsIrradiance text by lacking "Data".
    switch (DisplayKind) {
    case dkRaw:
    case dkCalibrated:
    case dkDark:
    case dkReference: return QString();
    case dkDarkSubtracted: return QStringLiteral("Dark Subtracted Data");
    case dkTvR: return QStringLiteral("T/R Data");
    case dkAbsorbance: return QStringLiteral("Absorbance Data");
    case dkAbsIrradiance: return QStringLiteral("Absolute Irradiance Data");
    default: return QStringLiteral("Absolute Irradiance");
    }
}

QStringList ColourReportLines(const TColourResults &V, const TColourRanges &R, std::int32_t DisplayKind,
                              int UnitIndex) {
    const auto g = [](double x) { return ColourText(x); };
    QStringList lines;
    // Only these three kinds have colour results to report; for the others the list stays empty.
    switch (DisplayKind) {
    case dkDarkSubtracted:
        AddCoordinates(lines, V.DarkSubX, V.DarkSubY, V.DarkSubU, V.DarkSubV,
                       "CIE 1976 Colorimetery Coordinates(u' , v'): ");
        break;
    case dkTvR:
        lines << "T/R: Wavelength Range( " + g(R.TvRStart) + " , " + g(R.TvREnd) + ")";
        AddCoordinates(lines, V.TvRX, V.TvRY, V.TvRU, V.TvRV, "CIE 1976 Colorimetery Coordinates(u' , v'): ");
        lines << QString()
              << "CIE 1976 UCS Color Coordinates(L*,a*,b*) : ( " + g(V.TvRL) + " , " + g(V.TvRA) + " , " + g(V.TvRB) +
                     " )"
              << QString() << "CIE 1931 Coordinates of Standard Lightsource(x,y) : " + Pair(V.SourceX, V.SourceY);
        break;
    case dkAbsIrradiance: {
        // UnitIndex matters in this case alone: it names the unit written after the irradiance.
        const QString unit = QString::fromUtf8(kv::IntegratedIrradianceUnitName(UnitIndex));
        AddCoordinates(lines, V.AbsIrradX, V.AbsIrradY, V.AbsIrradU, V.AbsIrradV,
                       "CIE 1976 Colorimetery Coordinates(u', v'): ");
        lines << QString() << "CCT :" + g(V.CCT) << QString() << "Color Rendering Index:";
        AddRenderingGrid(lines, V);
        // The sign of Purity selects the label and is then dropped: 0.25 is written after "DW: "
        // and -0.25 after "CW: ", both with an EP of 0.25. Zero counts as DW.
        lines << QString()
              << "Dominant Wavelenglength and Excitation Purity: " + QString(V.Purity >= 0 ? "DW: " : "CW: ") +
                     WithUnit(g(V.DominantWavelength), "nm") + ", " + "EP: " + g(std::abs(V.Purity))
              << QString() << "Absolute Parameters: Wavelength Range(" + g(R.AbsStart) + " , " + g(R.AbsEnd) + ")"
              << "Absolute Irradiance : " + WithUnit(g(V.Irradiance), "(" + unit + ")")
              << "Illuminance : " + WithUnit(g(V.Illuminance), "(lx)") << QString()
              << "Mono-Spectral Quantities: Wavelength Range (" + g(R.QuasiStart) + "," + g(R.QuasiEnd) + ")"
              << "Peak : " + WithUnit(g(V.PeakWavelength), " nm") + " ;" + "FWHM : " + WithUnit(g(V.FWHM), " nm") +
                     ";" + "Center Wavelength : " + WithUnit(g(V.CenterWavelength), " nm") + " ;" +
                     "Centroid Wavelength : " + WithUnit(g(V.CentroidWavelength), " nm") + ";";
        break;
    }
    default: break;
    }
    return lines;
}

TReportContent GraphReportContent(const TSpectrometer &S, const std::optional<std::vector<std::string>> &Comments) {
    // DisplayOption and CIELines are not filled in for a graph report.
    return Common(ReportKind::Graph, S.ModuleNo, S.SerialNo, SpectrometerWorkPara(S), Comments);
}

TReportContent ColourReportContent(const TSpectrometer &S, const TColourResults &Colour,
                                   const std::optional<std::vector<std::string>> &Comments, std::int32_t DisplayKind) {
    TReportContent c = Common(ReportKind::Colour, S.ModuleNo, S.SerialNo, SpectrometerWorkPara(S), Comments);
    c.DisplayOption = DisplayOptionText(DisplayKind);
    c.CIELines = ColourReportLines(Colour, ColourRangesOf(S), DisplayKind, S.AICCalPara.UnitIndex);
    // Runs after ColourReportLines because the note is inserted into the finished list.
    AddOffsetNote(c.CIELines, DisplayKind, IrradianceOffsetNote(S));
    return c;
}

TReportContent ViewerGraphReportContent(const TSpectrumFileContent &File) {
    return Common(ReportKind::Graph, File.ModuleNo, File.SerialNo, ViewerWorkPara(File), File.Comments);
}

TReportContent ViewerColourReportContent(const TSpectrumFileContent &File, const TColourResults &Values, int CIEView) {
    TReportContent c = Common(ReportKind::Colour, File.ModuleNo, File.SerialNo, ViewerWorkPara(File), File.Comments);
    // The viewer chooses by view number, which is mapped to a display kind first; from there on
    // the texts are made as for the spectrometer.
    const std::int32_t kind = DisplayKindOfCIEView(CIEView);
    c.DisplayOption = DisplayOptionText(kind);
    // Ranges and irradiance unit come from the file, so the report does not depend on a connected
    // device.
    c.CIELines = ColourReportLines(Values, ColourRangesOf(File), kind, File.IrradianceUnit);
    AddOffsetNote(c.CIELines, kind, FileOffsetNote(File));
    return c;
}

} // namespace lumeris
