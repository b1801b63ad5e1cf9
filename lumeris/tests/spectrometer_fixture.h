// A TSpectrometer on the recording fake library, in a temporary AppData.
#pragma once

#include "fake_quellan.h"
#include "spectrometer.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace lumeris::test {

// Gives a test a spectrometer on a fake library, whose posted messages collect in Posted for
// PostedCount to tally, and whose module and serial numbers must be set before Make reads them.
class SpectrometerTest : public ::testing::Test {
  protected:
    SpectrometerTest() {
        // Joining the empty last part leaves the path ending in a separator.
        AppData = std::filesystem::path(Dir.path().toStdString()) / "AppData" / "";
        std::filesystem::create_directories(AppData);
    }

    TSpectrometerEnv Env() {
        // The callback captures this fixture by address, so a spectrometer made from it must not
        // outlive the fixture.
        return {Quellan, [this](unsigned M, std::intptr_t W) { Posted.emplace_back(M, W); }, Files, AppData};
    }

    std::unique_ptr<TSpectrometer> Make() {
        return std::make_unique<TSpectrometer>(1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo}, Env());
    }

    // A calibration where pixel i is exactly 360 + i nm.
    void UseNanometrePixels(int Pixels) {
        Quellan.Property.PixelCount = Pixels;
        Quellan.HasWavCal = true;
        // Four polynomial coefficients from pixel to nm, then four back: pixel 40 gives 360 + 40 =
        // 400 nm, and 400 nm gives -360 + 400 = 40.
        Quellan.WavCoefs = {360, 1, 0, 0, -360, 1, 0, 0};
    }

    std::size_t PostedCount(unsigned Msg) const {
        std::size_t n = 0;
        for (const auto &p : Posted) n += p.first == Msg;
        return n;
    }

    QTemporaryDir Dir;
    std::filesystem::path AppData;
    FakeQuellan Quellan;
    TSpectrometerRefDrkFileCtrl Files;
    std::vector<std::pair<unsigned, std::intptr_t>> Posted;
};

} // namespace lumeris::test
