// The application's settings files "pixel_mode.Ini" and "para.ini", cut
// from one input at a "\n--8<--\n" line, loaded as at start-up with or
// without a spectrometer (the input's last byte decides, and the sensor's
// size and calibration). What is loaded is usable: modes and kinds within
// their ranges, pixels on the sensor, counts of at least one, a colour set.
// Saving it and loading that again saves the same files.
#include "fuzz_support.h"

#include "app_globals.h"
#include "fake_quellan.h"
#include "settings_files.h"
#include "spectrometer.h"

#include "kv_test_folders.h"
#include "kv_text_files.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Require;
using namespace lumeris;

constexpr std::string_view Cut = "\n--8<--\n";
// The single-pixel sensor is the edge case: its only pixel is 0, so no P3 range can have a start
// below its end.
constexpr std::array<std::int32_t, 3> PixelCounts{2048, 3648, 1};

struct Session {
    std::unique_ptr<AppGlobals> G = std::make_unique<AppGlobals>();
    test::FakeQuellan Quellan;

    // Paths and the fake's fields are set before the spectrometer is built, since its construction
    // takes the fake, its module and serial numbers and G's AppDataPath.
    Session(const fs::path &Base, bool WithDevice, std::int32_t Pixels, bool Calibrated) {
        G->SetPaths(Base);
        Quellan.Property.PixelCount = Pixels;
        Quellan.HasWavCal = Calibrated;
        // Taken as two polynomials of four coefficients, these invert each other: 360 + 0.25 * 100
        // = 385, and -1440 + 4 * 385 = 100.
        Quellan.WavCoefs = {360, 0.25, 0, 0, -1440, 4, 0, 0};
        if (WithDevice)
            G->Spectrometer = std::make_unique<TSpectrometer>(
                1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
                TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, G->RefDrkFileCtrl,
                                 G->AppDataPath});
    }

    // After a failed read G keeps whatever LoadSettings had set by then, and CheckUsable still has
    // to hold for it.
    void Load() {
        try {
            LoadSettings(*G);
        } catch (const kv::IoError &) {
            // A file that cannot be read (UTF-16) counts as missing.
        }
    }
};

// Pixel positions are checked only with a spectrometer, as there is no sensor to hold them against
// otherwise.
void CheckUsable(const AppGlobals &G) {
    const TPixelModeSetting &p = G.PixelModeSetting;
    Require(p.Mode <= 7 && p.Interval >= 1, "a pixel mode of P0..P7, an interval of one or more");
    if (const TSpectrometer *s = G.Spectrometer.get()) {
        // 2048 pixels give 0..2047; a count of zero still leaves pixel 0 acceptable.
        const std::int32_t top = std::max(s->PixelCount - 1, 0);
        const auto on = [&](std::int32_t Pixel) { return Pixel >= 0 && Pixel <= top; };
        if (p.Mode == 3)
            Require(on(p.StartPixel) && on(p.EndPixel) && p.StartPixel < p.EndPixel,
                    "P3 bins pixels on the sensor");
        // Unlike P3, a range of one pixel is enough here.
        if (p.Mode == 6)
            Require(on(p.StartPixel) && on(p.EndPixel) && p.StartPixel <= p.EndPixel,
                    "P6 averages pixels on the sensor");
        if (p.Mode == 4 || p.Mode == 5)
            for (const std::int32_t pixel : p.Pixels)
                Require(on(pixel), "P4 and P5 pixels lie on the sensor");
        if (p.Mode == 7) Require(on(p.PixelA) && on(p.PixelB), "P7 pixels lie on the sensor");
    }
    for (const TChartSetting *c : {&G.ChartSetting, &G.ChartSetting1}) {
        Require(c->ColorSet != nullptr && c->ColorSetNo >= 1 && c->ColorSetNo <= 3,
                "a chart has a colour set");
        Require(c->XAxisMode <= 1 && c->YAxisMode <= 1 && c->XUnit <= 1 && c->YUnit <= 1,
                "axis modes and units are known");
        Require(std::isfinite(c->XMin) && std::isfinite(c->XMax) && std::isfinite(c->YMin) &&
                    std::isfinite(c->YMax),
                "axis ranges are finite");
    }
    const TTimeLineFuncCtrl &t = G.TimeLineCtrl;
    Require(t.TriggerKind <= 2 && t.PacerKind <= 1 && t.TotalCount >= 1, "a time line that runs");
    const TSmoothSetting &s = G.SmoothSetting;
    Require(s.Method <= 2 && s.BoxCarSize >= 1 && s.SGDataPoints >= 1, "a smoothing that runs");
}

// Saves G, then returns both files as they now stand on disk, so a refused save still yields text
// to compare. The files stay there for the next Session to load.
std::string Saved(const AppGlobals &G) {
    try {
        SaveSettings(G);
    } catch (const kv::IoError &) {
        // A file that cannot be read (UTF-16) is left as it was.
    }
    std::string text;
    for (const char *name : {PixelModeFileName, ParaFileName}) {
        std::error_code ec;
        const fs::path file = G.AppDataPath / name;
        // The marker keeps a missing file distinct from an empty one.
        text += fs::exists(file, ec) ? kv::ReadFileBytes(file) : "<none>";
        text += Cut;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    // Bit 0 clear means a device, bit 1 a calibration, the rest the sensor: 6 gives a calibrated
    // device of 3648 pixels.
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const bool withDevice = (choice & 1) == 0;
    const bool calibrated = (choice & 2) != 0;
    const std::int32_t pixels = PixelCounts[(choice >> 2) % PixelCounts.size()];
    const std::string text = input.ConsumeRemainingBytesAsString();
    const std::size_t cut = text.find(Cut);
    const std::string pixelMode = text.substr(0, cut);
    // Without a cut the whole text is the pixel mode file. The test is needed because npos + 8
    // wraps round to 7, which would pass off a tail of that text as the second file.
    const std::string para =
        cut == std::string::npos ? std::string() : text.substr(cut + Cut.size());

    const fs::path base = kv::fuzz::ScratchFolder() / "run";
    // Files left by the previous input would otherwise be loaded wherever this one leaves a part
    // empty.
    fs::remove_all(base);
    fs::create_directories(base / "AppData");
    fs::create_directories(base / "Data");
    if (!pixelMode.empty()) kv::test::write_bytes(base / "AppData" / PixelModeFileName, pixelMode);
    if (!para.empty()) kv::test::write_bytes(base / "AppData" / ParaFileName, para);

    Session first(base, withDevice, pixels, calibrated);
    first.Load();
    CheckUsable(*first.G);
    if (!withDevice) return 0; // nothing is saved without a spectrometer
    const std::string saved = Saved(*first.G);

    // The same device, sensor and calibration as before, so that only the files saved by the first
    // session can make a difference.
    Session second(base, withDevice, pixels, calibrated);
    second.Load();
    CheckUsable(*second.G);
    // The comparison is with the first save, not with the input, whose values loading may have
    // replaced. The first text had to be kept in memory, since this call saves over the same
    // files.
    Require(Saved(*second.G) == saved, "settings saved and loaded again are saved the same");
    return 0;
}
