// Finding existing files whatever the case of their names: data copied from
// a Windows installation keeps any spelling ("Para.Ini", "AIC.CAL").
#pragma once

#include <filesystem>
#include <string_view>

namespace kv {

// Folder / Name when that exists; otherwise the first entry of Folder, in
// name order, that is not a folder and whose name equals Name without regard
// to ASCII case; otherwise Folder / Name, the name to create the file under.
std::filesystem::path ResolveFileNoCase(const std::filesystem::path &Folder, std::string_view Name);

} // namespace kv
