#include "working_set.h"

#include <algorithm>

namespace framegate {

void WorkingSet::reset(std::int32_t count) {
  ownDeviceCount_ = std::max<std::int32_t>(count, 0);
  for (DeviceSlot& s : slots_) {
    s.inWorkingSet = false;
    s.active = false;
    s.timingClass = kUnclassifiedTimingClass;
    s.streams = true;
  }
}

void WorkingSet::add(std::int32_t dev) {
  slot(dev).inWorkingSet = true;
  slot(dev).active = true;
}

void WorkingSet::remove(std::int32_t dev) {
  slot(dev).inWorkingSet = false;
  slot(dev).active = false;
}

bool WorkingSet::activate(std::int32_t dev, bool active) {
  if (!slot(dev).inWorkingSet || (active && !slot(dev).streams)) return false;
  slot(dev).active = active;
  return true;
}

}  // namespace framegate
