#include "fuzz_support.h"

#include "kv_test_folders.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace kv::fuzz {

namespace {

// TMPDIR when set, else a memory file system when there is one: the targets
// write a file or two per input.
std::filesystem::path ScratchParent() {
    if (std::getenv("TMPDIR") == nullptr) {
        std::error_code ec;
        if (std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}

} // namespace

const std::filesystem::path &ScratchFolder() {
    static const kv::test::TempFolder folder(ScratchParent());
    return folder.path();
}

std::filesystem::path WriteScratchFile(std::string_view Name, std::string_view Bytes) {
    std::filesystem::path file = ScratchFolder() / Name;
    kv::test::write_bytes(file, Bytes);
    return file;
}

void Require(bool Holds, std::string_view What) {
    if (Holds) return;
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(What.size()), What.data());
    std::abort();
}

} // namespace kv::fuzz
