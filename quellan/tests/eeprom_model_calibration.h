// The calibration that the simulated EEPROM model ("eeprom-model", a
// 3648-pixel spectrometer) carries in its EEPROM blocks. Every value passes
// the blocks' 15-digit decimal form unchanged, so what loads equals this.
#pragma once

#include "kv_datatypes.h"
#include "kv_wavcal.h"
#include "sim_light.h"

#include <cmath>
#include <cstdint>

namespace quellan::test {

inline constexpr std::int32_t EepromModelPixels = 3648;

inline constexpr TWavCalibPara EepromModelWavelengths{
    1, {341.27, 0.1403, -6.9E-6, -1.2E-10}, {-2658.468, 9.026204, -0.005924976, 6.643225E-6}};

// The absolute irradiance calibration that the simulated lamps give this
// sensor (kHgArLampResponse counts per ms per uW/(cm^2 nm) at the response's
// peak, sensorResponse elsewhere), in whole counts per second per unit of
// UnitIndex (0 uW, 1 mW per cm^2 and nm).
inline kv::TAICCalib PhysicalAic(std::uint8_t UnitIndex) {
    const double perUnit = UnitIndex == 1 ? 1000 : 1;
    kv::TAICCalib aic;
    aic.Valid = true;
    aic.UnitIndex = UnitIndex;
    for (std::int32_t i = 0; i < EepromModelPixels; ++i) {
        const double nm = kv::WavPolynomial(EepromModelWavelengths.A, i);
        aic.Coefs.push_back(
            std::round(perUnit * 1000 * kvsim::kHgArLampResponse * kvsim::sensorResponse(nm)));
    }
    return aic;
}

inline kv::TSpectrometerProperty EepromModelCalibration() {
    kv::TSpectrometerProperty para;
    para.WavCalPara = EepromModelWavelengths;
    para.ETCCalPara.Valid = 1;
    para.ETCCalPara.Slope = 1.02;
    para.ETCCalPara.Degree = 3;
    para.ETCCalPara.Coefs[0] = 0.5;
    para.ETCCalPara.Coefs[1] = 1.01;
    para.ETCCalPara.Coefs[2] = -2.5E-7;
    para.RRCCalPara.Valid = true;
    para.AICCalPara = PhysicalAic(1);
    for (std::int32_t i = 0; i < EepromModelPixels; ++i) {
        // Thousandths, as the RRC block keeps them.
        para.RRCCalPara.Coefs.push_back((900 + i % 250) / 1000.0);
    }
    return para;
}

} // namespace quellan::test
