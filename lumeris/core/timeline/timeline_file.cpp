/*
 * Carries time-line frames between a fixed-size binary record on disk, a frame in memory and a
 * text form, and names and lists the files involved. A .dat file is checked and decoded into a
 * frame, which can then be saved as text; text is parsed back into the same kind of frame. Files
 * are written through one helper that clears a link out of the way first. Reading a binary frame
 * throws IoError when the file is refused, while the Load functions turn that into an empty
 * result.
 */
#include "timeline_file.h"

#include "kv_ole_date.h"
#include "kv_real_text.h"

#include <charconv>
#include <algorithm>
#include <stdexcept>

namespace lumeris {

namespace fs = std::filesystem;
using kv::IoError;
using kv::Quoted;

namespace {

// Indexed by the DataKind number stored in the frame files, so the order is part of the format: 2
// reads as "Drk". Moving an entry would rename the kind of existing files.
constexpr std::string_view KindNames[] = {"Raw", "Calib", "Drk", "Ref", "DrkSub", "TvR", "Absorb", "AbsInten"};

// A text form holds at most 65535 pixel lines of about 75 bytes: anything
// much larger is not one and is not read.
constexpr std::uintmax_t TimeLineTextMaxBytes = 16u << 20;
// The longest kind name read back from a text frame file.
constexpr std::size_t MaxKindNameBytes = 64;

[[noreturn]] void Refuse(const fs::path &FileName, const std::string &Reason) {
    throw IoError(Quoted(FileName) + " " + Reason);
}

std::string LowerExtension(const fs::path &FileName) {
    std::string ext = FileName.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), kv::AsciiLower);
    return ext;
}

// Digit runs compare by their value, everything else byte by byte.
bool NaturalLess(std::string_view A, std::string_view B) {
    // Spelled out for the ten ASCII digits, so the locale has no say in the order.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < A.size() && j < B.size()) {
        if (digit(A[i]) && digit(B[j])) {
            std::size_t ei = i, ej = j;
            while (ei < A.size() && digit(A[ei])) ++ei;
            while (ej < B.size() && digit(B[ej])) ++ej;
            // Leading zeros do not count towards the value.
            std::size_t si = i, sj = j;
            while (si + 1 < ei && A[si] == '0') ++si;
            while (sj + 1 < ej && B[sj] == '0') ++sj;
            // With the zeros skipped, the longer run is the larger number: "9" sorts before "10"
            // because 1 < 2 digits. Nothing is converted to an integer, so a run of any length
            // cannot overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj;
            // Runs of equal length compare as text in the same order as by value.
            if (const int c = A.substr(si, ei - si).compare(B.substr(sj, ej - sj)); c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            // Compared as unsigned, so bytes above 127, as in UTF-8 names, sort after ASCII
            // whether or not char is signed.
            if (A[i] != B[j]) return static_cast<unsigned char>(A[i]) < static_cast<unsigned char>(B[j]);
            ++i;
            ++j;
        }
    }
    // One name has run out: the one with less left over comes first, so "data" sorts before
    // "data_1".
    if (A.size() - i != B.size() - j) return A.size() - i < B.size() - j;
    return A < B; // equal by value ("1" and "01"): a fixed order still
}

// Blank- or TAB-separated tokens of a line.
std::vector<std::string_view> Tokens(std::string_view Line) {
    // The tokens are views into Line and are valid only as long as its text is.
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < Line.size()) {
        while (i < Line.size() && kv::IsBlank(Line[i])) ++i;
        const std::size_t begin = i;
        while (i < Line.size() && !kv::IsBlank(Line[i])) ++i;
        if (i > begin) tokens.push_back(Line.substr(begin, i - begin));
    }
    return tokens;
}

void ReplaceLinkAndWrite(const fs::path &FileName, std::string_view Bytes, kv::Durability Sync) {
    // A link where a generated file goes (a folder unpacked from elsewhere)
    // must not make the write land on what it points at.
    std::error_code ec;
    // symlink_status looks at the link itself where status would follow it. A missing file is not
    // a link either, so nothing is removed for it.
    if (fs::is_symlink(fs::symlink_status(FileName, ec))) fs::remove(FileName, ec);
    kv::WriteFileAtomically(FileName, Bytes, Sync);
}

} // namespace

std::string_view TimeLineKindName(int DataKind) {
    // A number outside the table, such as 8 from a damaged record, becomes "Unknown" instead of an
    // index past the end.
    return DataKind >= 0 && DataKind < static_cast<int>(std::size(KindNames)) ? KindNames[DataKind]
                                                                              : std::string_view("Unknown");
}

