// Test support: a private temporary folder per test, and a switch to a
// locale that writes numbers with a decimal comma.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kv::test {

// A fresh folder under the system's temporary folder, removed with its
// content at the end of the test; tests running in parallel never share one.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kv_test_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        Path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(Path_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &Path() const { return Path_; }
    std::filesystem::path operator/(std::string_view Name) const { return Path_ / Name; }

  private:
    std::filesystem::path Path_;
};

// Writes a file byte for byte, as another program (or Windows) left it.
inline void WriteBytes(const std::filesystem::path &File, std::string_view Bytes) {
    std::ofstream(File, std::ios::binary) << Bytes;
}

inline constexpr const char *CommaLocaleName = "de_DE.UTF-8";
inline constexpr const char *MissingCommaLocale =
    "the de_DE.UTF-8 locale is not installed; run scripts/setup";

// Switches the process to de_DE.UTF-8 (as a Qt host does with the user's
// locale) for its lifetime. Active() is false when that locale is missing.
class CommaLocale {
  public:
    CommaLocale() : Active_(std::setlocale(LC_ALL, CommaLocaleName) != nullptr) {}
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;

    bool Active() const { return Active_; }

  private:
    bool Active_;
};

} // namespace kv::test
