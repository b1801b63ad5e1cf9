/*
 * Turns the bytes of a spectrum data file into a TSpectrumFileContent, or throws SpectrumFileError
 * with the line at fault. One LineCursor runs through the header, the rows and the trailer in that
 * order, and each stage goes on where the one before it stopped. The version on the first line
 * decides which header lines are expected and whether a trailer is read, and the header's pixel
 * count decides how many rows follow. ReadSpectrumFile checks the file on disk and hands its bytes
 * to ParseSpectrumFile, which touches no file itself. Header and rows are strict, while trouble in
 * the colour block only adds to Notices.
 */
#include "spectrum_file_reader.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace lumeris {

namespace {

// The writer's column order; every row holds these 22 numbers.
constexpr std::size_t ColumnCount = 22;
// These names serve only the refusal messages. They share their index with ColumnTargets, so the
// two lists must keep the same order.
constexpr std::array<std::string_view, ColumnCount> ColumnNames{
    "PixelNo",   "Wavelength", "CCD_1",     "CCD_2",      "CCD_3",      "Calib_1",   "Calib_2", "Calib_3",
    "DarkSub_1", "DarkSub_2",  "DarkSub_3", "%T/R_1",     "%T/R_2",     "%T/R_3",    "Ref",     "Dark",
    "Absorb_1",  "Absorb_2",   "Absorb_3",  "AbsIrrad_1", "AbsIrrad_2", "AbsIrrad_3"};
// The shortest row: one character per number, one blank between them and a
// line end.
constexpr std::size_t MinRowBytes = 2 * ColumnCount;

constexpr std::string_view HeaderHeading = "Reading DataHeader Error.";
// The limit is used twice: for the header lines kept as text, and for the first line before its
// version is parsed.
constexpr std::size_t MaxHeaderLineBytes = 256;
// Both markers are compared with the whole line, so a blank before or after the words makes the
// line something else.
constexpr std::string_view CIEMarker = "CIE Parameters";
constexpr std::string_view CommentsMarker = "User Comments";

// The first blank-separated word of a line, and the position after it.
std::string_view NextWord(std::string_view Line, std::size_t &Pos) {
    while (Pos < Line.size() && kv::IsBlank(Line[Pos])) ++Pos;
    const std::size_t start = Pos;
    while (Pos < Line.size() && !kv::IsBlank(Line[Pos])) ++Pos;
    // At the end of the line this is an empty view, which callers take as "no more words". With
    // "12  3.5" the first call gives "12" and leaves Pos at 2, the second skips two blanks, gives
    // "3.5" and leaves Pos at 7.
    return Line.substr(start, Pos - start);
}

std::string_view FirstWord(std::string_view Line) {
    std::size_t pos = 0;
    return NextWord(Line, pos);
}

// Lines of the file, numbered from 1, each without its LF or CR LF.
class LineCursor {
  public:
    // Only views are kept, so the text and the name must outlive the cursor. A copy of the cursor
    // has its own position, which ReadRows uses to look ahead.
    LineCursor(std::string_view Text, std::string_view FileName) : Text_(Text), FileName_(FileName) {}

    // The next line, or nothing at the end of the file.
    std::optional<std::string_view> Next() {
        // A line feed at the very end starts no further line: "a\nb\n" gives two lines, while
        // "a\n\n" gives "a" and an empty one.
        if (Pos_ >= Text_.size()) return std::nullopt;
        const std::size_t lf = Text_.find('\n', Pos_);
        const std::size_t end = lf == std::string_view::npos ? Text_.size() : lf;
        std::string_view line = Text_.substr(Pos_, end - Pos_);
        // One CR at most is dropped, and only before the line's end. A lone CR elsewhere stays
        // part of the line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Pos_ = lf == std::string_view::npos ? Text_.size() : lf + 1;
        // Counted only when a line is returned. At the end of the file Line() still names the last
        // line, so callers report a missing one as Line() + 1.
        ++Line_;
        return line;
    }

    // The number of the line Next returned last.
    int Line() const { return Line_; }
    // Counts from the start of the next unread line, line ends included.
    std::size_t BytesLeft() const { return Text_.size() - Pos_; }

    // Being noreturn, it lets callers use a value straight after the check that failed to find
    // one.
    [[noreturn]] void Fail(int AtLine, std::string_view Heading, std::string Reason) const {
        throw SpectrumFileError(std::string(FileName_), AtLine, std::string(Heading), std::move(Reason));
    }
    [[noreturn]] void Fail(std::string_view Heading, std::string Reason) const {
        Fail(Line_, Heading, std::move(Reason));
    }