TimeLineFrameRecord MakeTimeLineHeader(std::int32_t PixelCount, std::int32_t Exposure, std::int32_t Averages,
                                       std::int32_t DataKind, std::span<const double> Wavelengths) {
    const auto check = [](bool Ok, const char *What, std::int32_t Value) {
        if (!Ok)
            throw std::out_of_range(std::string(What) + " " + std::to_string(Value) +
                                    " does not fit a time-line frame file");
    };
    // The checks see the 32-bit values, before the casts below cut them to 16 bits: 65536 averages
    // would otherwise be stored as 0.
    check(PixelCount >= 0 && PixelCount <= TimeLineMaxPixels, "A pixel count of", PixelCount);
    check(Exposure >= 0, "An exposure time of", Exposure);
    check(Averages >= 0 && Averages <= 0xFFFF, "An averaging count of", Averages);
    check(DataKind >= 0 && DataKind <= 0xFFFF, "A data kind of", DataKind);
    TimeLineFrameRecord r;
    r.PixelCount = static_cast<std::uint16_t>(PixelCount);
    r.Exposure = Exposure;
    r.Averages = static_cast<std::uint16_t>(Averages);
    r.DataKind = static_cast<std::uint16_t>(DataKind);
    // An axis longer than the pixel count is cut. A shorter one leaves the remaining wavelengths
    // as the record was created.
    const auto n = std::min(Wavelengths.size(), static_cast<std::size_t>(PixelCount));
    std::copy_n(Wavelengths.begin(), n, r.Wavelengths.begin());
    return r;
}

fs::path TimeLineFileName(const fs::path &Folder, std::string_view Prefix, std::int32_t Number) {
    std::string name(Prefix);
    // The underscore belongs to the prefix: "Data" and 7 give Data_7.dat, an empty prefix gives
    // 7.dat. The number is not padded.
    if (!name.empty()) name += '_';
    name += std::to_string(Number);
    name += ".dat";
    return Folder / name;
}

// Tells whether the folder already has a file that a series of Count frames would write under the
// names of TimeLineFileName. With "Data" and 50, Data_50.dat counts, while Data_51.dat and
// Data_007.dat do not. A folder that cannot be read gives false, the same answer as an empty one.
bool HoldsSeriesFrames(const fs::path &Folder, std::string_view Prefix, std::int32_t Count) {
    const std::string head = Prefix.empty() ? std::string() : std::string(Prefix) + '_';
    constexpr std::string_view tail = ".dat";
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must be left between head and tail, which is what makes
        // digits.front() below valid.
        if (name.size() <= head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) continue;
        const std::string_view digits =
            std::string_view(name).substr(head.size(), name.size() - head.size() - tail.size());
        if (digits.front() == '0') continue; // no frame number is written so
        std::int64_t number = 0;
        const auto [end_, err] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The number must fill the whole gap, so Data_5a.dat is passed over. A run too long for 64
        // bits sets err, and a negative number fails the lower bound.
        if (err == std::errc() && end_ == digits.data() + digits.size() && number >= 1 && number <= Count) return true;
    }
    return false;
}

void WriteTimeLineRecord(const fs::path &FileName, const TimeLineFrameRecord &Record, kv::Durability Sync) {
    // The file is the record's memory byte for byte, so changing the order, type or padding of its
    // fields changes the file format.
    ReplaceLinkAndWrite(FileName, {reinterpret_cast<const char *>(&Record), sizeof Record}, Sync);
}

TTimeLineFrame DecodeTimeLineRecord(const TimeLineFrameRecord &Record) {
    // ReadTimeLineFrame has refused larger counts before, but other callers may pass an unchecked
    // record; the cap keeps the copies inside the fixed arrays.
    const auto n = std::min<std::size_t>(Record.PixelCount, TimeLineMaxPixels);
    TTimeLineFrame f;
    f.Time = Record.Time;
    f.ExposureTime = Record.Exposure;
    f.AverageCount = Record.Averages;
    f.PixelCount = static_cast<std::int32_t>(n);
    f.Values.assign(Record.Values.begin(), Record.Values.begin() + static_cast<std::ptrdiff_t>(n));
    f.Wavelengths.assign(Record.Wavelengths.begin(), Record.Wavelengths.begin() + static_cast<std::ptrdiff_t>(n));
    f.PixelIndexes.resize(n);
    // The record stores no pixel numbers; they are counted from 0.
    for (std::size_t i = 0; i < n; ++i) f.PixelIndexes[i] = static_cast<double>(i);
    f.KindName = TimeLineKindName(Record.DataKind);
    return f;
}

