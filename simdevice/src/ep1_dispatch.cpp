#include "ep1_dispatch.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "ep1_opcodes.h"
#include "ep1_settings.h"
#include "ep2_frames.h"

namespace kvsim::sim {

std::string hex(unsigned value) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "0x%02X", value);
  return text.data();
}

Reply replyWithHeader(std::uint8_t opcode, std::size_t size, std::size_t headerBytes) {
  Reply reply(size, 0);
  reply[0] = opcode;
  std::fill_n(reply.begin() + 1, headerBytes - 1, kHeaderMark);
  return reply;
}

namespace {

// [0x00] -> 3 header bytes, then module, serial and user number, 14 bytes each.
Reply readIdentity(CameraState& state, DevicePort&, std::span<const std::uint8_t> data) {
  if (data[0] != 0x00) state.violation(hex(op::ReadIdentity) + ": data byte " + hex(data[0]) + " instead of 0x00");
  Reply reply = replyWithHeader(op::ReadIdentity, 45, 3);
  auto out = reply.begin() + 3;
  for (const IdentityField* field : {&state.setup.moduleNo, &state.setup.serialNo, &state.setup.userNo})
    out = std::copy(field->begin(), field->end(), out);
  return reply;
}

constexpr Ep1Handler kHandlers[] = {
    {op::FirmwareVersion, "firmware version", 1, firmwareVersion},
    {op::FlashErase, "flash erase", 1, flashErase},
    {op::FlashWrite, "flash write", 34, flashWrite},
    {op::WriteIdentity, "write identity", 43, writeIdentity},
    {op::ReadIdentity, "read identity", 1, readIdentity},
    {op::ReadSensorTiming, "read sensor timing", 1, readSensorTiming},
    {op::StoreConfig, "store configuration", 1, storeConfig},
    {op::EepromWrite, "EEPROM write", 3, eepromWrite, 34},
    {op::EepromRead, "EEPROM read", 3, eepromRead},
    {op::FlashProtect, "flash write protection", 1, flashProtect},
    {op::WorkMode, "work mode", 1, workMode},
    {op::ExposureTime, "exposure time", 2, exposureTime},
    {op::ReadyCount, "ready count", 1, readyCount},
    {op::FrameRequest, "frame request", 1, frameRequest, 2},
    {op::BitMode, "bit mode", 1, bitMode},
    {op::Gains, "gains", 3, gains},
    {op::FrameTime, "frame time", 2, frameTime},
    {op::SoftTrigger, "software trigger", 1, softTrigger},
    {op::BurstCount, "trigger burst count", 2, burstCount},
    {op::BurstFrameTime, "trigger burst frame time", 2, burstFrameTime},
    {op::GpioWrite, "GPIO write", 2, gpioWrite},
    {op::GpioRead, "GPIO read", 1, gpioRead},
    {op::HardwareReset, "hardware reset", 1, hardwareReset},
    {op::SoftwareReset, "software reset", 1, softwareReset},
    {op::CalVoltage, "calibration voltage", 2, calVoltage},
    {op::StartCalibration, "start calibration", 1, startCalibration},
    {op::ReadCalVoltage, "read calibration voltage", 1, readCalVoltage},
    {op::CalVoltage2, "second calibration voltage", 2, calVoltage2},
    {op::SensorTimingShp, "sensor timing SHP/SHD/DOUT", 3, sensorTimingShp},
    {op::SensorTimingRg, "sensor timing RG/H1/H3", 3, sensorTimingRg},
};

}  // namespace

const Ep1Handler* findEp1Handler(std::uint8_t opcode) {
  auto it = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                         [opcode](const Ep1Handler& h) { return h.opcode == opcode; });
  return it == std::end(kHandlers) ? nullptr : &*it;
}

Reply dispatchEp1(CameraState& state, DevicePort& port, std::span<const std::uint8_t> transfer) {
  if (transfer.size() < 2) {
    state.violation("command of " + std::to_string(transfer.size()) + " bytes has no length byte");
    return {};
  }
  const std::uint8_t opcode = transfer[0];
  const std::size_t length = transfer[1];
  if (length != transfer.size() - 2) {
    state.violation(hex(opcode) + ": length byte " + std::to_string(length) + " but " +
                    std::to_string(transfer.size() - 2) + " data bytes follow");
    return {};
  }
  const Ep1Handler* handler = findEp1Handler(opcode);
  if (!handler) {
    state.violation(hex(opcode) + ": unknown opcode");
    return {};
  }
  const std::size_t most = std::max(handler->dataLength, handler->maxDataLength);
  if (length < handler->dataLength || length > most) {
    const std::string expected = most == handler->dataLength
                                     ? std::to_string(most)
                                     : std::to_string(handler->dataLength) + ".." + std::to_string(most);
    state.violation(hex(opcode) + " (" + handler->name + "): " + std::to_string(length) + " data bytes instead of " +
                    expected);
    return {};
  }
  return handler->handle(state, port, transfer.subspan(2));
}

}  // namespace kvsim::sim
