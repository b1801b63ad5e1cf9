/*
 * Turns the spectrometer's state and a chart's curves into delimited text, and holds the helpers a
 * save dialog needs for filters and file names. For a spectrum, the colour values are recomputed
 * from the series-0 arrays, a possible irradiance note joins the user's comments, and the whole
 * text is built in memory before it is written. One fixed list of arrays drives both the length
 * check and the columns of each row, so the check has to come before the rows.
 */
#include "spectrum_file.h"

#include "number_forms.h"
#include "spectrometer.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace lumeris {
namespace {

// Appends the lines of one file; d is the descriptor's delimiter.
class LineWriter {
  public:
    // Holds a reference, so the string must outlive the writer. BuildSpectrumFile also appends to
    // the same string directly between calls, and the text stays in order because nothing is
    // buffered here.
    explicit LineWriter(std::string &Out) : Out_(Out) {}

    void Line(std::string_view Text) {
        Out_ += Text;
        Out_ += kv::CrLf;
    }
    void Integer(long long Value) { Line(std::to_string(Value)); }
    void Real(double Value) { Line(kv::FormatScientific23(Value)); }

  private:
    std::string &Out_;
};

// Longer arrays pass, since only their first Count values are written. A negative Count throws as
// well.
const kv::T1DRealArray &Checked(const kv::T1DRealArray &A, std::int32_t Count) {
    if (Count < 0 || A.size() < static_cast<std::size_t>(Count)) {
        throw std::out_of_range("Spectrum array holds " + std::to_string(A.size()) +
                                " values, fewer than the pixel count " + std::to_string(Count));
    }
    return A;
}

// Three codes have fixed texts; any other code is printed as a number of kelvins, so 5000 gives
// "5000K".
std::string LightSourceText(std::int32_t Code) {
    switch (Code) {
    case 0: return "Equal Energy";
    case 1: return "2856K";
    case 4: return "6500K";
    default: return std::to_string(Code) + "K";
    }
}

// The colour block of the CSV and text forms: "label" d "value" lines.
void WriteLabelledColour(LineWriter &W, const TSpectrometer &S, const TColourResults &C, char d) {
    const auto labelled = [&](std::string_view Label, std::string_view Value) {
        std::string line(Label);
        line += d;
        line += Value;
        W.Line(line);
    };
    const auto general = [&](std::string_view Label, double Value) { labelled(Label, kv::FormatGeneral15(Value)); };
    labelled("CIEStandardObserver", std::to_string(S.StandardObserver));
    general("DrkSub 1931x", C.DarkSubX);
    general("drkSub  1931y", C.DarkSubY);
    general("drkSub 1976u'", C.DarkSubU);
    general("drkSub  1976v'", C.DarkSubV);
    labelled(" CCT of StandardLight Source", LightSourceText(S.TvRLightSource));
    general("TvR 1931x", C.TvRX);
    general("TvR 1931y", C.TvRY);
    general("TvR 1976u'", C.TvRU);
    general("TvR 1976v'", C.TvRV);
    general("TvR 1976L*", C.TvRL);
    general("TvR 1976a*", C.TvRA);
    general("TvR 1976b*", C.TvRB);
    general("Std Src 1931x", C.SourceX);
    general("Std Src 1931y", C.SourceY);
    general("TvRStartWav", S.TvRRangeStart);
    general("TvREndWav", S.TvRRangeEnd);
    general("AbsInten 1931x", C.AbsIrradX);
    general("AbsInten 1931y", C.AbsIrradY);
    general("AbsInten 1976u'", C.AbsIrradU);
    general("AbsInten 1976v'", C.AbsIrradV);
    general("CCT", C.CCT);
    general("CRIa", C.Ra);
    // The labels count from 1 while the array counts from 0: C.Ri[0] is written as "CRIs 1".
    for (std::size_t n = 0; n < C.Ri.size(); ++n) {
        general("CRIs " + std::to_string(n + 1), C.Ri[n]);
    }
    labelled("Irradiance", FormatIrradianceValue(C.Irradiance) + "(" +
                               std::string(kv::IntegratedIrradianceUnitName(S.AICCalPara.UnitIndex)) + ")");
    labelled("Illuminance", FormatIrradianceValue(C.Illuminance) + "(lx)");
    general("Purity", C.Purity);
    general("DominantWav", C.DominantWavelength);
    general("AbsStartWav", S.AbsRangeStart);
    general("AbsEndWav", S.AbsRangeEnd);
    general("MonoStartWav", S.QuasiRangeStart);
    general("MonoEndWav", S.QuasiRangeEnd);
    general("PeakWav", C.PeakWavelength);
    general("FWHMWav", C.FWHM);
    general("CenterWav", C.CenterWavelength);
    general("CentroidWav", C.CentroidWavelength);
}

// Without a valid wavelength calibration the block is a single "Blank" line. Otherwise the
// extension picks the form: kvd stores just the settings, unlabelled and therefore known by their
// order, and leaves C unused, while csv and txt store labelled settings and results. Another
// extension gets the heading alone.
void WriteColourBlock(LineWriter &W, const TSpectrometer &S, const TColourResults &C,
                      const kv::tKV_FT_Descriptor &Desc) {
    if (!S.WavCalPara.Valid) {
        W.Line("CIE Parameters Blank");
        return;
    }
    W.Line("CIE Parameters");
    if (Desc.Ext == "kvd") {
        W.Integer(S.StandardObserver);
        W.Integer(S.TvRLightSource);
        for (double v :
             {S.TvRRangeStart, S.TvRRangeEnd, S.AbsRangeStart, S.AbsRangeEnd, S.QuasiRangeStart, S.QuasiRangeEnd}) {
            W.Real(v);
        }
    } else if (Desc.Ext == "csv" || Desc.Ext == "txt") {
        WriteLabelledColour(W, S, C, Desc.Delimiter);
    }
}

} // namespace

