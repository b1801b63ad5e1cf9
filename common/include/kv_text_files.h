// Text and file helpers: safe whole-file writes, reading text written on
// Windows or Linux, the real-array text file of reference and dark spectra,
// the spectrum data file's header line, and checked binary block transfers.
#pragma once

#include "kv_datatypes.h"
#include "kv_regular_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// ---- Small text helpers ---------------------------------------------------

// Line end of every text file the system writes.
inline constexpr std::string_view CrLf = "\r\n";

// Space, tab, CR, LF, VT, FF and the DOS end-of-file mark ^Z: the characters
// that Windows profile files and number fields treat as blanks.
constexpr bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

std::string_view TrimBlanks(std::string_view Text);

constexpr char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive for ASCII letters; other bytes must match exactly.
bool EqualsNoCase(std::string_view A, std::string_view B);

// ---- Reading text -----------------------------------------------------------

bool IsValidUtf8(std::string_view Bytes);

// One line as UTF-8: kept as it is when it is valid UTF-8, otherwise read as
// Windows-1252 (the code page of files written on Windows). Bytes that
// Windows-1252 leaves undefined keep their code point.
std::string DecodeTextLine(std::string_view Bytes);

// Text of a file for a message, a label or a title: its first MaxBytes bytes
// (never cut inside a character) decoded as DecodeTextLine does, with "..."
// where it was cut. A line of any length makes a text of bounded size.
std::string LineStart(std::string_view Bytes, std::size_t MaxBytes);
// The same in double quotes, for a message: "abc...".
std::string QuotedLine(std::string_view Bytes, std::size_t MaxBytes = 40);
// A name kept from a file, to be written again: decoded as DecodeTextLine
// does and, when longer than MaxBytes + 3 bytes, cut to at most MaxBytes
// (never inside a character) with "..." after. Read again it stays the same.
std::string BoundedName(std::string_view Bytes, std::size_t MaxBytes);

// Splits at LF; a CR before the LF belongs to the line end. A final line
// without a line end counts, an empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view Text);

// What a Windows editor may put at the start of a UTF-8 text file.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// The lines of a text file (read by ReadFileBytes), each decoded as
// DecodeTextLine does; a leading UTF-8 byte-order mark is dropped. Throws
// IoError.
std::vector<std::string> ReadTextLines(const std::filesystem::path &FileName);

// ---- Writing files ----------------------------------------------------------

// Whether a committed file is on the disk before Commit returns (Synced), or
// only complete under its name and flushed later, with others, by
// SyncFileSystem (Deferred: for many files written in a row, where a sync
// per file would cost more than the writing). A Deferred writer does not
// look for stale temporaries either, which would walk the whole folder for
// every file of the run: whoever starts such a run removes them once, first
// (RemoveStaleTemporaries).
enum class Durability { Synced, Deferred };

// Writes a file whole or not at all. The content goes to a new file in the
// target's folder; Commit flushes it (to the disk when Synced) and renames
// it over the target. Until then, and whenever anything fails, the target
// keeps its old content (or stays absent), and a writer dropped without
// Commit removes its temporary file. The target's permissions are kept; a
// new file gets the usual ones (0666 less the umask). A writer holds a lock
// on its temporary file, so one left by a killed writer can be told from one
// being written: each new Synced writer of a target first removes the
// target's stale temporaries.
class AtomicFile {
  public:
    explicit AtomicFile(std::filesystem::path Target,
                        Durability Sync = Durability::Synced); // throws IoError
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // For CheckedBlockWrite; valid until Commit.
    std::FILE *Stream() const;
    void Write(std::string_view Bytes); // throws IoError
    void Commit();                      // throws IoError

  private:
    [[noreturn]] void Fail(const char *What);

    std::filesystem::path Target_;
    std::filesystem::path Temp_;
    FilePtr File_;
    Durability Sync_;
};

// Removes the temporary files that writers killed before their Commit left
// in Folder ("<name>.tmp" and eight hex digits, of the file Name only when
// given), keeping those a live writer holds. Failures are ignored: the
// files are only clutter.
void RemoveStaleTemporaries(const std::filesystem::path &Folder,
                            const std::filesystem::path &Name = {});

// The usual way to use AtomicFile: the whole content at once.
void WriteFileAtomically(const std::filesystem::path &FileName, std::string_view Content,
                         Durability Sync = Durability::Synced);

// Puts everything written to the file system that holds Folder on the disk,
// the Deferred files among it. Throws IoError when that fails.
void SyncFileSystem(const std::filesystem::path &Folder);

// Transfers exactly Data.size() bytes. A failing transfer raises IoError
// with the system's reason; a short one (end of file, full disk) raises
// IoError "Read File Error" or "Write File Error".
void CheckedBlockRead(std::FILE *File, std::span<std::byte> Data);
void CheckedBlockWrite(std::FILE *File, std::span<const std::byte> Data);

// ---- Real-array text files (reference and dark spectra) ----------------------

// Writes a date-time line (DateTimeToText of the local time), then
// Values[0..Count-1] one per line in FormatScientific23's form, every line
// ending in CR LF. Written atomically; throws IoError, and
// std::out_of_range when Count is negative or exceeds Values.
void SaveRealArrayToText(const std::filesystem::path &FileName, int Count,
                         std::span<const double> Values);

// Reads Count values into Values[0..Count-1]. A leading UTF-8 byte-order
// mark is dropped; the first line is then skipped unless it is a number (a
// file without a time stamp). Each value is the
// first blank-separated token of the next non-empty line; the rest of that
// line is ignored. Past the end of the file the remaining values are 0.
// False, never an exception, when the file is missing or unreadable, when a
// token is not a number (values read before it stay), or when Count is
// negative or exceeds Values.
bool LoadRealArrayFromText(const std::filesystem::path &FileName, int Count,
                           std::span<double> Values);

// Why a spectrum file was refused: the text says what is wrong with the
// file, for the user.
class RealArrayFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The strict read of a spectrum that must fit a sensor of Count pixels (the
// reference and dark spectra): the same layout as LoadRealArrayFromText, but
// the file must hold exactly Count values, each a finite number. Throws
// IoError when the file cannot be read and RealArrayFileError when it holds
// no values, fewer or more than Count, or a line that is not a finite number;
// std::out_of_range when Count is negative.
std::vector<double> LoadRealArrayFromTextExactly(const std::filesystem::path &FileName, int Count);

// ---- Spectrum data file header and small formatters --------------------------

// First token of a spectrum data file.
inline constexpr std::string_view SpectrumFileTag = "@korvane_spectrum_save";

// The version on a spectrum data file's first line: the tag alone is 1.0.0,
// the tag with three TAB-separated integers is those; anything else 0.0.0.
TDataFileVersion ParseDataFileHeader(std::string_view Line);

// The fields of Text between occurrences of Delimiter: one more field than
// occurrences, so "a\t\tb" gives a, "" and b, and "" gives one empty field.
// Throws std::invalid_argument for an empty Delimiter.
std::vector<std::string> SplitString(std::string_view Text, std::string_view Delimiter);

// Whole minutes, ":", the remaining seconds, without leading zeros: 125
// gives "2:5". A negative count gets one leading "-" (-125 gives "-2:5").
std::string SecondsToMinSec(int Seconds);

} // namespace kv
