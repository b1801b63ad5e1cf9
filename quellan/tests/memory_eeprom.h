// Test support: a device EEPROM held in memory, blank (0xFF) at the start,
// with faults to inject and a record of the pages moved.
#pragma once

#include "eeprom_blocks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace quellan::test {

class MemoryEeprom : public EepromPageAccess {
  public:
    MemoryEeprom() { Bytes.fill(0xFF); }

    bool ReadPage(std::uint32_t Address, std::span<std::uint8_t, EepromPageSize> Page) override {
        Reads.push_back(Address);
        if (!Fits(Address) || FailReadAt.count(Address)) return false;
        std::copy_n(Bytes.begin() + Address, EepromPageSize, Page.begin());
        return true;
    }

    bool WritePage(std::uint32_t Address,
                   std::span<const std::uint8_t, EepromPageSize> Page) override {
        Writes.push_back(Address);
        if (!Fits(Address) || FailWriteAt.count(Address)) return false;
        // A write the device acknowledges but does not keep.
        if (!DropWriteAt.count(Address))
            std::copy(Page.begin(), Page.end(), Bytes.begin() + Address);
        return true;
    }

    void Put(std::uint32_t Address, std::span<const std::uint8_t> Image) {
        std::copy(Image.begin(), Image.end(), Bytes.begin() + Address);
    }
    std::vector<std::uint8_t> Get(std::uint32_t Address, std::size_t Size) const {
        return {Bytes.begin() + Address, Bytes.begin() + Address + Size};
    }

    std::array<std::uint8_t, 0x10000> Bytes;
    std::set<std::uint32_t> FailReadAt;
    std::set<std::uint32_t> FailWriteAt;
    std::set<std::uint32_t> DropWriteAt;
    std::vector<std::uint32_t> Reads;
    std::vector<std::uint32_t> Writes;

  private:
    bool Fits(std::uint32_t Address) const {
        return Address % EepromPageSize == 0 && Address + EepromPageSize <= Bytes.size();
    }
};

} // namespace quellan::test
