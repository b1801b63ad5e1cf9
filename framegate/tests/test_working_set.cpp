// Device numbers and the working set.
#include <gtest/gtest.h>

#include "working_set.h"

namespace {

using framegate::WorkingSet;

// A device number must lie between 1 and the smaller of 8 and the number found: with 10 found, 8
// is valid and 9 is not.
TEST(WorkingSet, ValidDevicesAreInOneToEightAndAmongThoseFound) {
  WorkingSet set;
  EXPECT_FALSE(set.isValid(1));  // nothing found yet
  const struct {
    std::int32_t found;
    std::int32_t dev;
    bool valid;
  } cases[] = {
      {3, -1, false}, {3, 0, false}, {3, 1, true},   {3, 3, true},  {3, 4, false},
      {3, 9, false},  {10, 8, true}, {10, 9, false}, {0, 1, false}, {-2, 1, false},
  };
  for (const auto& c : cases) {
    set.reset(c.found);
    EXPECT_EQ(set.isValid(c.dev), c.valid) << c.found << " found, device " << c.dev;
  }
  set.reset(-2);
  // A negative count, as from a failed search, is held as 0 devices.
  EXPECT_EQ(set.ownDeviceCount(), 0);
}

TEST(WorkingSet, AddActivateAndRemove) {
  WorkingSet set;
  set.reset(2);
  // activate() reports failure for a device outside the set and does not add it.
  EXPECT_FALSE(set.activate(1, true));  // not in the working set: nothing changes
  EXPECT_FALSE(set.slot(1).active);

  set.add(1);
  EXPECT_TRUE(set.slot(1).inWorkingSet);
  // add() also activates, so no separate call is needed.
  EXPECT_TRUE(set.slot(1).active);
  // Deactivating keeps the membership; only remove() clears both flags.
  EXPECT_TRUE(set.activate(1, false));
  EXPECT_TRUE(set.slot(1).inWorkingSet);
  EXPECT_FALSE(set.slot(1).active);
  EXPECT_TRUE(set.activate(1, true));
  EXPECT_TRUE(set.slot(1).active);
  EXPECT_FALSE(set.slot(2).inWorkingSet);

  set.remove(1);
  EXPECT_FALSE(set.slot(1).inWorkingSet);
  EXPECT_FALSE(set.slot(1).active);
}

TEST(WorkingSet, ResetEmptiesTheSetButKeepsTheLastClassification) {
  WorkingSet set;
  set.reset(8);
  for (int dev = 1; dev <= 8; ++dev) set.add(dev);
  set.slot(2).cameraType = 5;
  // Differs from the 3 expected after the reset, so the check below proves that the timing class
  // is really put back.
  set.slot(2).timingClass = 0;
  set.slot(2).bitMode = 16;

  set.reset(8);
  for (int dev = 1; dev <= 8; ++dev) {
    EXPECT_FALSE(set.slot(dev).inWorkingSet);
    EXPECT_FALSE(set.slot(dev).active);
    EXPECT_EQ(set.slot(dev).timingClass, 3);
  }
  EXPECT_EQ(set.slot(2).cameraType, 5);
  EXPECT_EQ(set.slot(2).bitMode, 16);
}

}  // namespace
