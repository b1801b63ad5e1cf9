/*
 * Gives a test a folder of its own that is deleted with its contents at scope end, optionally as
 * the current directory, and writes raw bytes to files.
 */
#include "kv_test_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kv::test {

TempFolder::TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}

TempFolder::TempFolder(const std::filesystem::path& parent) {
  std::string pattern = (parent / "kv_test_XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form reports failure without throwing, as a destructor must not throw.
  std::filesystem::remove_all(path_, ec);
}

WorkFolder::WorkFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }

WorkFolder::~WorkFolder() {
  // Back out before the folder goes.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace kv::test
