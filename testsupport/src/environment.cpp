/*
 * Changes process-wide state for the length of a scope: environment variables, the locale and the
 * file size limit with its signal. Destructors undo the change, the locale by going back to "C".
 */
#include "kv_test_environment.h"

#include <clocale>
#include <csignal>
#include <cstdlib>

namespace kv::test {
namespace {

void apply(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

}  // namespace

EnvGuard::~EnvGuard() {
  // Newest first, so a name set twice ends at its first value: 1 changed to 2 and then 3 goes back
  // to 2, then 1.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
}

void EnvGuard::set(const std::string& name, std::optional<std::string> value) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  apply(name, value);
}

CommaLocale::CommaLocale() : active_(std::setlocale(LC_ALL, comma_locale_name) != nullptr) {}

CommaLocale::~CommaLocale() { std::setlocale(LC_ALL, "C"); }

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  ::getrlimit(RLIMIT_FSIZE, &old_);
  // By default this signal ends the process; ignored, a write past the limit fails with EFBIG
  // instead.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_;
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace kv::test
