// The INI reader and writer (kv::IniFile) on arbitrary file content: every
// read, then the promises of the writer. The text written back reads as the
// same sections, keys and values and is written the same again; a written
// or added value reads back.
#include "fuzz_support.h"

#include "kv_ini_file.h"
#include "kv_text_files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using kv::IniFile;
using kv::fuzz::Require;

// Enough to reach every kind of line without slowing the run down on long
// files (lookups are linear).
constexpr std::size_t MaxSectionsChecked = 16;
constexpr std::size_t MaxKeysChecked = 16;

void ReadEverything(const IniFile &Ini) {
    const std::vector<std::string> sections = Ini.ReadSections();
    for (std::size_t s = 0; s < sections.size() && s < MaxSectionsChecked; ++s) {
        Require(Ini.SectionExists(sections[s]), "a listed section exists");
        const std::vector<std::string> keys = Ini.ReadSection(sections[s]);
        for (std::size_t k = 0; k < keys.size() && k < MaxKeysChecked; ++k) {
            Require(Ini.ValueExists(sections[s], keys[k]), "a listed key exists");
            (void)Ini.ReadInteger(sections[s], keys[k], 7);
            (void)Ini.ReadFloat(sections[s], keys[k], 7.5);
            (void)Ini.ReadBool(sections[s], keys[k], true);
        }
    }
}

// What a reader of the file sees: the sections and, for the first of them,
// their keys and values.
std::vector<std::string> Contents(const IniFile &Ini) {
    std::vector<std::string> seen;
    const std::vector<std::string> sections = Ini.ReadSections();
    for (std::size_t s = 0; s < sections.size() && s < MaxSectionsChecked; ++s) {
        seen.push_back("[" + sections[s] + "]");
        const std::vector<std::string> keys = Ini.ReadSection(sections[s]);
        for (std::size_t k = 0; k < keys.size() && k < MaxKeysChecked; ++k)
            seen.push_back(keys[k] + "=" + Ini.ReadString(sections[s], keys[k], "<none>"));
    }
    return seen;
}

IniFile Reread(const IniFile &Ini) {
    return IniFile(kv::fuzz::WriteScratchFile("reread.ini", Ini.Text()));
}

// Writes that the file's own names may refuse (a key read from a line such
// as "[name=1" starts with "["); anything else is a fault.
template <class Write> bool Attempt(Write &&W) {
    try {
        W();
        return true;
    } catch (const std::invalid_argument &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
    std::optional<IniFile> read;
    try {
        read.emplace(kv::fuzz::WriteScratchFile("para.ini", bytes));
    } catch (const kv::IoError &) {
        return 0; // UTF-16 files are refused
    }
    IniFile &ini = *read;
    ReadEverything(ini);
    const std::vector<std::string> before = Contents(ini);
    const IniFile reread = Reread(ini);
    Require(Contents(reread) == before, "the unchanged text reads as the file did");
    Require(reread.Text() == ini.Text(), "the text written reads back into the same text");

    const std::vector<std::string> sections = ini.ReadSections();
    if (!sections.empty()) {
        const std::string &first = sections.front();
        const std::vector<std::string> keys = ini.ReadSection(first);
        if (!keys.empty() &&
            Attempt([&] { ini.WriteString(first, keys.front(), "written value"); }))
            Require(Reread(ini).ReadString(first, keys.front(), "") == "written value",
                    "a rewritten value reads back");
        if (Attempt([&] { ini.WriteInteger(first, "fuzz added key", -17); }))
            Require(Reread(ini).ReadInteger(first, "fuzz added key", 0) == -17,
                    "an added key reads back");
        if (!keys.empty()) {
            ini.DeleteKey(first, keys.front());
            // Only the first of equal keys goes; another may now answer.
            (void)Reread(ini);
        }
        // A later section of the same name takes the place of the erased one.
        ini.EraseSection(sections.back());
        (void)Reread(ini);
        if (!kv::EqualsNoCase(first, "fuzz renamed")) {
            const std::vector<std::string> before = ini.ReadSection(first);
            ini.RenameSection(first, "Fuzz Renamed");
            const IniFile renamed = Reread(ini);
            Require(!renamed.SectionExists(first) && renamed.ReadSection("fuzz renamed") == before,
                    "a renamed section keeps its keys under its new name only");
        }
    }
    if (Attempt([&] { ini.WriteFloat("Fuzz Section", "value", 0.125); }))
        Require(Reread(ini).ReadFloat("fuzz section", "VALUE", 0) == 0.125,
                "a new section reads back");
    return 0;
}
