// The single-instance rule: one process at a time holds the camera engine.
#pragma once

#include <filesystem>
#include <optional>

namespace framegate {

inline constexpr char kInstanceLockName[] = "KorvaneLineCameraEngineOneInstance";

// The folder for the lock file: $XDG_RUNTIME_DIR, else a per-user folder under
// the user's cache folder, created on demand. A folder qualifies only when it
// belongs to this user and nobody else may write to it, so no other user can
// plant or hold the file. Nothing when no folder qualifies.
std::optional<std::filesystem::path> instanceLockFolder();

// An exclusive flock on the lock file, held from acquire() until release() or
// destruction. The lock belongs to the open file, so a second InstanceLock in
// the same process is refused as one in another process is; the descriptor is
// not inherited by child programs.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock() { release(); }
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another holder has the lock or the lock file cannot be made.
  bool acquire();
  // Whether the last acquire() failed because another holder has the lock.
  bool heldElsewhere() const { return heldElsewhere_; }
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace framegate