  private:
    std::string_view Text_;
    std::string_view FileName_;
    std::size_t Pos_ = 0;
    int Line_ = 0;
};

// The header lines: each read whole, or its first word as a number.
class HeaderReader {
  public:
    // The cursor is held by reference, so the lines taken here are gone for ReadRows, which must
    // start at the first data row.
    explicit HeaderReader(LineCursor &Lines) : Lines_(Lines) {}

    std::string_view Line(std::string_view What) {
        const auto line = Lines_.Next();
        if (!line)
            Lines_.Fail(Lines_.Line() + 1, HeaderHeading,
                        "the file ends where its " + std::string(What) + " line should be");
        return *line;
    }

    // A line shown as it is (the save time, the module, the serial). Real
    // ones are short; a longer one is damage, and would cost the window
    // that shows it its size and memory.
    std::string Text(std::string_view What) {
        const std::string_view line = Line(What);
        if (line.size() > MaxHeaderLineBytes)
            Lines_.Fail(HeaderHeading, std::string(What) + ": the line is " + std::to_string(line.size()) +
                                           " bytes long, more than the " + std::to_string(MaxHeaderLineBytes) +
                                           " it can be: " + kv::QuotedLine(line));
        return kv::DecodeTextLine(line);
    }

    // Takes Min and Max as allowed values. Only the first word is looked at, so a line "2048
    // pixels" gives 2048.
    std::int32_t Integer(std::string_view What, std::int32_t Min, std::int32_t Max) {
        const std::string_view word = FirstWord(Line(What));
        const auto value = kv::ParseInteger(word);
        if (!value)
            Lines_.Fail(HeaderHeading, std::string(What) + ": " +
                                           (word.empty() ? "no number" : kv::QuotedLine(word) + " is not an integer"));
        if (*value < Min || *value > Max)
            Lines_.Fail(HeaderHeading, std::string(What) + " " + std::to_string(*value) + " is outside " +
                                           std::to_string(Min) + ".." + std::to_string(Max));
        return *value;
    }

    double Real(std::string_view What) {
        const std::string_view word = FirstWord(Line(What));
        const auto value = kv::ParseReal(word);
        // The header needs finite numbers, so a NAN or INF that parses is refused here. RowNumber
        // makes no such check for the data rows.
        if (!value || !std::isfinite(*value))
            Lines_.Fail(HeaderHeading,
                        std::string(What) + ": " +
                            (word.empty() ? "no number" : kv::QuotedLine(word) + " is not a finite number"));
        return *value;
    }

