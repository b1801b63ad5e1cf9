// Windows INI files ("para.ini", "pixel_mode.Ini", "WavelengthSets.ini",
// parameter files) read and written as the Windows profile functions do:
// [Section] lines and Key=Value lines, section and key names compared without
// regard to ASCII case, blanks around names and values ignored, a value in
// matching single or double quotes read without them, ";" lines being
// comments, and the first of several equal sections or keys winning.
//
// The file is read whole on construction and changed in memory. Save writes
// it back atomically with CR LF line ends; every line that was not changed
// keeps its bytes (its spelling, its blanks, its Windows-1252 text), so a file
// written on Windows comes back unchanged but for the changed values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IniFile {
  public:
    // Reads FileName; a missing file reads as empty and Save creates it.
    // Throws IoError when the file exists but cannot be read, or is UTF-16
    // text (which this class would damage).
    explicit IniFile(std::filesystem::path FileName);

    const std::filesystem::path &FileName() const { return FileName_; }

    // The value as written, or Default when the key is absent. A key that is
    // present with an empty value reads as "".
    std::string ReadString(std::string_view Section, std::string_view Key,
                           std::string_view Default) const;
    // Decimal, or hexadecimal after "0x" or "$"; Default when absent or not
    // an integer.
    std::int32_t ReadInteger(std::string_view Section, std::string_view Key,
                             std::int32_t Default) const;
    // ParseReal's forms; a value with one "," as its decimal separator (files
    // from a Windows installation with such a locale) is read too. Default
    // when absent or not a number.
    double ReadFloat(std::string_view Section, std::string_view Key, double Default) const;
    // True for any non-zero integer.
    bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;

    // Sets the value of the first matching key, or adds the key at the end of
    // its section, or adds the section at the end of the file. A value equal
    // to the one read leaves its line untouched. Throws std::invalid_argument
    // for a name or value that the file could not hold: an empty section or
    // key, a line break or NUL anywhere, "=" in a key, or a key starting with
    // ";" or "[".
    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    void WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value);
    // FormatGeneral15's text.
    void WriteFloat(std::string_view Section, std::string_view Key, double Value);
    // "1" or "0".
    void WriteBool(std::string_view Section, std::string_view Key, bool Value);

    bool SectionExists(std::string_view Section) const;
    bool ValueExists(std::string_view Section, std::string_view Key) const;
    // Section names in file order, each once.
    std::vector<std::string> ReadSections() const;
    // Key names of a section in file order (comments and lines without "="
    // are not keys).
    std::vector<std::string> ReadSection(std::string_view Section) const;
    // Removes the section's header and all its lines.
    void EraseSection(std::string_view Section);
    // Gives every section named From the name To; their lines keep their
    // bytes. Throws std::invalid_argument for a name that the file could not
    // hold, as WriteString does.
    void RenameSection(std::string_view From, std::string_view To);
    void DeleteKey(std::string_view Section, std::string_view Key);

    // The bytes that Save writes.
    std::string Text() const;
    // Writes the file atomically (creating it when missing). Throws IoError.
    void Save() const;

  private:
    enum class LineKind { Other, Comment, Section, Key };

    struct Line {
        std::string Bytes; // as read, or as rebuilt after a change
        LineKind Kind = LineKind::Other;
        std::string Name;   // section or key name, trimmed
        std::string Prefix; // key lines: everything before the value
        std::string Value;  // key lines: the value, trimmed
    };

    struct Range {
        std::size_t Header; // index of the [Section] line
        std::size_t End;    // one past its last line
    };

    static Line ParseLine(std::string_view Bytes);
    static bool IsBlankLine(const Line &L);
    bool FindSection(std::string_view Section, Range &Found) const;
    std::size_t FindKey(const Range &In, std::string_view Key) const; // or npos
    const Line *FindKey(std::string_view Section, std::string_view Key) const;
    void InsertLine(std::size_t At, std::string Bytes);
    void EraseLines(std::size_t From, std::size_t To);

    std::filesystem::path FileName_;
    std::vector<Line> Lines_;
    bool Utf8Bom_ = false;
    bool NoFinalLineEnd_ = false;
};

} // namespace kv
