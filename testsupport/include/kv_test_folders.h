// Test support: folders of a test's own, and files written as another
// program left them.
#pragma once

#include <filesystem>
#include <string_view>

namespace kv::test {

// A fresh folder (mode 0700) under the system's temporary folder, or under
// Parent, removed with its content at the end; tests running in parallel
// never share one.
class TempFolder {
 public:
  TempFolder();
  explicit TempFolder(const std::filesystem::path& parent);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A fresh temporary folder as the current directory for the object's life:
// code that keeps its files under the working directory (AppData/) gets a
// folder of its own per test.
class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  std::filesystem::path previous_;
};

// Writes a file byte for byte, as another program (or Windows) left it.
void write_bytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kv::test
