// Which backend the transport runs on.
#pragma once

#include <memory>

#include "backend.h"

namespace bulkport {

// KVUSB_BACKEND: unset, empty or "usb" for libusb, "sim" for the simulated
// bus with the scenario named by KVUSB_SIM_SCENARIO ("default" when unset).
// Throws std::runtime_error for any other value.
std::unique_ptr<Backend> makeBackend();

}  // namespace bulkport
