// One camera's EEPROM pages through the engine. Every exchange names the
// camera's own device number, so a page never reaches another device.
#pragma once

#include <cstdint>

#include "eeprom_blocks.h"
#include "framegate_link.h"

namespace quellan {

class TDeviceEeprom final : public EepromPageAccess {
  public:
    TDeviceEeprom(Framegate &Link, std::int32_t DeviceNo) : Link_(Link), DeviceNo_(DeviceNo) {}

    bool ReadPage(std::uint32_t Address, std::span<std::uint8_t, EepromPageSize> Page) override;
    bool WritePage(std::uint32_t Address,
                   std::span<const std::uint8_t, EepromPageSize> Page) override;

  private:
    Framegate &Link_;
    std::int32_t DeviceNo_;
};

} // namespace quellan
