// The backend for real devices, over libusb-1.0 with a context of its own.
#pragma once

#include <memory>

#include "backend.h"

namespace bulkport {

// Throws std::runtime_error when libusb cannot start (no USB in this system).
std::unique_ptr<Backend> makeLibusbBackend();

}  // namespace bulkport
