#include "sim_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

extern char** environ;

namespace framegate::test {
namespace {

pid_t spawn(const char* program, char* const argv[]) {
  pid_t pid = -1;
  if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

int exitCode(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

std::string trimmed(const std::array<char, 16>& buffer) {
  std::string text(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

IdentityRead readIdentity(std::int32_t dev) {
  IdentityRead read;
  read.moduleNo.fill('X');
  read.serialNo.fill('X');
  read.result = CCDUSB_GetModuleNoSerialNo(dev, read.moduleNo.data(), read.serialNo.data());
  return read;
}

void SimBusTest::SetUp() {
  env.set("KVUSB_BACKEND", "sim");
  env.set("KVUSB_SIM_SCENARIO", "default");
  env.set("XDG_RUNTIME_DIR", runtime.path().string());
  kvsim::bus().clear();
  // Replies that never come time out at once.
  kvsim::bus().setVirtualClock(true);
}

void SimBusTest::TearDown() {
  CCDUSB_UnInitDevice();
  kvsim::bus().clear();
}

void SimBusTest::load(std::string_view scenario) {
  ASSERT_TRUE(kvsim::loadScenario(scenario, kvsim::bus())) << scenario;
}

std::shared_ptr<kvsim::CameraModel> SimBusTest::camera(std::size_t busIndex) {
  return kvsim::cameraAt(kvsim::bus(), busIndex);
}

int SimBusTest::runLockProbe() {
  char program[] = FRAMEGATE_LOCK_PROBE;
  char* const argv[] = {program, nullptr};
  return exitCode(spawn(program, argv));
}

Sleeper::Sleeper() {
  char program[] = "sleep";
  char seconds[] = "60";
  char* const argv[] = {program, seconds, nullptr};
  pid_ = spawn(program, argv);
  EXPECT_GT(pid_, 0);
}

Sleeper::~Sleeper() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace framegate::test