// The order here is the column order of the file, and the headings come from the separate list
// SpectrumFileColumns, so a change in one needs the same change in the other. Ref and Dark stand
// between the TvR and Absorb groups. The pointers refer into S and are usable only while S lives.
std::array<const kv::T1DRealArray *, 21> SpectrumFileArrays(const TSpectrometer &S) {
    const auto &s0 = S.Series[0], &s1 = S.Series[1], &s2 = S.Series[2];
    return {&S.Wavelengths, &s0.Raw,     &s1.Raw,     &s2.Raw,    &s0.Calib,    &s1.Calib,    &s2.Calib,
            &s0.DarkSub,    &s1.DarkSub, &s2.DarkSub, &s0.TvR,    &s1.TvR,      &s2.TvR,      &S.Ref,
            &S.Dark,        &s0.Absorb,  &s1.Absorb,  &s2.Absorb, &s0.AbsIrrad, &s1.AbsIrrad, &s2.AbsIrrad};
}

std::string BuildSpectrumFile(const TSpectrometer &S, const TColourResults &Colour,
                              const std::optional<std::vector<std::string>> &Comments,
                              const kv::tKV_FT_Descriptor &Desc, const kv::CivilDateTime &Time) {
    const char d = Desc.Delimiter;
    const std::int32_t n = S.PixelCount;
    const auto arrays = SpectrumFileArrays(S);
    // The row loop below indexes without a check of its own, so every array has to prove its
    // length here. A short one throws before any text is made.
    for (const auto *a : arrays) {
        Checked(*a, n);
    }

    // Reserving up front spares repeated reallocation: 2048 pixels need 2048 * 22 * 24 + 4096 =
    // 1085440 bytes.
    std::string out;
    // 22 fields of 23 characters and their delimiters per row.
    out.reserve(static_cast<std::size_t>(n > 0 ? n : 0) * 22 * 24 + 4096);
    LineWriter W(out);

    std::string first(kv::SpectrumFileTag);
    for (std::int32_t v : {kv::DataFileVersion.Major, kv::DataFileVersion.Minor, kv::DataFileVersion.Build}) {
        first += d;
        first += std::to_string(v);
    }
    W.Line(first);
    W.Line(kv::DateTimeToText(Time));
    W.Line(S.ModuleNo);
    W.Line(S.SerialNo);
    W.Integer(S.MinExposureTime);
    W.Integer(S.WorkMode);
    W.Integer(n);
    W.Integer(S.Exposure);
    for (double a : S.WavCalPara.A) W.Real(a);
    for (double b : S.WavCalPara.B) W.Real(b);
    // -1 marks that there is no valid irradiance calibration and so no unit to name.
    W.Integer(S.AICCalPara.Valid ? S.AICCalPara.UnitIndex : -1);
    W.Integer(S.AverageCount);
    // The flags of the frame the colour values and the note describe.
    const TFrameState frame = S.StateOfSeries(0);
    // Taken from the frame's state, so switching AutoDark or ETC after the grab does not change
    // what is written for a held frame.
    W.Integer(frame.AutoDark ? 1 : 0);
    W.Integer(frame.ETCStatus ? 1 : 0);

    // Each heading is followed by a delimiter, the last one too, whereas the data rows below put
    // the delimiter before each value and end without one.
    for (std::string_view name : SpectrumFileColumns) {
        out += name;
        out += d;
    }
    out += kv::CrLf;
    for (std::int32_t i = 0; i < n; ++i) {
        out += std::to_string(i);
        for (const auto *a : arrays) {
            out += d;
            out += kv::FormatScientific23((*a)[static_cast<std::size_t>(i)]);
        }
        out += kv::CrLf;
    }

    WriteColourBlock(W, S, Colour, Desc);

    // An empty list is not the same as no list: it still writes the "User Comments" heading, with
    // nothing under it.
    if (Comments) {
        W.Line("User Comments");
        for (const std::string &line : *Comments) W.Line(line);
    } else {
        W.Line("Comments Blank");
    }
    return out;
}

