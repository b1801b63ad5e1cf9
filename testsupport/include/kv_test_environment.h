// Test support: environment variables, the C locale and the file-size limit,
// set for a test and put back when it ends.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

// Sets or unsets variables and restores their old values on destruction.
class EnvGuard {
 public:
  EnvGuard() = default;
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  // Nothing unsets the variable.
  void set(const std::string& name, std::optional<std::string> value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A locale that writes numbers with a decimal comma, as a host's user may have.
inline constexpr const char* comma_locale_name = "de_DE.UTF-8";
inline constexpr const char* missing_comma_locale = "the de_DE.UTF-8 locale is not installed; run scripts/setup";

// Switches the process to the comma locale (as a Qt host does with the
// user's locale) for its lifetime; active() is false when it is missing.
class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  bool active_;
};

// A full disk as a writer sees it: files may not grow past `bytes` (a write
// beyond fails with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

}  // namespace kv::test
