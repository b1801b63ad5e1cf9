/*
 * Keeps named wavelength lists as numbered sections of one INI file object, Ini_, which the
 * constructor fills and which the queries read afresh at each call. Add and Replace pass their set
 * through Checked before they change anything, then Write rebuilds the whole section; the edits
 * reach the disk with Save. There are two ways to read a set: Wavelengths turns bad values into 0,
 * while CalibrationLines refuses the whole set and says why. A set's number is part of its section
 * name, so after a Delete the numbers obtained earlier from Find or Add may point at another set.
 */
#include "wavelength_sets.h"

#include "kv_dataops.h"
#include "kv_text_files.h"
#include "own_ini_file.h"
#include "qt_text.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace lumeris {

namespace {

constexpr const char *CountSection = "SettingCount";
constexpr const char *CountKey = "TotalCount";
constexpr const char *NameKey = "name";
constexpr const char *LinesKey = "count";

constexpr std::array MercuryLines{253.652, 296.728, 302.15,  313.155, 334.148, 365.015,
                                  404.656, 407.783, 435.833, 546.074, 576.96,  579.066};
constexpr std::array ArgonLines{696.543, 706.722, 710.748, 727.294, 738.393, 750.387, 763.511, 772.376, 794.818,
                                800.616, 811.531, 826.452, 842.465, 852.144, 866.794, 912.297, 922.45};
// The spans view the two arrays above, which live as long as the program, so LampTables can hand
// them out without copying.
constexpr std::array<TLampTable, 2> Lamps{{{"Mercury", MercuryLines}, {"Argon", ArgonLines}}};

std::string LineKey(int Line) { return "w" + std::to_string(Line); }

// Max must not be negative, as std::clamp needs ordered bounds. With Max 10000, -5 becomes 0 and
// 20000 becomes 10000.
int Clamp(int Value, int Max) { return std::clamp(Value, 0, Max); }

// Readers drop one pair of matching quotes around a value, so a name that
// is itself quoted gets one more pair to come back as it was.
std::string StoredName(const std::string &Name) {
    // Two characters are the least that can form a pair, so a name that is a single quote mark is
    // stored as it is. 'Lab' with its single quotes is stored as "'Lab'".
    const bool quoted =
        Name.size() >= 2 && (Name.front() == '"' || Name.front() == '\'') && Name.back() == Name.front();
    return quoted ? '"' + Name + '"' : Name;
}

// Erases a section and any later one of the same name (a file edited by
// hand), which would otherwise take its place.
void EraseEverySection(kv::IniFile &Ini, const std::string &Section) {
    while (Ini.SectionExists(Section)) Ini.EraseSection(Section);
}

} // namespace

std::span<const TLampTable> LampTables() { return Lamps; }

std::vector<TWavelengthSet> InstalledWavelengthSets() {
    std::vector<TWavelengthSet> sets;
    TWavelengthSet both{"Mercury-Argon", {}};
    for (const TLampTable &lamp : Lamps) {
        sets.push_back({lamp.Name, {lamp.Lines.begin(), lamp.Lines.end()}});
        // Appending keeps the combined list ascending, because the last mercury line (579.066)
        // lies below the first argon line (696.543); 12 and 17 lines make 29.
        both.Wavelengths.insert(both.Wavelengths.end(), lamp.Lines.begin(), lamp.Lines.end());
    }
    sets.push_back(std::move(both));
    return sets;
}

bool InstallWavelengthSets(const std::filesystem::path &Folder) {
    const std::filesystem::path file = Folder / WavelengthSetsFileName;
    std::error_code error;
    // A failed existence check counts as "exists", so a file that may be there but cannot be
    // examined is not overwritten.
    if (std::filesystem::exists(file, error) || error) return false;
    std::filesystem::create_directories(Folder, error);
    // With no file there the object starts without sets, so the three Adds below take the numbers
    // 1, 2 and 3 in the order of InstalledWavelengthSets.
    TWavelengthSetFile sets(file);
    for (const TWavelengthSet &set : InstalledWavelengthSets()) sets.Add(set);
    sets.Save();
    return true;
}

