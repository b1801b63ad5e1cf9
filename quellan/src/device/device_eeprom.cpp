/*
 * Moves whole EEPROM pages between a caller's buffer and one device; an exchange succeeds only
 * when the engine reports the full page size.
 */
#include "device_eeprom.h"

namespace quellan {
namespace {

// Signed, to match the byte counts that the engine takes and returns.
constexpr auto PageBytes = static_cast<std::int32_t>(EepromPageSize);

} // namespace

bool TDeviceEeprom::ReadPage(std::uint32_t Address, std::span<std::uint8_t, EepromPageSize> Page) {
    return Link_.ReadPhysicalEeprom(DeviceNo_, static_cast<std::int32_t>(Address), PageBytes,
                                    Page.data()) == PageBytes;
}

bool TDeviceEeprom::WritePage(std::uint32_t Address,
                              std::span<const std::uint8_t, EepromPageSize> Page) {
    return Link_.WritePhysicalEeprom(DeviceNo_, static_cast<std::int32_t>(Address), PageBytes,
                                     Page.data()) == PageBytes;
}

} // namespace quellan