// The note goes after the user's own lines, in a copy, so the caller's comments stay as they were.
// With no comments but a note, the result is a list holding just the note, and the file then shows
// "User Comments" instead of "Comments Blank".
std::optional<std::vector<std::string>> SavedComments(const TSpectrometer &S,
                                                      const std::optional<std::vector<std::string>> &Comments) {
    std::optional<std::string> note = IrradianceOffsetNote(S);
    if (!note) return Comments;
    std::vector<std::string> lines = Comments.value_or(std::vector<std::string>{});
    lines.push_back(std::move(*note));
    return lines;
}

// The text is complete before the write begins, so an array that is too short throws while an
// existing file of that name is still untouched.
void SaveSpectrumFile(const std::filesystem::path &FileName, const kv::tKV_FT_Descriptor &Desc, const TSpectrometer &S,
                      const std::optional<std::vector<std::string>> &Comments) {
    kv::WriteFileAtomically(
        FileName, BuildSpectrumFile(S, S.ColourOfSeries0(), SavedComments(S, Comments), Desc, kv::LocalNow()));
}

// Any index other than 2 or 3, zero included, falls back to the spectrum data format.
const kv::tKV_FT_Descriptor &SaveAsDescriptor(int FilterIndex) {
    switch (FilterIndex) {
    case 2: return kv::CsvFileDesc;
    case 3: return kv::TxtFileDesc;
    default: return kv::SpectrumDataFileDesc;
    }
}

// For csv, "scan" becomes "scan.csv" and "scan.CSV" stays. "scan.txt" becomes "scan.csv" only with
// ReplaceOtherExt. Whatever follows the last dot counts as the extension, so with that flag
// "run.5" becomes "run.csv".
std::filesystem::path FileNameForSave(const std::filesystem::path &Chosen, const kv::tKV_FT_Descriptor &Desc,
                                      bool ReplaceOtherExt) {
    const std::string wanted = "." + std::string(Desc.Ext);
    const std::string ext = Chosen.extension().string();
    std::filesystem::path out = Chosen;
    if (ext.empty()) {
        out += wanted;
    } else if (ReplaceOtherExt && !kv::EqualsNoCase(ext, wanted)) {
        out.replace_extension(wanted);
    }
    return out;
}

std::vector<std::string> DialogFilters(std::string_view PipeFilter) {
    const std::vector<std::string> parts = kv::SplitString(PipeFilter, "|");
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string &p : kv::SplitString(parts[i + 1], ";")) {
            std::string lower = p, upper = p;
            // The cast to unsigned char is required, because std::tolower and std::toupper are
            // undefined for negative values other than EOF.
            for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            patterns += (patterns.empty() ? "" : " ") + lower;
            if (upper != lower) patterns += " " + upper;
        }
        out.push_back(parts[i] + " (" + patterns + ")");
    }
    return out;
}

// All curves share the X column of the first series and are matched by position, not by X value,
// so they need the same axis. DecimalSeparator must differ from Delimiter, or the fields of a row
// cannot be told apart.
std::string BuildChartExport(const std::vector<ChartExportSeries> &Series, const std::vector<std::string> &TitleLines,
                             char Delimiter, char DecimalSeparator, const kv::CivilDateTime &Time) {
    std::string out;
    LineWriter W(out);
    W.Line(kv::DateTimeToText(Time));
    for (const std::string &line : TitleLines) W.Line(line);
    W.Line("");
    std::string header = "XData";
    header += Delimiter;
    for (const ChartExportSeries &s : Series) {
        header += "Series_" + std::to_string(s.Index);
        header += Delimiter;
    }
    W.Line(header);
    // Has to precede the calls to front(), which are undefined on an empty vector; the export then
    // ends with its header.
    if (Series.empty()) return out;
    const auto number = [&](double v) { return WithDecimalSeparator(kv::FormatGeneral15(v), DecimalSeparator); };
    // The first series sets the number of rows, so longer curves are cut to it.
    const std::size_t points = std::min(Series.front().X.size(), Series.front().Y.size());
    for (std::size_t j = 0; j < points; ++j) {
        std::string row = number(Series.front().X[j]);
        for (const ChartExportSeries &s : Series) {
            row += Delimiter;
            // A shorter curve leaves its field empty but keeps the delimiter, so later columns
            // stay in place: with 3 points in the first series and 2 in the second, the third row
            // ends in a delimiter.
            if (j < s.Y.size()) row += number(s.Y[j]);
        }
        W.Line(row);
    }
    return out;
}

} // namespace lumeris
