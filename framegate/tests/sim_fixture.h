// A fixture that runs the engine over the simulated bus, with a lock folder of
// its own so that test processes never meet each other's engine lock.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "ccdusb.h"
#include "kv_test_environment.h"
#include "kv_test_folders.h"
#include "sim_camera.h"

namespace framegate::test {

struct IdentityRead {
  std::int32_t result = 0;
  std::array<char, 16> moduleNo{};
  std::array<char, 16> serialNo{};
};

// The text up to the first NUL, trailing blanks dropped.
std::string trimmed(const std::array<char, 16>& buffer);

// CCDUSB_GetModuleNoSerialNo into buffers filled with 'X' beforehand.
IdentityRead readIdentity(std::int32_t dev);

class SimBusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void load(std::string_view scenario);
  std::shared_ptr<kvsim::CameraModel> camera(std::size_t busIndex);

  // Runs the lock probe in a new process: what CCDUSB_InitDevice returned there.
  int runLockProbe();

  kv::test::TempFolder runtime;
  kv::test::EnvGuard env;
};

// A child program that only sleeps, to see that it holds none of our files.
class Sleeper {
 public:
  Sleeper();
  ~Sleeper();
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace framegate::test
