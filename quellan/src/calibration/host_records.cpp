/*
 * Copies the host's scalars and arrays into records that own their data, so a result does not
 * depend on the host's memory afterwards. The readers of length-prefixed arrays go through Exactly
 * and give nothing on a mismatch; the wavelength reader takes a fixed eight values and always
 * succeeds.
 */
#include "host_records.h"

#include <algorithm>

#include "kv_lparray.h"

namespace quellan {
namespace {

// The host's array as a vector when it holds exactly Count values.
template <class T> std::optional<std::vector<T>> Exactly(const T *Array, std::int32_t Count) {
    // A Count below 1 is refused even when the array's own count agrees, so no caller receives an
    // empty vector.
    if (!Array || Count < 1 || kv_lparray_count(Array) != Count) return std::nullopt;
    return std::vector<T>(Array, Array + Count);
}

} // namespace

TWavCalibPara WavelengthFromHost(std::span<const double, 8> Coefs) {
    TWavCalibPara Para{};
    Para.Valid = 1;
    std::copy_n(Coefs.begin(), 4, Para.A);
    std::copy_n(Coefs.begin() + 4, 4, Para.B);
    return Para;
}

std::optional<kv::TETCCalibTable> EtcTableFromHost(const TETCCalibData &Data) {
    auto Outputs = Exactly(Data.Outputs, Data.Count);
    auto ExposureTimes = Exactly(Data.ExposureTimes, Data.Count);
    if (!Outputs || !ExposureTimes) return std::nullopt;
    return kv::TETCCalibTable{Data.Count, std::move(*Outputs), std::move(*ExposureTimes)};
}

std::optional<kv::TRRCCalib> RrcFromHost(const TRRCCalibPara &Para, std::int32_t PixelCount) {
    auto Coefs = Exactly(Para.Coefs, PixelCount);
    if (!Coefs) return std::nullopt;
    // Any nonzero flag becomes true.
    return kv::TRRCCalib{Para.Valid != 0, std::move(*Coefs)};
}

std::optional<kv::TAICCalib> AicFromHost(const TAICCalibPara &Para, std::int32_t PixelCount) {
    auto Coefs = Exactly(Para.Coefs, PixelCount);
    if (!Coefs) return std::nullopt;
    return kv::TAICCalib{Para.Valid != 0, Para.UnitIndex, std::move(*Coefs)};
}

} // namespace quellan
