// The simulator's EEPROM-model images (simdevice/data/eeprom_*.bin) are what
// the block builders make of the model's calibration, byte for byte, and
// each loads as its scenario says. KV_WRITE_FIXTURES=1 rewrites them after a
// deliberate change of the calibration or of the block layouts.
#include "calibration_samples.h"
#include "eeprom_model_calibration.h"
#include "eeprom_model_images.h"
#include "kv_text_files.h"
#include "memory_eeprom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quellan {
namespace {

namespace fs = std::filesystem;

const fs::path FixtureDir = QUELLAN_SIMDEVICE_DATA_DIR;

TEST(EepromFixtures, AreWhatTheBlockBuildersMake) {
    const bool Rewrite = std::getenv("KV_WRITE_FIXTURES") != nullptr;
    for (const test::EepromFixture &Fixture : test::EepromFixtures) {
        const BlockImage Built = Fixture.Build();
        ASSERT_EQ(Built.size(), test::EepromImageSize);
        const std::string Bytes(Built.begin(), Built.end());
        const fs::path File = FixtureDir / Fixture.File;
        if (Rewrite) kv::WriteFileAtomically(File, Bytes);
        EXPECT_TRUE(kv::ReadFileBytes(File) == Bytes)
            << File << " is not what the block builders make; rewrite it with KV_WRITE_FIXTURES=1";
    }
}

// A scenario's absolute irradiance calibration is the response its sensor
// really has, so what a new user sees is of the order a real lamp gives:
// each coefficient, in counts per ms per uW/(cm^2 nm), is kHgArLampResponse
// times the sensor's response at the pixel's wavelength.
TEST(EepromFixtures, EveryAbsoluteCalibrationIsTheSensorsResponse) {
    const TWavCalibPara W = test::EepromModelCalibration().WavCalPara;
    for (const test::EepromFixture &Fixture : test::EepromFixtures) {
        const std::string Bytes = kv::ReadFileBytes(FixtureDir / Fixture.File);
        test::MemoryEeprom Eeprom;
        Eeprom.Put(test::EepromImageAddress, BlockImage(Bytes.begin(), Bytes.end()));
        std::vector<std::string> Problems;
        const kv::TAICCalib Aic = LoadAicBlock(Eeprom, test::EepromModelPixels, Problems);
        if (!Aic.Valid) continue;
        const double PerUnit = Aic.UnitIndex == 1 ? 1000 : 1; // mW or uW
        for (int Pixel = 0; Pixel < test::EepromModelPixels; Pixel += 97) {
            const double Nm = W.A[0] + Pixel * (W.A[1] + Pixel * (W.A[2] + Pixel * W.A[3]));
            const double CountsPerMsPerUw =
                Aic.Coefs[static_cast<std::size_t>(Pixel)] / 1000 / PerUnit;
            EXPECT_NEAR(CountsPerMsPerUw, kvsim::kHgArLampResponse * kvsim::sensorResponse(Nm), 0.5)
                << Fixture.File << " pixel " << Pixel;
        }
    }
}

// Hosts turn wavelengths into pixels with the B polynomial: it must undo
// the A polynomial across the sensor (a cubic cannot follow the bent axis
// exactly; it stays within a few pixels).
TEST(EepromFixtures, WavelengthToPixelUndoesPixelToWavelength) {
    const TWavCalibPara W = test::EepromModelCalibration().WavCalPara;
    const auto Poly = [](const double(&C)[4], double X) {
        return C[0] + X * (C[1] + X * (C[2] + X * C[3]));
    };
    for (int Pixel = 0; Pixel < test::EepromModelPixels; Pixel += 16)
        EXPECT_NEAR(Poly(W.B, Poly(W.A, Pixel)), Pixel, 5.5) << "pixel " << Pixel;
}

TEST(EepromFixtures, LoadAsTheirScenariosSay) {
    const kv::TSpectrometerProperty Calibration = test::EepromModelCalibration();
    const struct {
        BlockImage (*Build)();
        bool Wavelength, Etc, Rrc, Aic; // which blocks load
    } Cases[] = {
        {test::EepromModelImage, true, true, true, true},
        {test::EepromBadCrcImage, false, true, true, true},
        {test::EepromHalfWrittenImage, true, true, true, false},
    };
    for (const auto &Case : Cases) {
        test::MemoryEeprom Eeprom;
        Eeprom.Put(test::EepromImageAddress, Case.Build());
        std::vector<std::string> Problems;
        const TWavCalibPara Wavelength = LoadWavelengthBlock(Eeprom, Problems);
        const TETCCalibPara Etc = LoadEtcBlock(Eeprom, Problems);
        const kv::TRRCCalib Rrc = LoadRrcBlock(Eeprom, test::EepromModelPixels, Problems);
        const kv::TAICCalib Aic = LoadAicBlock(Eeprom, test::EepromModelPixels, Problems);

        EXPECT_EQ(Wavelength.Valid != 0, Case.Wavelength);
        EXPECT_EQ(Etc.Valid != 0, Case.Etc);
        EXPECT_EQ(Rrc.Valid, Case.Rrc);
        EXPECT_EQ(Aic.Valid, Case.Aic);
        EXPECT_EQ(Problems.empty(), Case.Wavelength && Case.Etc && Case.Rrc && Case.Aic);
        if (Wavelength.Valid) test::ExpectSame(Calibration.WavCalPara, Wavelength);
        if (Etc.Valid) test::ExpectSame(Calibration.ETCCalPara, Etc);
        if (Rrc.Valid) {
            EXPECT_EQ(Rrc.Coefs, Calibration.RRCCalPara.Coefs);
        }
        if (Aic.Valid) {
            EXPECT_EQ(Aic.UnitIndex, Calibration.AICCalPara.UnitIndex);
            EXPECT_EQ(Aic.Coefs, Calibration.AICCalPara.Coefs);
        }
    }
}

// The demonstration spectrometer: the model's blocks, with the absolute
// irradiance calibration of its lamp.
TEST(EepromFixtures, HgArLampCarriesTheResponseOfItsSensor) {
    test::MemoryEeprom Eeprom;
    Eeprom.Put(test::EepromImageAddress, test::EepromHgArLampImage());
    std::vector<std::string> Problems;
    test::ExpectSame(test::EepromModelCalibration().WavCalPara,
                     LoadWavelengthBlock(Eeprom, Problems));
    const kv::TAICCalib Aic = LoadAicBlock(Eeprom, test::EepromModelPixels, Problems);
    EXPECT_TRUE(Problems.empty());
    ASSERT_TRUE(Aic.Valid);
    EXPECT_EQ(Aic.UnitIndex, 0);
    EXPECT_EQ(Aic.Coefs, test::PhysicalAic(0).Coefs);
}

} // namespace
} // namespace quellan
