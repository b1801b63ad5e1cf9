// What the module number says about a device.
#include <gtest/gtest.h>

#include "model_parser.h"

namespace {

using namespace quellan;

// Checks what the library derives from a module number alone. ParseDeviceType turns the name into
// a type, and sensor size, exposure limits and frame time limits follow from that type; support,
// pixel depth, slice count and the engine's exposure are asked by name. Unlimited is the largest
// std::int32_t and stands for no upper exposure bound.
constexpr std::int32_t Unlimited = 2147483647;

// The rows are filled by position, so the order of these fields is the order of the columns in the
// table.
struct ModelCase {
    const char *ModuleNo;
    bool Supported;
    bool Named;
    int Type;
    std::int32_t Pixels, Rows;
    std::int32_t ExposureMin, ExposureMax, ExposureStep;
    std::int32_t FrameTimeMin, FrameTimeStep;
    std::int32_t Depth;
};

TEST(ModelParser, DecidesEverythingFromTheModuleNumber) {
    // Names match by case: qem-1024e is not QEM-1024E and falls to type 32 without a sensor size.
    // A suffix refines a type, P407 being 24 and P407-YR 20. Type and support are separate
    // answers, as Q407-YR has type 21 and is still unsupported.
    const ModelCase Cases[] = {
        {"LYN-2048E", true, true, 0, 3648, 1, 100, Unlimited, 100, 100, 100, 8},
        {"JUV-1024-U", true, true, 2, 1024, 1, 40, Unlimited, 10, 10, 10, 8},
        {"QEM-1024E", true, true, 2, 1024, 1, 40, Unlimited, 10, 10, 10, 8},
        {"qem-1024e", false, false, 32, 0, 0, 2000, Unlimited, 100, 100, 100, 8},
        {"P407-YR", true, false, 20, 1392, 1040, 50, 200000000, 50, 100, 100, 8},
        {"P407-YM", true, false, 28, 1280, 960, 2000, Unlimited, 100, 100, 100, 24},
        {"P407", true, false, 24, 1392, 1040, 50, 200000000, 50, 100, 100, 8},
        {"P407-Q407", true, false, 25, 1392, 1040, 50, 200000000, 50, 100, 100, 8},
        {"Q407-YR", false, false, 21, 1392, 1040, 50, 200000000, 50, 100, 100, 8},
        {"P407-Q905", true, false, 31, 2448, 2048, 2000, Unlimited, 100, 100, 100, 8},
        {"P407-P905", true, false, 30, 2448, 2048, 2000, Unlimited, 100, 100, 100, 8},
        {"P407-Q602", true, false, 23, 1616, 1232, 50, 200000000, 50, 100, 100, 8},
        {"P407-P602", true, false, 22, 1616, 1232, 50, 200000000, 50, 100, 100, 8},
        {"ZOP-2048", true, true, 32, 0, 0, 2000, Unlimited, 100, 100, 100, 8},
        {"WUB-X-AB012", false, false, 32, 0, 0, 2000, Unlimited, 100, 100, 100, 8},
    };
    for (const ModelCase &c : Cases) {
        SCOPED_TRACE(c.ModuleNo);
        EXPECT_EQ(IsSupportedModel(c.ModuleNo), c.Supported);
        EXPECT_EQ(IsNamedFamily(c.ModuleNo), c.Named);
        // Parsed once and passed on, so one wrong type shows up in all the limits below it.
        const int Type = ParseDeviceType(c.ModuleNo);
        EXPECT_EQ(Type, c.Type);
        const SensorSize Sensor = GetSensorSize(Type);
        EXPECT_EQ(Sensor.PixelCount, c.Pixels);
        EXPECT_EQ(Sensor.RowCount, c.Rows);
        const TExposureLimits Exposure = GetExposureLimits(Type);
        EXPECT_EQ(Exposure.Min, c.ExposureMin);
        EXPECT_EQ(Exposure.Max, c.ExposureMax);
        EXPECT_EQ(Exposure.Step, c.ExposureStep);
        const TFrameTimeLimits FrameTime = GetFrameTimeLimits(Type);
        EXPECT_EQ(FrameTime.Min, c.FrameTimeMin);
        EXPECT_EQ(FrameTime.Step, c.FrameTimeStep);
        EXPECT_EQ(GetPixelDepth(c.ModuleNo), c.Depth);
    }
}

TEST(ModelParser, SensorSizesOfTheRemainingTypes) {
    EXPECT_EQ(GetSensorSize(1).PixelCount, 1024);
    EXPECT_EQ(GetSensorSize(26).PixelCount, 640);
    EXPECT_EQ(GetSensorSize(27).RowCount, 480);
    // A type without a known sensor gives 0 for its size instead of failing.
    EXPECT_EQ(GetSensorSize(3).PixelCount, 0);
    EXPECT_EQ(GetSensorSize(19).RowCount, 0);
}

TEST(ModelParser, ImagingModelsAndEepromCalibration) {
    EXPECT_TRUE(IsImagingModel("P407-YR"));
    EXPECT_TRUE(IsImagingModel("WUB-X"));
    EXPECT_FALSE(IsImagingModel("LYN-2048"));
    EXPECT_TRUE(HasEepromCalibration("LYN-2048E"));
    // The mark is a capital E as the very last character; a small e or anything after it does not
    // count.
    EXPECT_FALSE(HasEepromCalibration("LYN-2048e"));
    EXPECT_FALSE(HasEepromCalibration("LYN-2048E1"));
}

TEST(ModelParser, SliceCountOfAName) {
    // In WUB-X names the digits at the end are the count: AB012 gives 12. The range is 1 to 32, so
    // AB000 and AB033 give 0, as does a non-digit in the number.
    const std::pair<const char *, std::int32_t> Cases[] = {
        {"LYN-2048E", 1},       {"JUV-1024", 1},    {"QEM", 1},         {"ZOP-2048", 0},
        {"WUB-X-AB012", 12},    {"WUB-X-AB0X2", 0}, {"WUB-X-AB033", 0}, {"WUB-X-AB032", 32},
        {"WUB-X-AB000", 0},     {"WUBX", 0},        {"WUB-X-AB01", 1},  {"WUB-X-A", 0},
        {"ModuleNo_NotDef", 0},
    };
    for (const auto &[Name, Count] : Cases) EXPECT_EQ(GetSliceCount(Name), Count) << Name;
}

TEST(ModelParser, ModuleNameOfImagingModelsIsUndefined) {
    EXPECT_EQ(ModuleNameOf("LYN-2048E"), "LYN-2048E");
    EXPECT_EQ(ModuleNameOf("ZOP-2048"), "ZOP-2048");
    // An imaging model loses its name here, and the replacement has a slice count of 0 in the test
    // above.
    EXPECT_EQ(ModuleNameOf("P407-YR"), "ModuleNo_NotDef");
}

TEST(ModelParser, EngineExposureFollowsTheEnginesOwnClassification) {
    // Max is 65535 steps, so a step of 10 gives 655350 and one of 100 gives 6553500. The engine
    // types in the remarks are not those of ParseDeviceType: LYN-1024 is 5 there and 2 here.
    const struct {
        const char *ModuleNo;
        std::int32_t Step, Max;
    } Cases[] = {
        {"LYN-3648", 100, 6553500}, // engine type 1
        {"LYN-1024", 10, 655350},   // engine type 5
        {"JUV-1024-U", 10, 655350}, // engine type 5
        {"LYN-947M", 10, 655350},   // the model says 100 us; the engine type 4 counts 10 us
        {"ZOP-1024", 10, 655350},   // engine type 6
        {"P407-YR", 100, 6553500},  // engine type 0
    };
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.ModuleNo);
        const TEngineExposure Engine = GetEngineExposure(c.ModuleNo);
        EXPECT_EQ(Engine.Step, c.Step);
        EXPECT_EQ(Engine.Max, c.Max);
    }
}

} // namespace
