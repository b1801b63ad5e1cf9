// Puts scenarios on the bus; kept apart from the scenario table so that the
// table can be used without a bus.
#include <string>

#include "sim_camera.h"

namespace kvsim {

bool loadScenario(std::string_view name, Bus& bus) { return loadScenario(name, bus, std::filesystem::path()); }

bool loadScenario(std::string_view name, Bus& bus, const std::filesystem::path& stateFolder) {
  auto devices = scenarioDevices(name);
  if (!devices) return false;
  for (std::size_t i = 0; i < devices->size(); ++i) {
    ScenarioDevice& device = (*devices)[i];
    auto camera = std::make_shared<CameraModel>(std::move(device.camera));
    camera->setEeprom(device.eepromAddress, device.eeprom);
    if (!stateFolder.empty())
      camera->keepStateIn(stateFolder / (std::string(name) + "-" + std::to_string(i) + ".kvsim"));
    if (device.light) camera->setLight(std::move(*device.light));
    const std::size_t index = bus.add(std::move(device.desc), std::move(camera));
    if (!device.events.empty()) bus.schedule(index, std::move(device.events));
  }
  return true;
}

std::shared_ptr<CameraModel> cameraAt(const Bus& bus, std::size_t index) {
  return std::dynamic_pointer_cast<CameraModel>(bus.model(index));
}

}  // namespace kvsim