std::string SetSectionName(int Number) { return "Calibration Setting_" + std::to_string(Number); }

std::string TrimmedSetName(std::string_view Name) { return std::string(kv::TrimBlanks(Name)); }

std::optional<std::string> SetNameProblem(std::string_view Name) {
    const std::string name = TrimmedSetName(Name);
    if (name.empty()) return "Please Enter Set Name!";
    // The cast matters where char is signed: the bytes of a UTF-8 letter such as "é" would be
    // negative, fall below 0x20 and have the name refused.
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
    if (control) return "A set name cannot contain line breaks or other control characters.";
    return std::nullopt;
}

TWavelengthSetFile::TWavelengthSetFile(const std::filesystem::path &FileName)
    : Ini_(ReadOwnIniFile(FileName, "The wavelength set file", "its sets are not offered")) {}

int TWavelengthSetFile::Count() const { return Clamp(Ini_.ReadInteger(CountSection, CountKey, 0), MaxWavelengthSets); }

std::string TWavelengthSetFile::Name(int Number, std::string_view DefaultName) const {
    return Ini_.ReadString(SetSectionName(Number), NameKey, DefaultName);
}

std::vector<double> TWavelengthSetFile::Wavelengths(int Number) const {
    const std::string section = SetSectionName(Number);
    const int count = Clamp(Ini_.ReadInteger(section, LinesKey, 0), MaxSetWavelengths);
    // Sized in advance, so line j stays at index j - 1 and an unreadable value leaves a 0 in its
    // place instead of shifting the later ones.
    std::vector<double> lines(static_cast<std::size_t>(count));
    for (int j = 1; j <= count; ++j)
        lines[static_cast<std::size_t>(j - 1)] = Ini_.ReadFloat(section, "W" + std::to_string(j), 0);
    return lines;
}

TWavelengthSetFile::TLines TWavelengthSetFile::CalibrationLines(int Number) const {
    const std::string section = SetSectionName(Number);
    // Returns a fresh TLines without wavelengths, so lines collected before the fault are dropped
    // and the caller never gets part of a set.
    const auto damaged = [&](const std::string &Fault) {
        return TLines{{},
                      "The wavelength set \"" + Name(Number, "Set_" + std::to_string(Number)) + "\" (" + section +
                          ") has no lines to show: " + Fault + "."};
    };
    // Quotes the stored text for a message, cut to 40 bytes: a value of 45 shows its first 40
    // followed by three dots.
    const auto shown = [&](const std::string &Key) {
        constexpr std::size_t MaxShown = 40;
        const std::string value = Ini_.ReadString(section, Key, "");
        return "\"" + value.substr(0, MaxShown) + (value.size() > MaxShown ? "...\"" : "\"");
    };
    if (!Ini_.ValueExists(section, LinesKey)) return damaged("it has no count");
    // Used as ReadInteger's default, it tells text that is no integer from a real 0 or negative
    // count, which gets its own message below.
    constexpr std::int32_t NotAnInteger = std::numeric_limits<std::int32_t>::min();
    const std::int32_t count = Ini_.ReadInteger(section, LinesKey, NotAnInteger);
    if (count == NotAnInteger) return damaged("its count " + shown(LinesKey) + " is not a whole number");
    if (count < 1) return damaged("its count is " + std::to_string(count));
    // The count is compared as read, not cut: 10001 is refused here, while Wavelengths would
    // return the first 10000 lines.
    if (count > MaxSetWavelengths)
        return damaged("its count " + std::to_string(count) + " is more than " + std::to_string(MaxSetWavelengths));
    TLines lines;
    for (int j = 1; j <= count; ++j) {
        const std::string key = LineKey(j);
        if (!Ini_.ValueExists(section, key)) return damaged("line " + key + " is missing");
        // NaN as the default makes unreadable text fail the isfinite test below; a default of 0
        // would fail too, but only through the test for values above 0.
        const double w = Ini_.ReadFloat(section, key, std::numeric_limits<double>::quiet_NaN());
        if (!(std::isfinite(w) && w > 0)) return damaged("line " + key + " " + shown(key) + " is not a wavelength");
        lines.Wavelengths.push_back(w);
    }
    return lines;
}

