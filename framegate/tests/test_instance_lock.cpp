// The single-instance lock file: where it lives and who may hold it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "instance_lock.h"
#include "kv_test_environment.h"
#include "kv_test_folders.h"

namespace {

using framegate::InstanceLock;
using framegate::instanceLockFolder;
using kv::test::EnvGuard;
using kv::test::TempFolder;

class InstanceLockTest : public ::testing::Test {
 protected:
  TempFolder runtime;
  TempFolder cache;
  EnvGuard env;

  void SetUp() override {
    env.set("XDG_RUNTIME_DIR", runtime.path().string());
    env.set("XDG_CACHE_HOME", cache.path().string());
  }
  std::filesystem::path cacheFolder() const { return cache.path() / "korvane"; }
};

TEST_F(InstanceLockTest, LivesInThePrivateRuntimeFolder) {
  EXPECT_EQ(instanceLockFolder(), runtime.path());
  InstanceLock lock;
  ASSERT_TRUE(lock.acquire());
  EXPECT_TRUE(std::filesystem::is_regular_file(runtime.path() / "KorvaneLineCameraEngineOneInstance"));
}

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
  InstanceLock first;
  InstanceLock second;
  ASSERT_TRUE(first.acquire());
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_TRUE(second.acquire());
}

TEST_F(InstanceLockTest, MovingKeepsTheLockAndDestructionReleasesIt) {
  {
    InstanceLock first;
    ASSERT_TRUE(first.acquire());
    InstanceLock moved(std::move(first));
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(InstanceLock().acquire());
  }
  EXPECT_TRUE(InstanceLock().acquire());
}

TEST_F(InstanceLockTest, FallsBackToAPrivateCacheFolder) {
  // Unset, relative or writable by others: the runtime folder is not used.
  const auto fallBack = [&] {
    const auto folder = instanceLockFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, cacheFolder());
    struct stat st {};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  };
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  fallBack();
  env.set("XDG_RUNTIME_DIR", "relative/run");
  fallBack();
  TempFolder shared;
  std::filesystem::permissions(shared.path(), std::filesystem::perms::all);
  env.set("XDG_RUNTIME_DIR", shared.path().string());
  fallBack();
  EXPECT_TRUE(InstanceLock().acquire());
}

TEST_F(InstanceLockTest, CacheFolderFollowsHomeWithoutXdgCacheHome) {
  TempFolder home;
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  env.set("XDG_CACHE_HOME", std::nullopt);
  env.set("HOME", home.path().string());
  EXPECT_EQ(instanceLockFolder(), home.path() / ".cache" / "korvane");
}

TEST_F(InstanceLockTest, RefusesAFolderOthersMayWriteTo) {
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  std::filesystem::create_directory(cacheFolder());
  std::filesystem::permissions(cacheFolder(), std::filesystem::perms::all);
  EXPECT_FALSE(instanceLockFolder());
  EXPECT_FALSE(InstanceLock().acquire());
}

TEST_F(InstanceLockTest, DoesNotFollowASymbolicLink) {
  const auto target = runtime.path() / "elsewhere";
  std::filesystem::create_symlink(target, runtime.path() / "KorvaneLineCameraEngineOneInstance");
  EXPECT_FALSE(InstanceLock().acquire());
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