TTimeLineFrame ReadTimeLineFrame(const fs::path &FileName) {
    kv::RegularFile file(FileName);
    if (file.Size() != TimeLineFileSize)
        Refuse(FileName, "is " + std::to_string(file.Size()) + " bytes long; a time-line frame file is " +
                             std::to_string(TimeLineFileSize) + " bytes");
    auto record = std::make_unique<TimeLineFrameRecord>();
    const auto bytes = std::as_writable_bytes(std::span(record.get(), 1));
    // Stays untouched when the file has the right length: a byte read into it means the file has
    // grown since Size() was asked.
    std::byte more{};
    // The size is checked again by what the reads find: the file may be
    // changing under us.
    if (file.Read(bytes) != bytes.size() || file.Read(std::span(&more, 1)) != 0)
        Refuse(FileName, "changed its size while it was read");
    if (record->PixelCount > TimeLineMaxPixels)
        Refuse(FileName, "names " + std::to_string(record->PixelCount) +
                             " pixels; a time-line frame file holds at most " + std::to_string(TimeLineMaxPixels));
    if (record->Exposure < 0)
        Refuse(FileName, "has a negative exposure time (" + std::to_string(record->Exposure) + ")");
    return DecodeTimeLineRecord(*record);
}

std::string TimeLineFrameText(const TTimeLineFrame &Frame) {
    const std::string_view eol = kv::CrLf;
    std::string text;
    // A negative count would turn into a huge size_t; it gives no rows instead.
    const auto n = static_cast<std::size_t>(std::max(Frame.PixelCount, 0));
    // Room for three numbers, two tabs and a line end per pixel, with 256 bytes for the lines
    // above them, so a long frame does not keep reallocating.
    text.reserve(256 + n * (3 * kv::Scientific23Width + 2 + eol.size()));
    const auto line = [&](std::string_view Part) {
        text += Part;
        text += eol;
    };
    line(TimeLineTextHeader);
    line(std::to_string(TimeLineTextVersion));
    // A time that names no date (a damaged record) leaves the date line empty.
    const auto time = kv::OleDateToCivil(Frame.Time);
    line(time ? kv::DateTimeToText(*time) : std::string());
    line(std::to_string(Frame.PixelCount));
    line(std::to_string(Frame.ExposureTime));
    line(std::to_string(Frame.AverageCount));
    // The kind has no line of its own: it is the title of the third column, where
    // ParseTimeLineText picks it up again.
    line("PixelNo\tWavelength\t" + Frame.KindName);
    // The arrays may be shorter than PixelCount; the missing entries are written as 0.
    const auto value = [](const kv::T1DRealArray &A, std::size_t i) { return i < A.size() ? A[i] : 0.0; };
    for (std::size_t i = 0; i < n; ++i) {
        text += kv::FormatScientific23(value(Frame.PixelIndexes, i));
        text += '\t';
        text += kv::FormatScientific23(value(Frame.Wavelengths, i));
        text += '\t';
        text += kv::FormatScientific23(value(Frame.Values, i));
        text += eol;
    }
    return text;
}

void SaveTimeLineAsText(const fs::path &FileName, const TTimeLineFrame &Frame, kv::Durability Sync) {
    ReplaceLinkAndWrite(FileName, TimeLineFrameText(Frame), Sync);
}

