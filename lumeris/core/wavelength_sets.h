// Named sets of calibration lines, kept in "WavelengthSets.ini" in AppData:
//
//   [SettingCount]          TotalCount=N
//   [Calibration Setting_i] name=..., count=M, w1=... wM=...   (i = 1..N)
//
// Sets are numbered 1..N without gaps; a set's number is its section's.
// Sets 1..3 are the fixed ones, which the editor neither edits nor deletes
// (a save under the same name still replaces one). Keys are compared without
// regard to case, so "w1" and "W1" are one key; wavelengths are written with
// "." and read with "." or a Windows installation's ",".
#pragma once

#include "kv_ini_file.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

inline constexpr const char *WavelengthSetsFileName = "WavelengthSets.ini";

inline constexpr int FixedWavelengthSets = 3;
// Counts read from the file are cut to these, so a damaged file cannot make
// a reader build millions of rows.
inline constexpr int MaxWavelengthSets = 10000;
inline constexpr int MaxSetWavelengths = 10000;

struct TWavelengthSet {
    std::string Name;
    std::vector<double> Wavelengths;
};

// The built-in lamp lines the editor offers (nm): "Mercury" and "Argon".
struct TLampTable {
    const char *Name;
    std::span<const double> Lines;
};
std::span<const TLampTable> LampTables();

// The fixed sets an installation starts with, from the lamp tables:
// "Mercury", "Argon" and "Mercury-Argon" (the lines of both).
std::vector<TWavelengthSet> InstalledWavelengthSets();
// Writes them as sets 1..3 of WavelengthSetsFileName in Folder (made when
// missing), unless that file exists already; whether it wrote the file.
// Throws kv::IoError.
bool InstallWavelengthSets(const std::filesystem::path &Folder);

// "Calibration Setting_" + Number.
std::string SetSectionName(int Number);

// The name as a set stores it: blanks around it trimmed.
std::string TrimmedSetName(std::string_view Name);
// Why a (trimmed) name cannot name a set, or nothing when it can: empty
// ("Please Enter Set Name!"), or holding a line break or another control
// character, which the file could not keep on its one line.
std::optional<std::string> SetNameProblem(std::string_view Name);

class TWavelengthSetFile {
  public:
    // Reads the file; a missing one holds no sets and Save creates it.
    // Throws kv::IoError when it exists but cannot be read, or when it is
    // damaged (ReadOwnIniFile: it is then kept as "<name>.bad", and the next
    // reader finds no sets).
    explicit TWavelengthSetFile(const std::filesystem::path &FileName);

    // "TotalCount", cut to 0..MaxWavelengthSets.
    int Count() const;
    // The set's "name", or DefaultName when the key is missing.
    std::string Name(int Number, std::string_view DefaultName) const;
    // "w1".."w" + count, count cut to 0..MaxSetWavelengths; a missing value
    // or one that is not a number reads as 0.
    std::vector<double> Wavelengths(int Number) const;
    // Set Number's lines for the calibration table, or, with no lines, why
    // it has none to offer: its "count" is missing, not a whole number, below
    // 1 or above MaxSetWavelengths, or one of its lines is missing or not a
    // number above 0. Problem names the set (its name, "Set_" + Number
    // without one) and is empty when Wavelengths are the set's lines.
    struct TLines {
        std::vector<double> Wavelengths;
        std::string Problem;
    };
    TLines CalibrationLines(int Number) const;
    // The last set (1..Count) whose name, or section name when it has none,
    // equals Name without regard to case in the user's locale; 0 when none.
    int Find(std::string_view Name) const;

    // Each write below sorts the wavelengths ascending and throws
    // std::invalid_argument with SetNameProblem's text for a name that
    // cannot be stored; nothing changes then.
    // Writes the set as number Count() + 1 and returns that number.
    int Add(const TWavelengthSet &Set);
    // Erases set Number's section and writes Set into it (1..Count).
    void Replace(int Number, const TWavelengthSet &Set);
    // Removes set Number (1..Count; anything else does nothing): the later
    // sets move down one number and the count drops by one.
    void Delete(int Number);

    // Writes the file atomically. Throws kv::IoError.
    void Save() const;

  private:
    // The set as it is stored: name checked and trimmed, lines sorted.
    static TWavelengthSet Checked(TWavelengthSet Set);
    // Erases the section and writes the name, count and lines.
    void Write(int Number, const std::string &Name, const std::vector<double> &Lines);

    kv::IniFile Ini_;
};

// How often Pattern occurs in Text, overlapping matches counted ("aa" occurs
// twice in "aaa"); 0 for an empty pattern.
int CountSubstring(std::string_view Pattern, std::string_view Text);

} // namespace lumeris