  private:
    LineCursor &Lines_;
};

// A row's number. The writer's plain decimal numbers go straight to
// from_chars; anything else (a sign "+", NAN, INF, a value that over- or
// underflows) takes ParseReal's full rules.
std::optional<double> RowNumber(std::string_view Word) {
    // Word must not be empty, because its first character is read below. ReadRows refuses an empty
    // word before it calls this.
    const char *begin = Word.data(), *end = begin + Word.size();
    // The digit test keeps words such as "-inf" and "nan" away from from_chars, which would accept
    // them by its own rules. "-5" passes, while ".5" goes to ParseReal.
    const char *digits = begin + (Word.front() == '-' ? 1 : 0);
    if (digits < end && *digits >= '0' && *digits <= '9') {
        double value = 0;
        const auto res = std::from_chars(begin, end, value);
        // The whole word must be used up: from_chars stops after "12" in "12abc", and ParseReal
        // then decides.
        if (res.ec == std::errc() && res.ptr == end) return value;
    }
    return kv::ParseReal(Word);
}

// Where each column of a row goes.
std::array<kv::T1DRealArray *, ColumnCount> ColumnTargets(TSpectrumFileContent &C) {
    // The position in this list is the column number in the row: 5 is the first series' Calib, 14
    // is Ref and 15 is Dark. The pointers lead into C, so C must stay in place while they are
    // used.
    auto &s = C.Series;
    return {&C.PixelIndex, &C.Wavelengths, &s[0].Raw,      &s[1].Raw,     &s[2].Raw,     &s[0].Calib,
            &s[1].Calib,   &s[2].Calib,    &s[0].DarkSub,  &s[1].DarkSub, &s[2].DarkSub, &s[0].TvR,
            &s[1].TvR,     &s[2].TvR,      &C.Ref,         &C.Dark,       &s[0].Absorb,  &s[1].Absorb,
            &s[2].Absorb,  &s[0].AbsIrrad, &s[1].AbsIrrad, &s[2].AbsIrrad};
}

// How many of a line's leading words are numbers, counting up to Limit.
std::size_t LeadingNumbers(std::string_view Line, std::size_t Limit) {
    // Stops at the first word that is no number, so "User Comments" gives 0. A line with more than
    // Limit numbers still gives Limit.
    std::size_t pos = 0, n = 0;
    while (n < Limit) {
        const std::string_view word = NextWord(Line, pos);
        if (word.empty() || !kv::ParseReal(word)) break;
        ++n;
    }
    return n;
}

void ReadHeader(LineCursor &Lines, TSpectrumFileContent &C) {
    HeaderReader h(Lines);
    C.SaveTimeText = h.Text("save time");
    C.ModuleNo = h.Text("module number");
    C.SerialNo = h.Text("serial number");
    constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();
    C.MinExposureTime = h.Integer("minimum exposure time", IntMin, IntMax);
    C.WorkMode = static_cast<std::uint8_t>(h.Integer("work mode", 0, 255));
    // At least one row is required. The upper limit also keeps the size calculation in ReadRows
    // small: 65536 rows times 44 bytes is 2883584.
    C.PixelCount = h.Integer("pixel count", 1, MaxSpectrumFilePixels);
    C.Exposure = h.Integer("exposure time", IntMin, IntMax);
    static constexpr std::array<std::string_view, 4> ANames{"A0", "A1", "A2", "A3"};
    static constexpr std::array<std::string_view, 4> BNames{"B0", "B1", "B2", "B3"};
    for (std::size_t i = 0; i < 4; ++i) C.WavCalPara.A[i] = h.Real(ANames[i]);
    for (std::size_t i = 0; i < 4; ++i) C.WavCalPara.B[i] = h.Real(BNames[i]);
    // Unusable coefficients only clear this flag. They are kept as read and the file is still
    // accepted.
    C.WavCalPara.Valid = C.WavCalPara.A[0] != 1.0 && C.WavCalPara.A[1] != 0.0;

    const kv::TDataFileVersion v = C.FileVersion;
    if (v.Major >= 2) {
        // Read as a whole line because version 2.1 holds a unit name here and later minor versions
        // a number. In a 2.0 file the line is consumed and its text ignored.
        const std::string_view unit = h.Line("irradiance unit");
        // A blank unit line ends the header: the file has no status lines.
        if (!kv::TrimBlanks(unit).empty()) {
            if (v.Minor == 1) {
                // The name must match exactly; any other text gives unit 0.
                C.IrradianceUnit = unit == "mWcmnm" ? 1 : unit == "Wmnm" ? 2 : 0;
            } else if (v.Minor >= 2) {
                const std::string_view word = FirstWord(unit);
                const auto code = kv::ParseInteger(word);
                // Unlike a code outside the list of names, which leaves the unit at 0, a word that
                // is no integer refuses the file.
                if (!code) Lines.Fail(HeaderHeading, "irradiance unit: " + kv::QuotedLine(word) + " is not an integer");
                // -1 stands for "no absolute calibration": the unit stays.
                if (*code >= 0 && *code < static_cast<int>(kv::IrradianceUnitNames.size()))
                    C.IrradianceUnit = static_cast<std::uint8_t>(*code);
                C.AverageCount = h.Integer("average count", IntMin, IntMax);
                // Any value above 0 means on, so 0 and negative values both mean off.
                C.AutoDark = h.Integer("dark compensation", IntMin, IntMax) > 0;
                C.ETCStatus = h.Integer("ETC status", IntMin, IntMax) > 0;
            }
        }
    }
    // The column header must be there, but its text is not compared with ColumnNames.
    h.Line("column header");
}

void ReadRows(LineCursor &Lines, TSpectrumFileContent &C) {
    // ReadHeader has limited the count to 1..65536, so neither the cast nor the product below can
    // wrap. The 1 added to the bytes left allows for a last row without a line end: two pixels
    // need 88 bytes, and 87 pass.
    const auto n = static_cast<std::size_t>(C.PixelCount);
    // Checked before anything is allocated: the count must fit the bytes
    // that follow it.
    if (Lines.BytesLeft() + 1 < n * MinRowBytes)
        Lines.Fail(Lines.Line() + 1, "",
                   "the file is too short for its pixel count " + std::to_string(n) + " (" +
                       std::to_string(Lines.BytesLeft()) + " bytes of data)");

    const auto targets = ColumnTargets(C);
    // Every array gets its full length here, so the loop below can store by index.
    for (kv::T1DRealArray *t : targets) t->assign(n, 0.0);

    for (std::size_t i = 0; i < n; ++i) {
        // The heading counts pixels from 0, while the line number in the same message counts the
        // file's lines from 1.
        const std::string heading = "DataError on Index: " + std::to_string(i);
        const auto line = Lines.Next();
        if (!line)
            Lines.Fail(Lines.Line() + 1, heading,
                       "the file ends after " + std::to_string(i) + " of its " + std::to_string(n) + " rows");
        std::size_t pos = 0;
        // Words after the 22nd are not looked at, so a longer row is accepted.
        for (std::size_t col = 0; col < ColumnCount; ++col) {
            const std::string_view word = NextWord(*line, pos);
            if (word.empty())
                Lines.Fail(heading,
                           "the row holds " + std::to_string(col) + " of " + std::to_string(ColumnCount) + " numbers");
            const auto value = RowNumber(word);
            if (!value)
                Lines.Fail(heading,
                           kv::QuotedLine(word) + " in column " + std::string(ColumnNames[col]) + " is not a number");
            (*targets[col])[i] = *value;
        }
    }

    // A full row where the rows should have ended: the count is wrong.
    LineCursor peek = Lines;
    // The look ahead runs on a copy, so ReadTrailer still gets this line. A line with fewer than
    // 22 leading numbers, such as a marker or an empty line, is no extra row.
    if (const auto next = peek.Next(); next && LeadingNumbers(*next, ColumnCount) == ColumnCount)
        peek.Fail("", "more rows than the pixel count " + std::to_string(n));
}

// The colour settings and the comments. A damaged colour block means no
// colour settings and no comments, never a refused file.
void ReadTrailer(LineCursor &Lines, TSpectrumFileContent &C, std::vector<std::string> &Notices) {
    // This line is used up whether or not it is the marker, so the comments marker is looked for
    // on the line after it, or on the line after the colour block.
    const auto marker = Lines.Next();
    if (marker && *marker == CIEMarker) {
        // Takes one line and returns its first word as a number. On failure it adds the notice
        // itself, so callers only have to return.
        const auto number = [&](std::string_view What) -> std::optional<double> {
            const auto line = Lines.Next();
            if (!line) {
                Notices.push_back("the colour block ends before its " + std::string(What) + " line");
                return std::nullopt;
            }
            const auto value = kv::ParseReal(FirstWord(*line));
            if (!value)
                Notices.push_back("line " + std::to_string(Lines.Line()) + ": the colour block's " + std::string(What) +
                                  " is not a number");
            return value;
        };
        // The value is read as a real number and tested before the cast, since casting one outside
        // the integer's range is undefined. "2.0" passes and "2.5" does not; a NaN fails because
        // it never equals itself, an infinity because it is beyond the limits.
        const auto integer = [&](std::string_view What, double Min, double Max) -> std::optional<std::int32_t> {
            const auto value = number(What);
            if (!value) return std::nullopt;
            if (*value != std::trunc(*value) || *value < Min || *value > Max) {
                Notices.push_back("line " + std::to_string(Lines.Line()) + ": the colour block's " + std::string(What) +
                                  " is out of range");
                return std::nullopt;
            }
            return static_cast<std::int32_t>(*value);
        };
        const auto observer = integer("observer", 0, 255);
        // Leaving here also skips the comments: after a damaged block it is not known where they
        // start.
        if (!observer) return;
        const auto source =
            integer("light source", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        if (!source) return;
        std::array<double, 6> ranges{};
        static constexpr std::array<std::string_view, 6> RangeNames{"%T/R range start",       "%T/R range end",
                                                                    "absolute range start",   "absolute range end",
                                                                    "quasi-mono range start", "quasi-mono range end"};
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const auto value = number(RangeNames[k]);
            if (!value) return;
            ranges[k] = *value;
        }
        // Nothing is stored until all eight values have been read, so C never holds half a colour
        // block, and CIEPresent is set last.
        C.StandardObserver = static_cast<std::uint8_t>(*observer);
        C.TvRLightSource = *source;
        C.TvRRangeStart = ranges[0];
        C.TvRRangeEnd = ranges[1];
        C.AbsRangeStart = ranges[2];
        C.AbsRangeEnd = ranges[3];
        C.QuasiRangeStart = ranges[4];
        C.QuasiRangeEnd = ranges[5];
        C.CIEPresent = true;
    }

    const auto comments = Lines.Next();
    if (comments && *comments == CommentsMarker) {
        // The list is created before any line is read, so a marker with nothing after it gives an
        // empty list, not an absent one.
        C.Comments.emplace();
        while (const auto line = Lines.Next()) C.Comments->push_back(kv::DecodeTextLine(*line));
    }
}

// An empty array gives false. A NaN differs from 0 and counts as data, while negative zero does
// not.
bool HasRawData(const kv::T1DRealArray &Raw) {
    for (const double v : Raw)
        if (v != 0) return true;
    return false;
}

} // namespace

