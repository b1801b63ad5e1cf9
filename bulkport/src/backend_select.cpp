#include "backend_select.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "libusb_backend.h"
#include "sim_backend.h"

namespace bulkport {

std::unique_ptr<Backend> makeBackend() {
  const char* chosen = std::getenv("KVUSB_BACKEND");
  const std::string_view backend = chosen != nullptr ? chosen : "";
  if (backend.empty() || backend == "usb") return makeLibusbBackend();
  if (backend == "sim") {
    const char* scenario = std::getenv("KVUSB_SIM_SCENARIO");
    return makeSimBackend(scenario != nullptr && *scenario != '\0' ? scenario : "default");
  }
  throw std::runtime_error("KVUSB_BACKEND must be \"usb\" or \"sim\", not \"" +
                           std::string(backend) + "\"");
}

}  // namespace bulkport
