// The backend over the simulated bus (kvsim_host.h), in the simulator's own library.
#pragma once

#include <memory>
#include <string_view>

#include "backend.h"

namespace bulkport {

// Fills an empty bus with the named built-in scenario first; throws
// std::runtime_error for a scenario that does not exist.
std::unique_ptr<Backend> makeSimBackend(std::string_view scenario);

}  // namespace bulkport
