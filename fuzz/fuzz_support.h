// What the fuzz targets share: a scratch folder for parsers that read files,
// and the check that turns a broken promise of the code under test into a
// crash that libFuzzer reports and keeps.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::fuzz {

// A folder of this process's own, removed when it ends: under TMPDIR when
// that is set, else under /dev/shm when there is one.
const std::filesystem::path &ScratchFolder();

// Writes Bytes as the file Name in the scratch folder and returns its path.
std::filesystem::path WriteScratchFile(std::string_view Name, std::string_view Bytes);

// Aborts with What on stderr when Holds is false.
void Require(bool Holds, std::string_view What);

} // namespace kv::fuzz