SpectrumFileError::SpectrumFileError(std::string FileName, int Line, std::string Heading, std::string Reason)
    : std::runtime_error((Heading.empty() ? std::string() : Heading + "\n") + FileName +
                         (Line > 0 ? ", line " + std::to_string(Line) : std::string()) + ": " + Reason),
      FileName_(std::move(FileName)), Line_(Line), Heading_(std::move(Heading)), Reason_(std::move(Reason)) {}

TSpectrumFileReadResult ParseSpectrumFile(std::string_view Bytes, std::string_view FileName) {
    // Drops the UTF-8 byte order mark, which would otherwise stand in front of the tag.
    if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.remove_prefix(3);
    LineCursor lines(Bytes, FileName);
    TSpectrumFileReadResult result;
    TSpectrumFileContent &c = result.Content;

    // An empty file is handled as one empty first line.
    const std::string_view first = lines.Next().value_or(std::string_view());
    // The tag and three numbers fit in far less; a longer first line (a
    // binary file without line ends) is not looked into further.
    if (first.size() <= MaxHeaderLineBytes) c.FileVersion = kv::ParseDataFileHeader(first);
    const kv::TDataFileVersion v = c.FileVersion;
    if (v.Major <= 0 || v.Minor < 0 || v.Build < 0) {
        // Both cases are refused; a tag followed by a comma only gets the more helpful message.
        const bool commas = first.starts_with(std::string(kv::SpectrumFileTag) + ",");
        lines.Fail(1, "",
                   commas ? "a comma-separated export, which the viewer does not read: open the "
                            "spectrum data file (.kvd) saved with it"
                          : "not a spectrum data file (its first line is not \"" + std::string(kv::SpectrumFileTag) +
                                "\" and a version)");
    }
    // Text never holds a NUL byte; anything that does is not one of ours.
    if (const std::size_t nul = Bytes.find('\0'); nul != std::string_view::npos) {
        const auto before = Bytes.substr(0, nul);
        lines.Fail(static_cast<int>(std::count(before.begin(), before.end(), '\n')) + 1, "",
                   "binary data (a NUL byte) in a text file");
    }

    ReadHeader(lines, c);
    ReadRows(lines, c);
    // For versions with Minor 0, and for those with Major below 2, whatever follows the rows is
    // left unread.
    if (v.Major >= 2 && v.Minor >= 1) ReadTrailer(lines, c, result.Notices);
    // Must come after ReadRows, which fills the Raw arrays.
    c.OverlayHasData = {HasRawData(c.Series[1].Raw), HasRawData(c.Series[2].Raw)};
    return result;
}

