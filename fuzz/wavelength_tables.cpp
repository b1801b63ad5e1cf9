// The wavelength calibration's files. The input's last byte picks which:
// a calibration table (*.cal), read by ParseCalTable; or the wavelength-set
// file "WavelengthSets.ini", read as the set editor reads it and then
// changed (a set added, replaced or deleted, by the same byte) and saved.
// A table taken holds finite wavelengths within the line limit and reads
// back from its own text; the sets' counts stay within their limits, each
// set is found under its name, a change moves only what it should, and a
// saved file reads back as the sets before it.
#include "fuzz_support.h"

#include "cal_table_file.h"
#include "wavelength_sets.h"

#include "kv_text_files.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Require;
using namespace lumeris;

bool Close(double Read, double Written) {
    if (std::isnan(Written)) return std::isnan(Read);
    if (std::isinf(Written)) return Read == Written;
    return std::fabs(Read - Written) <= 1e-14 * std::fabs(Written);
}

bool CloseLines(const std::vector<double> &Read, const std::vector<double> &Written) {
    if (Read.size() != Written.size()) return false;
    for (std::size_t i = 0; i < Read.size(); ++i)
        if (!Close(Read[i], Written[i])) return false;
    return true;
}

void CalTable(const std::string &Text) {
    std::vector<TCalLine> lines;
    try {
        lines = ParseCalTable(Text);
    } catch (const CalFileError &) {
        return;
    }
    Require(!lines.empty() && lines.size() <= static_cast<std::size_t>(MaxCalLines),
            "a table holds 1..MaxCalLines lines");
    for (const TCalLine &l : lines)
        Require(std::isfinite(l.Wavelength), "a table's wavelengths are finite");
    const std::vector<TCalLine> back = ParseCalTable(CalTableText(lines));
    Require(back.size() == lines.size(), "a table reads back from its text");
    for (std::size_t i = 0; i < lines.size(); ++i)
        Require(back[i].Pixel == lines[i].Pixel && Close(back[i].Wavelength, lines[i].Wavelength),
                "a table's lines read back from its text");
}

// A set as the editor lists it, and whether the file names it (a set
// without a name is listed under its section's).
struct ListedSet {
    TWavelengthSet Set;
    bool Named = false;
};

std::vector<ListedSet> Sets(const TWavelengthSetFile &File) {
    // No value of an INI file holds a line break.
    constexpr std::string_view NoName = "\n";
    std::vector<ListedSet> sets;
    const int count = File.Count();
    Require(count >= 0 && count <= MaxWavelengthSets, "a set count within the limit");
    for (int i = 1; i <= count; ++i) {
        const std::string name = File.Name(i, NoName);
        ListedSet listed{{name == NoName ? SetSectionName(i) : name, File.Wavelengths(i)},
                         name != NoName};
        Require(listed.Set.Wavelengths.size() <= static_cast<std::size_t>(MaxSetWavelengths),
                "a set's line count within the limit");
        sets.push_back(std::move(listed));
    }
    return sets;
}

bool SameSets(const std::vector<ListedSet> &A, const std::vector<ListedSet> &B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i].Set.Name != B[i].Set.Name ||
            !CloseLines(A[i].Set.Wavelengths, B[i].Set.Wavelengths))
            return false;
    return true;
}

void SetFile(const std::string &Text, std::uint8_t Choice) {
    const fs::path file = kv::fuzz::WriteScratchFile(WavelengthSetsFileName, Text);
    std::optional<TWavelengthSetFile> sets;
    try {
        sets.emplace(file);
    } catch (const kv::IoError &) {
        return; // not a text file (UTF-16): the editor shows no sets
    }
    const std::vector<ListedSet> before = Sets(*sets);
    const int count = static_cast<int>(before.size());
    // Each search looks at every set: a few do, for a file of many sets.
    for (int i = 1; i <= std::min(count, 8); ++i)
        Require(sets->Find(before[static_cast<std::size_t>(i - 1)].Set.Name) >= i,
                "a set is found under its name");

    // The change: the mercury lines out of order, under the first set's
    // name when it can name one (it may be quoted or padded).
    TWavelengthSet change{"Mercury", {546.074, 253.652, 435.833}};
    if (count > 0 && !SetNameProblem(before[0].Set.Name)) change.Name = before[0].Set.Name;
    const ListedSet stored{{TrimmedSetName(change.Name), {253.652, 435.833, 546.074}}, true};
    const int number = count == 0 ? 0 : 1 + (Choice >> 3) % count;
    std::vector<ListedSet> expected = before;
    switch ((Choice >> 1) % 3) {
    case 0:
        if (count == MaxWavelengthSets) return;
        Require(sets->Add(change) == count + 1, "a set is added as the next number");
        expected.push_back(stored);
        break;
    case 1:
        if (number == 0) return;
        sets->Replace(number, change);
        expected[static_cast<std::size_t>(number - 1)] = stored;
        break;
    default:
        if (number == 0) return;
        sets->Delete(number);
        expected.erase(expected.begin() + (number - 1));
        for (int i = number; i < count; ++i) {
            ListedSet &moved = expected[static_cast<std::size_t>(i - 1)];
            if (!moved.Named) moved.Set.Name = SetSectionName(i);
        }
        break;
    }
    Require(SameSets(Sets(*sets), expected), "a change moves only what it should");
    sets->Save();
    Require(SameSets(Sets(TWavelengthSetFile(file)), expected), "the saved file reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();
    if ((choice & 1) == 0)
        CalTable(text);
    else
        SetFile(text, choice);
    return 0;
}
