#include "kv_text_files.h"

#include "kv_ole_date.h"
#include "kv_real_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace fs = std::filesystem;

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; the five it leaves undefined
// map to themselves, as Windows' own conversion does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string &Out, char32_t c) {
    if (c < 0x80) {
        Out += static_cast<char>(c);
    } else if (c < 0x800) {
        Out += static_cast<char>(0xC0 | (c >> 6));
        Out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (c >> 12));
        Out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string_view TrimBlanks(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
    return Text;
}

bool EqualsNoCase(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
    return true;
}

bool IsValidUtf8(std::string_view Bytes) {
    std::size_t i = 0;
    while (i < Bytes.size()) {
        const auto b = static_cast<unsigned char>(Bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t c, min;
        if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (Bytes.size() - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cont = static_cast<unsigned char>(Bytes[i + k]);
            if ((cont & 0xC0) != 0x80) return false;
            c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF.
        if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        i += len;
    }
    return true;
}

std::string DecodeTextLine(std::string_view Bytes) {
    if (IsValidUtf8(Bytes)) return std::string(Bytes);
    std::string out;
    out.reserve(Bytes.size() + Bytes.size() / 2);
    for (const char ch : Bytes) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

namespace {

// Where to cut Bytes to at most MaxBytes: back to the start of a UTF-8
// character that a cut at MaxBytes would split.
std::size_t CharacterCut(std::string_view Bytes, std::size_t MaxBytes) {
    std::size_t cut = std::min(Bytes.size(), MaxBytes);
    for (int back = 0; cut < Bytes.size() && cut > 0 && back < 3; ++back) {
        if ((static_cast<unsigned char>(Bytes[cut]) & 0xC0) != 0x80) break;
        --cut;
    }
    return cut;
}

} // namespace

std::string LineStart(std::string_view Bytes, std::size_t MaxBytes) {
    const std::size_t cut = CharacterCut(Bytes, MaxBytes);
    return DecodeTextLine(Bytes.substr(0, cut)) + (cut < Bytes.size() ? "..." : "");
}

std::string BoundedName(std::string_view Bytes, std::size_t MaxBytes) {
    std::string name = DecodeTextLine(Bytes);
    // Cut only what "..." cannot stand for, so that a cut name is kept whole.
    if (name.size() <= MaxBytes + 3) return name;
    name.resize(CharacterCut(name, MaxBytes));
    return name + "...";
}

std::string QuotedLine(std::string_view Bytes, std::size_t MaxBytes) {
    return "\"" + LineStart(Bytes, MaxBytes) + "\"";
}

std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> lines;
    while (!Text.empty()) {
        const std::size_t lf = Text.find('\n');
        std::string_view line = Text.substr(0, lf);
        // Only a CR before an LF is part of the line end.
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        Text.remove_prefix(lf == std::string_view::npos ? Text.size() : lf + 1);
    }
    return lines;
}

std::vector<std::string> ReadTextLines(const fs::path &FileName) {
    const std::string bytes = ReadFileBytes(FileName);
    std::string_view text = bytes;
    if (text.starts_with(Utf8ByteOrderMark)) text.remove_prefix(Utf8ByteOrderMark.size());
    std::vector<std::string> lines;
    for (const std::string_view line : SplitLines(text)) lines.push_back(DecodeTextLine(line));
    return lines;
}

// ---- AtomicFile -------------------------------------------------------------

namespace {

constexpr std::string_view TempMark = ".tmp";
constexpr std::size_t TempDigits = 8;

// The name of the file whose temporary Name is, or "" when it is none.
std::string_view TempOwner(std::string_view Name) {
    if (Name.size() <= TempMark.size() + TempDigits) return {};
    const std::string_view digits = Name.substr(Name.size() - TempDigits);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return {};
    const std::string_view rest = Name.substr(0, Name.size() - TempDigits);
    if (!rest.ends_with(TempMark)) return {};
    return rest.substr(0, rest.size() - TempMark.size());
}

} // namespace

void RemoveStaleTemporaries(const fs::path &Folder, const fs::path &Name) {
    std::error_code ec;
    const fs::path folder = Folder.empty() ? fs::path(".") : Folder;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string_view owner = TempOwner(name);
        if (owner.empty() || (!Name.empty() && owner != Name.string())) continue;
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        // A writer holds its lock until it commits or gives up; the system
        // lets go of it when the writer is killed.
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
        ::close(fd);
    }
}

AtomicFile::AtomicFile(fs::path Target, Durability Sync) : Target_(std::move(Target)), Sync_(Sync) {
    std::error_code ec;
    // Replace what a symbolic link points at, not the link.
    if (fs::is_symlink(Target_, ec)) {
        fs::path resolved = fs::weakly_canonical(Target_, ec);
        if (!ec) Target_ = std::move(resolved);
    }
    if (Sync_ == Durability::Synced)
        RemoveStaleTemporaries(Target_.parent_path(), Target_.filename());

    struct stat old {};
    const bool exists = ::stat(Target_.c_str(), &old) == 0;

    std::random_device entropy;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(entropy()));
        Temp_ = Target_;
        Temp_ += suffix;
        fd = ::open(Temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    // Held until the descriptor closes: the temporary is not stale.
    if (fd >= 0) ::flock(fd, LOCK_EX);
    if (fd < 0) {
        const int err = errno;
        Temp_.clear();
        throw IoError("Cannot create " + Quoted(Target_) + ": " + SystemReason(err));
    }
    if (exists) ::fchmod(fd, old.st_mode & 07777);
    File_.reset(::fdopen(fd, "wb"));
    if (!File_) {
        const int err = errno;
        ::close(fd);
        ::unlink(Temp_.c_str());
        Temp_.clear();
        throw IoError("Cannot create " + Quoted(Target_) + ": " + SystemReason(err));
    }
}

AtomicFile::~AtomicFile() {
    if (!Temp_.empty()) {
        File_.reset();
        ::unlink(Temp_.c_str());
    }
}

std::FILE *AtomicFile::Stream() const { return File_.get(); }

void AtomicFile::Fail(const char *What) {
    const int err = errno;
    File_.reset();
    ::unlink(Temp_.c_str());
    Temp_.clear();
    throw IoError(std::string("Cannot ") + What + " " + Quoted(Target_) + ": " + SystemReason(err));
}

void AtomicFile::Write(std::string_view Bytes) {
    if (!File_) throw std::logic_error("AtomicFile written after Commit or failure");
    if (std::fwrite(Bytes.data(), 1, Bytes.size(), File_.get()) != Bytes.size()) Fail("write");
}

void AtomicFile::Commit() {
    if (!File_) throw std::logic_error("AtomicFile committed twice or after failure");
    const bool synced = Sync_ == Durability::Synced;
    if (std::fflush(File_.get()) != 0 || std::ferror(File_.get()) ||
        (synced && ::fsync(::fileno(File_.get())) != 0))
        Fail("write");
    // Renamed while still open: its lock holds until it has the target's name.
    if (::rename(Temp_.c_str(), Target_.c_str()) != 0) Fail("replace");
    Temp_.clear();
    File_.reset(); // flushed above: nothing is left to fail
    if (!synced) return;
    // Make the rename itself durable; some file systems cannot sync a
    // folder, and the new content is in place either way.
    fs::path folder = Target_.parent_path();
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void WriteFileAtomically(const fs::path &FileName, std::string_view Content, Durability Sync) {
    AtomicFile file(FileName, Sync);
    file.Write(Content);
    file.Commit();
}

void SyncFileSystem(const fs::path &Folder) {
    const fs::path folder = Folder.empty() ? fs::path(".") : Folder;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw IoError("Cannot open " + Quoted(folder) + ": " + SystemReason(errno));
    const int result = ::syncfs(dir);
    const int err = errno;
    ::close(dir);
    if (result != 0)
        throw IoError("Cannot write to the disk of " + Quoted(folder) + ": " + SystemReason(err));
}

void CheckedBlockRead(std::FILE *File, std::span<std::byte> Data) {
    const std::size_t done = std::fread(Data.data(), 1, Data.size(), File);
    if (std::ferror(File)) throw IoError("Cannot read file: " + SystemReason(errno));
    if (done != Data.size()) throw IoError("Read File Error");
}

void CheckedBlockWrite(std::FILE *File, std::span<const std::byte> Data) {
    const std::size_t done = std::fwrite(Data.data(), 1, Data.size(), File);
    if (std::ferror(File)) throw IoError("Cannot write file: " + SystemReason(errno));
    if (done != Data.size()) throw IoError("Write File Error");
}

// ---- Real-array text files ---------------------------------------------------

void SaveRealArrayToText(const fs::path &FileName, int Count, std::span<const double> Values) {
    if (Count < 0 || static_cast<std::size_t>(Count) > Values.size())
        throw std::out_of_range("Count " + std::to_string(Count) + " is outside 0.." +
                                std::to_string(Values.size()));
    std::string text = DateTimeToText(LocalNow());
    text += CrLf;
    text.reserve(text.size() + static_cast<std::size_t>(Count) * (Scientific23Width + 2));
    for (const double v : Values.first(static_cast<std::size_t>(Count))) {
        text += FormatScientific23(v);
        text += CrLf;
    }
    WriteFileAtomically(FileName, text);
}

namespace {

// The first blank-separated token of a line, empty for a blank line.
std::string_view FirstToken(std::string_view Line) {
    std::size_t begin = 0;
    while (begin < Line.size() && IsBlank(Line[begin])) ++begin;
    std::size_t end = begin;
    while (end < Line.size() && !IsBlank(Line[end])) ++end;
    return Line.substr(begin, end - begin);
}

// What one pass over a real-array text file found.
struct RealArrayScan {
    std::size_t Read = 0;    // values stored
    bool More = false;       // a further non-blank line follows the last one stored
    std::size_t BadLine = 0; // 1-based line of the first token that is no number, or 0
    std::string BadToken;
    bool ReadFailed = false; // the stream reported an error
};

// Reads values into Values until it is full or the text ends: the first
// line, after a byte-order mark that a Windows editor may have put there,
// is a time stamp unless it is a number; each value is the first token of
// a non-empty line. With LookFurther, one more line is read to
// learn whether the text goes on; with FiniteOnly, NAN and INF count as no
// number.
RealArrayScan ScanRealArray(std::istream &In, std::span<double> Values, bool LookFurther,
                            bool FiniteOnly) {
    RealArrayScan scan;
    std::string line;
    std::size_t number = 0;
    while (std::getline(In, line)) {
        ++number;
        if (number == 1 && line.starts_with(Utf8ByteOrderMark))
            line.erase(0, Utf8ByteOrderMark.size());
        // A first line that is not a number is the time stamp.
        if (number == 1 && !ParseReal(line)) continue;
        const std::string_view token = FirstToken(line);
        if (token.empty()) continue;
        if (scan.Read == Values.size()) {
            scan.More = true;
            break;
        }
        const auto value = ParseReal(token);
        if (!value || (FiniteOnly && !std::isfinite(*value))) {
            scan.BadLine = number;
            scan.BadToken = token;
            break;
        }
        Values[scan.Read++] = *value;
        if (scan.Read == Values.size() && !LookFurther) break;
    }
    scan.ReadFailed = In.bad();
    return scan;
}

} // namespace

bool LoadRealArrayFromText(const fs::path &FileName, int Count, std::span<double> Values) {
    if (Count < 0 || static_cast<std::size_t>(Count) > Values.size()) return false;
    try {
        std::istringstream in(ReadFileBytes(FileName));
        const auto count = static_cast<std::size_t>(Count);
        const RealArrayScan scan = ScanRealArray(in, Values.first(count), false, false);
        if (scan.BadLine != 0 || scan.ReadFailed) return false;
        std::fill(Values.begin() + static_cast<std::ptrdiff_t>(scan.Read),
                  Values.begin() + static_cast<std::ptrdiff_t>(count), 0.0);
        return true;
    } catch (...) {
        return false; // a file that cannot be read, or no memory for an absurdly long line
    }
}

std::vector<double> LoadRealArrayFromTextExactly(const fs::path &FileName, int Count) {
    if (Count < 0) throw std::out_of_range("Count " + std::to_string(Count) + " is negative");
    std::istringstream in(ReadFileBytes(FileName));
    std::vector<double> values(static_cast<std::size_t>(Count));
    const RealArrayScan scan = ScanRealArray(in, values, true, true);
    if (scan.ReadFailed)
        throw IoError("Cannot read " + Quoted(FileName) + ": " + SystemReason(errno));
    const std::string wanted = std::to_string(Count);
    if (scan.BadLine != 0)
        throw RealArrayFileError("Line " + std::to_string(scan.BadLine) + " holds \"" +
                                 scan.BadToken.substr(0, 40) + "\", which is not a finite number.");
    if (scan.Read == values.size() && !scan.More) return values;
    if (scan.Read == 0 && !scan.More)
        throw RealArrayFileError("The file holds no values; " + wanted +
                                 " are needed, one per pixel.");
    if (scan.Read < values.size())
        throw RealArrayFileError("The file holds " + std::to_string(scan.Read) + " values; " +
                                 wanted + " are needed, one per pixel.");
    throw RealArrayFileError("The file holds more than " + wanted + " values; " + wanted +
                             " are needed, one per pixel.");
}

// ---- Header and small formatters ----------------------------------------------

TDataFileVersion ParseDataFileHeader(std::string_view Line) {
    const std::vector<std::string> fields = SplitString(Line, "\t");
    if (fields.size() == 1 && fields[0] == SpectrumFileTag) return {1, 0, 0};
    if (fields.size() == 4 && fields[0] == SpectrumFileTag) {
        const auto major = ParseInteger(fields[1]);
        const auto minor = ParseInteger(fields[2]);
        const auto build = ParseInteger(fields[3]);
        if (major && minor && build) return {*major, *minor, *build};
    }
    return {0, 0, 0};
}

std::vector<std::string> SplitString(std::string_view Text, std::string_view Delimiter) {
    // An empty delimiter would never advance.
    if (Delimiter.empty()) throw std::invalid_argument("SplitString: empty delimiter");
    std::vector<std::string> fields;
    for (;;) {
        const std::size_t at = Text.find(Delimiter);
        fields.emplace_back(Text.substr(0, at));
        if (at == std::string_view::npos) return fields;
        Text.remove_prefix(at + Delimiter.size());
    }
}

std::string SecondsToMinSec(int Seconds) {
    const std::int64_t magnitude = std::abs(static_cast<std::int64_t>(Seconds));
    return (Seconds < 0 ? "-" : "") + std::to_string(magnitude / 60) + ":" +
           std::to_string(magnitude % 60);
}

} // namespace kv