TSpectrumFileReadResult ReadSpectrumFile(const std::filesystem::path &FileName) {
    const kv::FilePtr file = kv::OpenForReading(FileName);
    const std::string name = FileName.string();
    struct stat info {};
    // Asks the open file, not the path, so the size and type belong to the very file that is read
    // below.
    if (::fstat(::fileno(file.get()), &info) != 0)
        throw kv::IoError("Cannot read \"" + name + "\": " + std::strerror(errno));
    // For folders, pipes and devices the size does not tell how many bytes can be read.
    if (!S_ISREG(info.st_mode)) throw SpectrumFileError(name, 0, "", "not a regular file");
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > MaxSpectrumFileBytes)
        throw SpectrumFileError(name, 0, "",
                                "the file is " + std::to_string(size) +
                                    " bytes long, more than a spectrum data file can be (" +
                                    std::to_string(MaxSpectrumFileBytes) + " bytes)");
    // One byte more than the size, so a file that grew meanwhile is seen.
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (std::ferror(file.get())) throw kv::IoError("Cannot read \"" + name + "\": " + std::strerror(errno));
    // With a size of 100 the buffer takes 101 bytes, and a full buffer shows that the file grew. A
    // file that became shorter passes here and is judged by its content.
    if (got > size) throw SpectrumFileError(name, 0, "", "the file changed while it was read");
    // Cuts off the unused end of the buffer, whose NUL bytes ParseSpectrumFile would otherwise
    // report as binary data.
    bytes.resize(got);
    return ParseSpectrumFile(bytes, name);
}

bool IsSpectrumDataFileName(std::string_view FileName) {
    const std::string ext = "." + std::string(kv::SpectrumDataFileDesc.Ext);
    // The name must be longer than the extension: "a.KVD" passes, a bare ".kvd" does not.
    return FileName.size() > ext.size() && kv::EqualsNoCase(FileName.substr(FileName.size() - ext.size()), ext);
}

} // namespace lumeris