int TWavelengthSetFile::Find(std::string_view Name) const {
    const QString wanted = FromView(Name);
    // Runs from the highest number down, so of two sets with the same name the later one is found.
    for (int i = Count(); i >= 1; --i) {
        const std::string name = this->Name(i, SetSectionName(i));
        if (QString::fromStdString(name).compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return 0;
}

int TWavelengthSetFile::Add(const TWavelengthSet &Set) {
    // Checked throws before the first write, so a refused set does not raise the count.
    const TWavelengthSet set = Checked(Set);
    const int number = Count() + 1;
    Ini_.WriteInteger(CountSection, CountKey, number);
    Write(number, set.Name, set.Wavelengths);
    return number;
}

void TWavelengthSetFile::Replace(int Number, const TWavelengthSet &Set) {
    // Unlike Delete, which ignores a number out of range, this throws, and does so before the set
    // itself is checked.
    if (Number < 1 || Number > Count())
        throw std::out_of_range("Wavelength set " + std::to_string(Number) + " does not exist");
    const TWavelengthSet set = Checked(Set);
    Write(Number, set.Name, set.Wavelengths);
}

void TWavelengthSetFile::Delete(int Number) {
    const int count = Count();
    if (Number < 1 || Number > count) return;
    // The later sets move down one number by renaming their sections, which
    // keeps each as the file holds it: its name and values as written, and
    // no section made for a set that a damaged count names but the file
    // lacks.
    EraseEverySection(Ini_, SetSectionName(Number));
    // Goes upwards so that each target name has just been freed. Deleting 2 of 5 renames 3 to 2, 4
    // to 3 and 5 to 4, and the count becomes 4.
    for (int j = Number + 1; j <= count; ++j) Ini_.RenameSection(SetSectionName(j), SetSectionName(j - 1));
    Ini_.WriteInteger(CountSection, CountKey, count - 1);
}

void TWavelengthSetFile::Save() const { Ini_.Save(); }

// Works on its own copy, so the caller's set keeps its untrimmed name and its order of lines.
TWavelengthSet TWavelengthSetFile::Checked(TWavelengthSet Set) {
    if (const auto problem = SetNameProblem(Set.Name)) throw std::invalid_argument(*problem);
    if (Set.Wavelengths.size() > static_cast<std::size_t>(MaxSetWavelengths))
        throw std::invalid_argument("A wavelength set holds at most " + std::to_string(MaxSetWavelengths) +
                                    " wavelengths.");
    Set.Name = TrimmedSetName(Set.Name);
    auto &lines = Set.Wavelengths;
    // The sort takes first and last index, both inclusive; an empty list has no last index and is
    // left out.
    if (!lines.empty()) kv::QuickSortReals(lines, 0, static_cast<int>(lines.size()) - 1);
    return Set;
}

void TWavelengthSetFile::Write(int Number, const std::string &Name, const std::vector<double> &Lines) {
    const std::string section = SetSectionName(Number);
    // Erasing first removes lines the new set does not overwrite: when 5 lines replace 12, w6 to
    // w12 would otherwise stay behind.
    Ini_.EraseSection(section);
    Ini_.WriteString(section, NameKey, StoredName(Name));
    Ini_.WriteInteger(section, LinesKey, static_cast<std::int32_t>(Lines.size()));
    for (std::size_t j = 0; j < Lines.size(); ++j) Ini_.WriteFloat(section, LineKey(static_cast<int>(j) + 1), Lines[j]);
}

int CountSubstring(std::string_view Pattern, std::string_view Text) {
    // Without this an empty pattern would match at each position and at the end, 4 times in "abc".
    if (Pattern.empty()) return 0;
    int count = 0;
    for (std::size_t at = Text.find(Pattern); at != std::string_view::npos; at = Text.find(Pattern, at + 1)) ++count;
    return count;
}

} // namespace lumeris
