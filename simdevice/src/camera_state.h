// The state of one simulated camera, shared by its model and the opcode handlers.
#pragma once

#include <string>
#include <vector>

#include "sim_camera.h"

namespace kvsim::sim {

struct CameraState {
  CameraSetup setup;
  std::vector<std::string> violations;

  void violation(std::string text) { violations.push_back(std::move(text)); }
};

}  // namespace kvsim::sim
