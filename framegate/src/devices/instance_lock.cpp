#include "instance_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace framegate {
namespace {

bool isPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::filesystem::path> absoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeFolder() {
  if (auto home = absoluteEnv("HOME")) return home;
  const passwd* user = ::getpwuid(::geteuid());
  if (!user || !user->pw_dir || user->pw_dir[0] != '/') return std::nullopt;
  return std::filesystem::path(user->pw_dir);
}

// $XDG_CACHE_HOME (or ~/.cache) / korvane, made private to the user.
std::optional<std::filesystem::path> cacheLockFolder() {
  auto cache = absoluteEnv("XDG_CACHE_HOME");
  if (!cache) {
    auto home = homeFolder();
    if (!home) return std::nullopt;
    cache = *home / ".cache";
  }
  std::error_code ec;
  std::filesystem::create_directories(*cache, ec);
  const std::filesystem::path folder = *cache / "korvane";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isPrivateFolder(folder)) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> instanceLockFolder() {
  if (auto runtime = absoluteEnv("XDG_RUNTIME_DIR"); runtime && isPrivateFolder(*runtime)) return runtime;
  return cacheLockFolder();
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool InstanceLock::acquire() {
  if (held()) return true;
  heldElsewhere_ = false;
  const auto folder = instanceLockFolder();
  if (!folder) return false;
  const std::filesystem::path file = *folder / kInstanceLockName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::release() {
  // The file stays: removing it would let a late opener lock an unlinked file.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace framegate