// Reads the lines in the order TimeLineFrameText writes them. The first one that does not fit
// gives an empty result, so a caller does not get half a frame.
std::optional<TTimeLineFrame> ParseTimeLineText(std::string_view Text) {
    const std::vector<std::string_view> lines = kv::SplitLines(Text);
    std::size_t next = 0;
    // Each call uses up a line, so the order of the calls below is the layout of the file.
    const auto take = [&]() -> std::optional<std::string_view> {
        if (next >= lines.size()) return std::nullopt;
        return lines[next++];
    };
    const auto integer = [&]() -> std::optional<std::int32_t> {
        const auto l = take();
        return l ? kv::ParseInteger(*l) : std::nullopt;
    };

    const auto header = take();
    if (!header || *header != TimeLineTextHeader) return std::nullopt;
    const auto version = integer();
    if (!version || !take()) return std::nullopt; // the date line is not read back
    const auto count = integer();
    if (!count || *count < 0 || *count > TimeLineTextMaxPixels) return std::nullopt;

    TTimeLineFrame f;
    f.PixelCount = *count;
    // Only this version has the exposure and averaging lines. For another number the column titles
    // follow the count directly, and both fields keep the values the frame was created with.
    if (*version == TimeLineTextVersion) {
        const auto exposure = integer();
        const auto averages = integer();
        if (!exposure || !averages) return std::nullopt;
        f.ExposureTime = *exposure;
        f.AverageCount = *averages;
    }
    const auto columns = take();
    if (!columns) return std::nullopt;
    // Split at tabs alone, so a kind name may contain spaces; the number rows accept blanks as
    // well.
    const std::vector<std::string> fields = kv::SplitString(*columns, "\t");
    if (fields.size() < 3) return std::nullopt;
    // Shown in the chart's title: a real one is a short word.
    f.KindName = kv::BoundedName(fields[2], MaxKindNameBytes);

    const auto n = static_cast<std::size_t>(*count);
    // Checked before the arrays are sized, so a count the text cannot back up allocates nothing.
    // In the current version seven lines come first, so 3 pixels need at least 10 lines; further
    // lines are ignored.
    if (lines.size() - next < n) return std::nullopt;
    f.PixelIndexes.resize(n);
    f.Wavelengths.resize(n);
    f.Values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto tokens = Tokens(lines[next++]);
        if (tokens.size() < 3) return std::nullopt;
        const auto index = kv::ParseReal(tokens[0]);
        const auto wavelength = kv::ParseReal(tokens[1]);
        const auto value = kv::ParseReal(tokens[2]);
        if (!index || !wavelength || !value) return std::nullopt;
        f.PixelIndexes[i] = *index;
        f.Wavelengths[i] = *wavelength;
        f.Values[i] = *value;
    }
    return f;
}

std::optional<TTimeLineFrame> LoadTimeLineText(const fs::path &FileName) {
    try {
        return ParseTimeLineText(kv::ReadFileBytes(FileName, TimeLineTextMaxBytes));
    } catch (const IoError &) {
        return std::nullopt;
    }
}

// An empty result has several causes, and Error gets a text for just one of them: a .dat file that
// could not be read or was refused. A missing file, another extension or a text that does not
// parse leave it empty, so callers must test the result and not Error.
std::optional<TTimeLineFrame> LoadTimeLineFile(const fs::path &FileName, std::string *Error) {
    if (Error) Error->clear();
    std::error_code ec;
    if (!fs::exists(FileName, ec)) return std::nullopt;
    const std::string ext = LowerExtension(FileName);
    if (ext == ".txt") return LoadTimeLineText(FileName);
    if (ext != ".dat") return std::nullopt;
    try {
        return ReadTimeLineFrame(FileName);
    } catch (const IoError &e) {
        if (Error) *Error = e.what();
        return std::nullopt;
    }
}

// False means that the file is no .dat or could not be read. A text that cannot be written throws
// instead, which the folder converter catches for each file.
bool ConvertTimeLineFile(const fs::path &FileName, kv::Durability Sync, std::string *Error) {
    if (Error) Error->clear();
    if (LowerExtension(FileName) != ".dat") return false;
    const auto frame = LoadTimeLineFile(FileName, Error);
    if (!frame) return false;
    fs::path text = FileName;
    // Replaces the extension, so data_7.dat becomes data_7.txt beside it, and a text already there
    // is overwritten.
    text.replace_extension(".txt");
    SaveTimeLineAsText(text, *frame, Sync);
    return true;
}

std::vector<std::string> ListTimeLineFiles(const fs::path &Folder) {
    std::vector<std::string> names;
    try {
        for (const fs::directory_entry &entry : fs::directory_iterator(Folder)) {
            std::string name = entry.path().filename().string();
            if (name.empty() || name.front() == '.') continue;
            if (LowerExtension(entry.path()) != ".dat") continue;
            std::error_code ec;
            // Judged without following links, so a link to a frame file is left out, as is a
            // directory named like one. An entry whose status cannot be read is skipped too.
            if (!fs::is_regular_file(entry.symlink_status(ec))) continue;
            names.push_back(std::move(name));
        }
    } catch (const fs::filesystem_error &e) {
        // Opening the folder and stepping through it can both throw. Either way the names gathered
        // so far are given up, so a partial list is not taken for the whole folder.
        throw IoError("Cannot read the folder " + Quoted(Folder) + ": " + e.code().message());
    }
    // Directories are read in no fixed order; this puts data_2.dat before data_10.dat, the order
    // in which a series was written.
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

} // namespace lumeris
