#include "own_ini_file.h"

#include "kv_text_files.h"

#include <string>
#include <system_error>

namespace lumeris {

namespace {

namespace fs = std::filesystem;

// Text without a single section (junk), or a last line without its line end:
// a write cut short ("avgNum=34" cut to "avgNum=3" must not be taken for a
// value), a file of zeros after a crash.
bool IsDamaged(std::string_view Bytes, const kv::IniFile &Ini) {
    const bool text = Bytes.find_first_not_of(" \t\r\n") != std::string_view::npos;
    const bool cut = !Bytes.empty() && Bytes.back() != '\n';
    return cut || (text && Ini.ReadSections().empty());
}

[[noreturn]] void KeepDamaged(const fs::path &File, std::string_view Kind, std::string_view Consequence) {
    fs::path bad = File;
    bad += ".bad";
    std::error_code ec;
    fs::rename(File, bad, ec);
    const std::string what =
        std::string(Kind) + " \"" + File.string() + "\" is damaged: " + std::string(Consequence) + ".";
    if (ec) throw kv::IoError(what + " It could not be kept as \"" + bad.string() + "\": " + ec.message() + ".");
    throw kv::IoError(what + " The damaged file is kept as \"" + bad.string() + "\".");
}

} // namespace

kv::IniFile ReadOwnIniFile(const fs::path &File, std::string_view Kind, std::string_view Consequence) {
    std::error_code ec;
    if (!fs::is_regular_file(File, ec)) return kv::IniFile(File); // missing, or unreadable: its own error
    if (fs::file_size(File, ec) > MaxOwnIniFileBytes && !ec) KeepDamaged(File, Kind, Consequence);
    kv::IniFile ini(File);
    if (IsDamaged(kv::ReadFileBytes(File), ini)) KeepDamaged(File, Kind, Consequence);
    return ini;
}

} // namespace lumeris
