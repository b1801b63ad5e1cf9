#include "ep1_settings.h"

#include <algorithm>
#include <initializer_list>

#include "ep1_opcodes.h"

namespace kvsim {

int exposureStepUs(int cameraType) { return cameraType >= 4 ? 10 : 100; }

CameraSettings powerOnSettings(int cameraType) {
  CameraSettings settings;
  settings.exposureSteps = static_cast<std::uint16_t>(1000 / exposureStepUs(cameraType));
  // Types 1 and 2 know only 16-bit words, and type 6 sends nothing else.
  settings.bitMode = cameraType == 1 || cameraType == 2 || cameraType == 6 ? 16 : 8;
  const std::uint8_t gain = cameraType == 5 ? 6 : cameraType == 6 ? 14 : 1;
  settings.gains = {gain, gain, gain};
  return settings;
}

namespace sim {
namespace {

constexpr std::size_t kIdentityField = 14;
constexpr std::size_t kLargestEepromRead = 62;  // the reply fills one 64-byte packet

unsigned be16(Data data, std::size_t at) { return unsigned{data[at]} << 8 | data[at + 1]; }

// Whether the camera's type has the command; a command meant for another type
// is recorded and ignored.
bool typeHas(CameraState& state, std::uint8_t opcode, std::initializer_list<int> types) {
  const int type = state.setup.cameraType;
  if (std::find(types.begin(), types.end(), type) != types.end()) return true;
  state.violation(hex(opcode) + ": not a command of camera type " + std::to_string(type));
  return false;
}

// A data byte that must be one of a few values; anything else is recorded.
bool oneOf(CameraState& state, std::uint8_t opcode, std::uint8_t value, std::initializer_list<std::uint8_t> allowed) {
  if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return true;
  state.violation(hex(opcode) + ": data byte " + hex(value) + " is not allowed");
  return false;
}

bool crossesEepromEnd(std::size_t address, std::size_t count) { return address + count > kEepromSize; }

}  // namespace

// [0x01, module 13, 0, serial 13, 0, user number 13, 0]: each stored field is
// the 13 characters and their NUL.
Reply writeIdentity(CameraState& state, DevicePort&, Data data) {
  if (!oneOf(state, op::WriteIdentity, data[0], {0x01})) return {};
  const Data fields = data.subspan(1);
  for (std::size_t end = kIdentityField - 1; end < fields.size(); end += kIdentityField) {
    if (fields[end] != 0) {
      state.violation(hex(op::WriteIdentity) + ": identity field without its NUL");
      return {};
    }
  }
  IdentityField* targets[] = {&state.setup.moduleNo, &state.setup.serialNo, &state.setup.userNo};
  for (std::size_t i = 0; i < 3; ++i)
    std::copy_n(fields.begin() + static_cast<std::ptrdiff_t>(i * kIdentityField), kIdentityField, targets[i]->begin());
  return {};
}

// [0x00] -> 19 bytes, SHP phase in byte 13 and SHD phase in byte 14.
Reply readSensorTiming(CameraState& state, DevicePort&, Data data) {
  oneOf(state, op::ReadSensorTiming, data[0], {0x00});
  if (!typeHas(state, op::ReadSensorTiming, {5})) return {};
  Reply reply = replyWithHeader(op::ReadSensorTiming, 19, 2);
  reply[13] = state.settings.shp;
  reply[14] = state.settings.shd;
  return reply;
}

Reply storeConfig(CameraState& state, DevicePort&, Data data) {
  if (!oneOf(state, op::StoreConfig, data[0], {0x00, 0x01})) return {};
  state.stored = state.settings;
  ++(data[0] == 0x01 ? state.stores.data : state.stores.config);
  return {};
}

// [address BE16, data] -> [0x25, mark, length of the whole command]; a write
// that would run past the end changes nothing and reports length 0.
Reply eepromWrite(CameraState& state, DevicePort&, Data data) {
  const std::size_t address = be16(data, 0);
  const Data bytes = data.subspan(2);
  Reply reply = replyWithHeader(op::EepromWrite, 3, 2);
  if (crossesEepromEnd(address, bytes.size())) {
    state.violation(hex(op::EepromWrite) + ": write runs past the end of the EEPROM");
    return reply;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t cell = address + i;
    if (cell < state.wornFrom || cell >= state.wornFrom + state.wornCount) state.eeprom[cell] = bytes[i];
  }
  reply[2] = static_cast<std::uint8_t>(data.size() + 2);
  return reply;
}

// [address BE16, count] -> [1, count, data]; [0, count, zeros] when the camera
// cannot read that range.
Reply eepromRead(CameraState& state, DevicePort&, Data data) {
  const std::size_t address = be16(data, 0);
  const std::size_t count = data[2];
  Reply reply(count + 2, 0);
  reply[1] = data[2];
  if (count == 0 || count > kLargestEepromRead || crossesEepromEnd(address, count)) {
    state.violation(hex(op::EepromRead) + ": cannot read " + std::to_string(count) + " bytes at " +
                    std::to_string(address));
    return reply;
  }
  reply[0] = 0x01;
  const auto from = state.eeprom.begin() + static_cast<std::ptrdiff_t>(address);
  std::copy(from, from + static_cast<std::ptrdiff_t>(count), reply.begin() + 2);
  return reply;
}

Reply flashProtect(CameraState& state, DevicePort&, Data data) {
  if (oneOf(state, op::FlashProtect, data[0], {0x00, 0x01})) state.flashProtected = data[0] == 0x01;
  return {};
}

Reply workMode(CameraState& state, DevicePort&, Data data) {
  if (oneOf(state, op::WorkMode, data[0], {0x00, 0x01})) state.settings.workMode = data[0];
  return {};
}

Reply exposureTime(CameraState& state, DevicePort&, Data data) {
  const unsigned steps = be16(data, 0);
  if (steps == 0) {
    state.violation(hex(op::ExposureTime) + ": exposure of 0 steps");
    return {};
  }
  state.settings.exposureSteps = static_cast<std::uint16_t>(steps);
  return {};
}

Reply bitMode(CameraState& state, DevicePort&, Data data) {
  if (!typeHas(state, op::BitMode, {3, 4, 5, 6})) return {};
  // Type 6 sends four samples per pixel and knows no 8-bit mode.
  const bool eightAllowed = state.setup.cameraType != 6;
  if (!oneOf(state, op::BitMode, data[0],
             eightAllowed ? std::initializer_list<std::uint8_t>{8, 16} : std::initializer_list<std::uint8_t>{16}))
    return {};
  state.settings.bitMode = data[0];
  return {};
}

Reply gains(CameraState& state, DevicePort&, Data data) {
  if (!typeHas(state, op::Gains, {3, 4, 5, 6})) return {};
  struct Range {
    int type;
    unsigned lowest, highest;
  };
  constexpr Range kGreenRanges[] = {{4, 1, 4}, {5, 6, 42}, {6, 0, 63}};
  for (const Range& range : kGreenRanges) {
    if (range.type == state.setup.cameraType && (data[1] < range.lowest || data[1] > range.highest)) {
      state.violation(hex(op::Gains) + ": green gain " + std::to_string(data[1]) + " outside the camera's range");
      return {};
    }
  }
  state.settings.gains = {data[0], data[1], data[2]};
  return {};
}

Reply frameTime(CameraState& state, DevicePort&, Data data) {
  if (typeHas(state, op::FrameTime, {5})) state.settings.frameTimeUs = be16(data, 0) * 10u;
  return {};
}

Reply softTrigger(CameraState& state, DevicePort&, Data data) {
  if (!typeHas(state, op::SoftTrigger, {0, 1, 3, 4, 5, 6})) return {};
  if (oneOf(state, op::SoftTrigger, data[0], {0x01})) ++state.softTriggers;
  return {};
}

Reply burstCount(CameraState& state, DevicePort&, Data data) {
  state.settings.burstCount = static_cast<std::uint16_t>(be16(data, 0));
  return {};
}

// Taken by every type: the factory panel sends it to whatever camera it serves.
Reply burstFrameTime(CameraState& state, DevicePort&, Data data) {
  state.settings.burstFrameTimeUs = be16(data, 0) * 100u;
  return {};
}

// [0x03, directions] or [0x01, outputs].
Reply gpioWrite(CameraState& state, DevicePort&, Data data) {
  if (!oneOf(state, op::GpioWrite, data[0], {0x01, 0x03})) return {};
  (data[0] == 0x03 ? state.settings.gpioConfig : state.settings.gpioOutput) = data[1];
  return {};
}

// [0x00] -> [0x41, mark, input pins].
Reply gpioRead(CameraState& state, DevicePort&, Data data) {
  oneOf(state, op::GpioRead, data[0], {0x00});
  Reply reply = replyWithHeader(op::GpioRead, 3, 2);
  reply[2] = state.gpioInputs;
  return reply;
}

}  // namespace sim
}  // namespace kvsim
