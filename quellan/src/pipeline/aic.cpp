#include "pipeline/aic.h"

#include "kv_assert.h"
#include "kv_dataops.h"
#include "pipeline/etc.h"

namespace quellan {

void CorrectAbsoluteIrradiance(const kv::TAICCalib &Aic, std::span<const double> Dark,
                               std::int32_t Exposure, std::uint8_t Gain,
                               std::span<const double> Calib, std::span<double> AbsIrrad) {
    const std::span<const double> Coefs = Aic.Coefs;
    kv::Assert(Calib.size() == Coefs.size() && AbsIrrad.size() == Coefs.size() &&
                   (Dark.empty() || Dark.size() == Coefs.size()),
               "the AIC correction needs arrays of one length");
    // Counts per exposure in us, times 10^6: counts per second.
    const double Time = Exposure;
    for (std::size_t i = 0; i < Calib.size(); ++i) {
        const double c = kv::ConvertDataGain(Gain, Calib[i]);
        const double k = Coefs[i];
        const double Signal = Dark.empty() ? c : c - Dark[i];
        double Value = 0;
        if (c > SignalFloor && k > 0 && Signal > 0) Value = 1e6 * Signal / (Time * k);
        AbsIrrad[i] = kv::RevertDataGain(Gain, Value);
    }
}

} // namespace quellan
