#include "kv_file_lookup.h"

#include "kv_text_files.h"

#include <system_error>

namespace kv {

namespace fs = std::filesystem;

fs::path ResolveFileNoCase(const fs::path &Folder, std::string_view Name) {
    fs::path exact = Folder / Name;
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;

    // Directory order is arbitrary; the smallest matching name keeps the
    // choice stable when several spellings exist.
    fs::path best;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!EqualsNoCase(name, Name) || it->is_directory(ec)) continue;
        if (best.empty() || name < best.filename().string()) best = it->path();
    }
    return best.empty() ? exact : best;
}

} // namespace kv
