// A slice's spectral pipeline on small fixtures with hand-computed values:
// band averaging, the auto-dark fix-ups, the ETC correction by polynomial
// and by table, the AIC correction, and the calibration setters around them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ccd_slice.h"
#include "kv_assert.h"
#include "pipeline/aic.h"
#include "pipeline/averaging.h"
#include "pipeline/dark.h"
#include "pipeline/etc.h"

namespace {

using namespace quellan;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> FrameArray(const double *Array) {
    return std::vector<double>(Array, Array + kv_lparray_count(Array));
}

TETCCalibPara Polynomial(double Slope, std::vector<double> Coefs) {
    TETCCalibPara Para{};
    Para.Valid = 1;
    Para.Slope = Slope;
    Para.Degree = static_cast<std::uint8_t>(Coefs.size());
    std::copy(Coefs.begin(), Coefs.end(), Para.Coefs);
    return Para;
}

std::vector<double> Corrected(const TETCCalibPara &Para, const kv::TETCCalibTable &Table,
                              const std::vector<double> &Raw) {
    std::vector<double> Calib(Raw.size(), -1.0);
    CorrectExposureTime(Para, Table, 0, Raw, Calib);
    return Calib;
}

// ---- Auto-dark fix-ups

TEST(DarkLevel, FixesValuesLeftAtOrBelowZero) {
    struct Case {
        std::vector<double> Raw;
        std::vector<double> Fixed;
    };
    const Case Cases[] = {
        {{0, 0, 5, 0, -3}, {0.1, 0.1, 5, 5, 3}},
        {{-2, 0, 0, 7}, {2, 2, 2, 7}},
        {{4, -0.5, 0}, {4, 0.5, 0.5}},
    };
    for (const Case &C : Cases) {
        std::vector<double> Values = C.Raw;
        FixDarkLevel(Values);
        EXPECT_EQ(Values, C.Fixed);
    }
    std::vector<double> WithNaN{NaN, 3};
    FixDarkLevel(WithNaN);
    EXPECT_TRUE(std::isnan(WithNaN[0]));
    EXPECT_EQ(WithNaN[1], 3);
}

// ---- Band averaging

TEST(BandAveraging, MeanOfTheBandsRowsPerColumn) {
    // Three rows of four columns; the band is rows 1 and 2 of the first three columns.
    const std::vector<double> Rows{1,  2,  3,  4,  //
                                   10, 20, 30, 40, //
                                   11, 23, 35, 47};
    std::vector<double> Averaged(3);
    AverageBand(Rows, 4, {1, 0, 2, 3}, Averaged);
    EXPECT_EQ(Averaged, (std::vector<double>{10.5, 21.5, 32.5}));
    AverageBand(Rows, 4, {0, 0, 1, 3}, Averaged);
    EXPECT_EQ(Averaged, (std::vector<double>{1, 2, 3}));
    EXPECT_THROW(AverageBand(Rows, 4, {2, 0, 2, 3}, Averaged), kv::AssertionError);
}

// ---- ETC by polynomial

TEST(EtcPolynomial, SlopeTimesPolynomialAboveTheFloor) {
    const TETCCalibPara Para = Polynomial(2, {1, 0.5});
    // 2 x (1 + 0.5 x 10) = 12; at or below the floor: the floor.
    EXPECT_EQ(Corrected(Para, {}, {10, 0, -4, 1e-7}),
              (std::vector<double>{12, SignalFloor, SignalFloor, SignalFloor}));
    // A negative result is held at the floor; degree 0 sums nothing.
    EXPECT_EQ(Corrected(Polynomial(1, {-5, 1}), {}, {2}), (std::vector<double>{SignalFloor}));
    EXPECT_EQ(Corrected(Polynomial(1, {}), {}, {100}), (std::vector<double>{SignalFloor}));
    // 3 x (0.5 + 2 x 4 - 0.25 x 16 + 0.125 x 64) = 37.5
    EXPECT_DOUBLE_EQ(Corrected(Polynomial(3, {0.5, 2, -0.25, 0.125}), {}, {4})[0], 37.5);
}

// ---- ETC by table

const kv::TETCCalibTable LinearTable{3, {100, 200, 400}, {10, 20, 40}};

TEST(EtcTable, InterpolatesInsideAndExtrapolatesBeyond) {
    const TETCCalibPara Slope1 = Polynomial(1, {1});
    EXPECT_EQ(Corrected(Slope1, LinearTable, {300, 500, 50, 200, 100, 400}),
              (std::vector<double>{30, 50, 5, 20, 10, 40}));
    // The slope scales the exposure time looked up; the polynomial is unused.
    EXPECT_EQ(Corrected(Polynomial(0.5, {7, 7}), LinearTable, {300}), (std::vector<double>{15}));
}

TEST(EtcTable, ExactEntryGivesItsOwnExposureTime) {
    // Bent, so that a neighbouring segment would give another value: 200 -> 30.
    const kv::TETCCalibTable Bent{3, {100, 200, 400}, {10, 30, 40}};
    const TETCCalibPara Slope1 = Polynomial(1, {1});
    // Whichever segment the pixel before left the search in.
    for (const std::vector<double> &Raw :
         {std::vector<double>{200}, {50, 200}, {450, 200}, {150, 200}, {300, 200}})
        EXPECT_EQ(Corrected(Slope1, Bent, Raw).back(), 30) << Raw.front();
}

// Segment by linear scan: the one holding x, else the first or the last.
double ReferenceLookup(const kv::TETCCalibTable &Table, double x) {
    const std::vector<double> &X = Table.Outputs;
    std::size_t j = 0;
    while (j + 2 < X.size() && x >= X[j + 1]) ++j;
    if (x == X[j]) return Table.ExposureTimes[j];
    if (x == X[j + 1]) return Table.ExposureTimes[j + 1];
    const double Y0 = Table.ExposureTimes[j], Y1 = Table.ExposureTimes[j + 1];
    return Y0 + (Y1 - Y0) / (X[j + 1] - X[j]) * (x - X[j]);
}

TEST(EtcTable, ResultDoesNotDependOnThePixelsBefore) {
    kv::TETCCalibTable Table;
    for (int i = 0; i < 30; ++i) {
        Table.Outputs.push_back(100.0 * i + i * i);
        Table.ExposureTimes.push_back(1000 * i + 3 * i * i);
    }
    Table.Count = 30;
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Noise(-200, 4000);
    std::vector<double> Raw(500);
    for (std::size_t i = 0; i < Raw.size(); ++i)
        Raw[i] = i < 250 ? 10.0 * static_cast<double>(i) : Noise(Random); // smooth, then noisy
    Raw[3] = Table.Outputs[7];
    const std::vector<double> Calib = Corrected(Polynomial(1, {1}), Table, Raw);
    for (std::size_t i = 0; i < Raw.size(); ++i)
        ASSERT_DOUBLE_EQ(Calib[i], ReferenceLookup(Table, Raw[i])) << i << ": " << Raw[i];
    EXPECT_EQ(Calib[3], Table.ExposureTimes[7]);

    // A NaN finds a segment too, and the walk goes on.
    const std::vector<double> WithNaN = Corrected(Polynomial(1, {1}), Table, {NaN, 150});
    EXPECT_TRUE(std::isnan(WithNaN[0]));
    EXPECT_DOUBLE_EQ(WithNaN[1], ReferenceLookup(Table, 150));
}

// ---- AIC

TEST(Aic, CountsPerSecondOverTheCoefficient) {
    const kv::TAICCalib Aic{true, 0, {2, 2, 0, -1, 2, 2}};
    const std::vector<double> Calib{1000, 1000, 1000, 1000, 1e-7, 150};
    const std::vector<double> Dark{200, 200, 200, 200, 0, 200};
    std::vector<double> AbsIrrad(6, -1);
    CorrectAbsoluteIrradiance(Aic, Dark, 100000, 0, Calib, AbsIrrad);
    // 10^6 x 800 / (100000 x 2) = 4000; a coefficient not above 0, a value at
    // the floor or one not above the dark gives 0.
    EXPECT_EQ(AbsIrrad, (std::vector<double>{4000, 4000, 0, 0, 0, 0}));
    CorrectAbsoluteIrradiance(Aic, {}, 100000, 0, Calib, AbsIrrad);
    EXPECT_EQ(AbsIrrad, (std::vector<double>{5000, 5000, 0, 0, 0, 750}));
}

// ---- The calibration setters

class SpectrometerTest : public ::testing::Test {
  protected:
    TSpectrometer Spectrometer{4};
};

TEST_F(SpectrometerTest, StartsUncalibrated) {
    const kv::TSpectrometerProperty &Para = Spectrometer.Calibration();
    EXPECT_EQ(Para.WavCalPara.Valid, 0);
    EXPECT_EQ(Para.WavCalPara.A[0], 1);
    EXPECT_EQ(Para.WavCalPara.B[0], 1);
    EXPECT_EQ(Para.ETCCalPara.Valid, 0);
    EXPECT_EQ(Para.ETCCalPara.Slope, 1);
    EXPECT_EQ(Para.ETCCalPara.Degree, 1);
    EXPECT_EQ(Para.ETCCalPara.Coefs[0], 1);
    EXPECT_EQ(Para.ETCCalData.Count, 0);
    EXPECT_FALSE(Para.AICCalPara.Valid);
    EXPECT_FALSE(Spectrometer.DarkValid());
    EXPECT_EQ(FrameArray(Spectrometer.Frame()->AbsIrrad), std::vector<double>(4, 0.0));
    EXPECT_EQ(TSpectrometer(0).Frame()->Raw, nullptr);
}

TEST_F(SpectrometerTest, WavelengthCalibration) {
    const TWavCalibPara Wav{1, {300, 0.5, 0, 0}, {-600, 2, 0, 0}};
    EXPECT_EQ(Spectrometer.SetWavCalPara(Wav), 1);
    EXPECT_EQ(Spectrometer.Calibration().WavCalPara.A[0], 300);
    TWavCalibPara Broken = Wav;
    Broken.B[1] = NaN;
    EXPECT_EQ(Spectrometer.SetWavCalPara(Broken), -1);
    EXPECT_EQ(Spectrometer.Calibration().WavCalPara.Valid, 1) << "the old one stays";
    TWavCalibPara NotValid = Wav;
    NotValid.Valid = 0;
    EXPECT_EQ(Spectrometer.SetWavCalPara(NotValid), -1);
    EXPECT_EQ(Spectrometer.Calibration().WavCalPara.Valid, 0) << "cleared";
}

TEST_F(SpectrometerTest, EtcParametersAndStatus) {
    EXPECT_EQ(Spectrometer.SetETCStatus(true), -1);
    EXPECT_FALSE(Spectrometer.ETCStatus());
    ASSERT_EQ(Spectrometer.SetETCCalPara(Polynomial(2, {1, 0.5})), 1);
    EXPECT_EQ(Spectrometer.SetETCStatus(true), 1);

    // Degree 21 would reach past the 20 coefficient slots.
    TETCCalibPara TooHigh = Polynomial(1, {1});
    TooHigh.Degree = 21;
    EXPECT_EQ(Spectrometer.SetETCCalPara(TooHigh), -1);
    EXPECT_EQ(Spectrometer.Calibration().ETCCalPara.Degree, 2) << "the old one stays";
    TETCCalibPara Infinite = Polynomial(std::numeric_limits<double>::infinity(), {1});
    EXPECT_EQ(Spectrometer.SetETCCalPara(Infinite), -1);
    EXPECT_EQ(Spectrometer.Calibration().ETCCalPara.Slope, 2);

    // Valid 0 clears the calibration.
    TETCCalibPara NotValid = Polynomial(1, {1});
    NotValid.Valid = 0;
    EXPECT_EQ(Spectrometer.SetETCCalPara(NotValid), -1);
    EXPECT_EQ(Spectrometer.Calibration().ETCCalPara.Valid, 0);
    EXPECT_TRUE(Spectrometer.ETCStatus()) << "the host's switch stays";
    const std::vector<double> Raw{10, 10, 10, 10};
    ASSERT_EQ(Spectrometer.ProcessRaw(1000, 0, Raw), 1);
    EXPECT_EQ(FrameArray(Spectrometer.Frame()->Calib), Raw) << "no calibration, no correction";
}

TEST_F(SpectrometerTest, EtcTableChecks) {
    EXPECT_EQ(Spectrometer.SetETCCalData(LinearTable), 1);
    const kv::TETCCalibTable Refused[] = {
        {1, {100}, {10}},                   // one entry: nothing to interpolate on
        {0, {}, {}},                        // empty
        {3, {100, 200}, {10, 20, 40}},      // arrays not Count long
        {3, {100, 300, 200}, {10, 20, 40}}, // outputs not rising
        {3, {100, 200, 300}, {10, 20, 20}}, // exposure times not rising
        {2, {100, NaN}, {10, 20}},          // not a number
    };
    for (const kv::TETCCalibTable &Table : Refused) {
        EXPECT_EQ(Spectrometer.SetETCCalData(Table), -1) << Table.Count;
        EXPECT_EQ(Spectrometer.Calibration().ETCCalData.Count, 3);
    }
}

TEST_F(SpectrometerTest, AicAndRrc) {
    EXPECT_EQ(Spectrometer.SetAICCalPara({true, 1, {1, 2, 3, 4}}), 1);
    EXPECT_EQ(Spectrometer.Calibration().AICCalPara.UnitIndex, 1);
    EXPECT_EQ(Spectrometer.SetAICCalPara({true, 0, {1, 2, 3}}), -1) << "not one per pixel";
    EXPECT_EQ(Spectrometer.SetAICCalPara({true, 3, {1, 2, 3, 4}}), -1) << "no such unit";
    EXPECT_EQ(Spectrometer.SetAICCalPara({true, 0, {1, NaN, 3, 4}}), -1);
    EXPECT_EQ(Spectrometer.Calibration().AICCalPara.Coefs, (kv::T1DRealArray{1, 2, 3, 4}));
    EXPECT_EQ(Spectrometer.SetAICCalPara({false, 0, {}}), 1);
    EXPECT_FALSE(Spectrometer.Calibration().AICCalPara.Valid);

    // Relative-response coefficients are stored elsewhere, never here.
    EXPECT_EQ(Spectrometer.SetRRCCalPara({true, {1, 1, 1, 1}}), 1);
    EXPECT_FALSE(Spectrometer.Calibration().RRCCalPara.Valid);
    EXPECT_EQ(Spectrometer.SetRRCStatus(true), -1);
    EXPECT_FALSE(Spectrometer.RRCStatus());
}

TEST_F(SpectrometerTest, IrradianceOfAFrameWithoutCalibrationIsZero) {
    ASSERT_EQ(Spectrometer.SetAICCalPara({true, 0, {2, 2, 2, 2}}), 1);
    ASSERT_EQ(Spectrometer.ProcessRaw(100000, 0, std::vector<double>{1000, 1000, 1000, 1000}), 1);
    EXPECT_EQ(FrameArray(Spectrometer.Frame()->AbsIrrad), std::vector<double>(4, 5000.0));
    // Once the calibration is gone, the last frame's irradiance must not
    // pass for the next one's.
    ASSERT_EQ(Spectrometer.SetAICCalPara({false, 0, {}}), 1);
    ASSERT_EQ(Spectrometer.ProcessRaw(100000, 0, std::vector<double>{1000, 1000, 1000, 1000}), 1);
    EXPECT_EQ(FrameArray(Spectrometer.Frame()->AbsIrrad), std::vector<double>(4, 0.0));
}

TEST_F(SpectrometerTest, ProcessRawNeedsOneValuePerPixel) {
    EXPECT_EQ(Spectrometer.ProcessRaw(1000, 0, std::vector<double>{1, 2, 3}), -1);
    EXPECT_EQ(TSpectrometer(0).ProcessRaw(1000, 0, {}), -1);
}

TEST_F(SpectrometerTest, ResetDiscardsCalibrationButKeepsStatuses) {
    ASSERT_EQ(Spectrometer.SetWavCalPara({1, {300, 0.5, 0, 0}, {-600, 2, 0, 0}}), 1);
    ASSERT_EQ(Spectrometer.SetETCCalPara(Polynomial(2, {1})), 1);
    ASSERT_EQ(Spectrometer.SetETCStatus(true), 1);
    ASSERT_EQ(Spectrometer.SetDarkData(std::vector<double>(4, 1.0)), 1);
    EXPECT_EQ(Spectrometer.Reset(0), -1);
    EXPECT_EQ(Spectrometer.PixelCount(), 4);
    ASSERT_EQ(Spectrometer.Reset(6), 1);
    EXPECT_EQ(Spectrometer.PixelCount(), 6);
    EXPECT_EQ(Spectrometer.Calibration().WavCalPara.Valid, 0);
    EXPECT_EQ(Spectrometer.Calibration().ETCCalPara.Valid, 0);
    EXPECT_FALSE(Spectrometer.DarkValid());
    EXPECT_TRUE(Spectrometer.ETCStatus());
    EXPECT_EQ(FrameArray(Spectrometer.Frame()->Raw), std::vector<double>(6, 0.0));
}

// ---- The slice: geometry and the whole pipeline

constexpr SensorSize ThreeRows{4, 3};

TEST(Slice, WholePipelineOnAHandComputedFrame) {
    TCCDSlice Slice({1, 0, 2, 4}, ThreeRows);
    ASSERT_TRUE(Slice.GeometryValid());
    Slice.SetAutoDark(true);
    ASSERT_EQ(Slice.SetETCCalPara(Polynomial(2, {0, 1})), 1); // Calib = 2 x Raw
    ASSERT_EQ(Slice.SetETCStatus(true), 1);
    ASSERT_EQ(Slice.SetAICCalPara({true, 0, {4, 4, 4, 4}}), 1);
    ASSERT_EQ(Slice.SetDarkData(std::vector<double>{10, 10, 10, 10}), 1);

    // Rows 1 and 2, with each frame's optical black already taken off.
    const std::vector<double> Accumulation{99, 99, 99, 99, //
                                           -4, 0,  30, 2,  //
                                           0,  0,  50, -2};
    ASSERT_EQ(Slice.ProcessFrame(50000, 14, Accumulation, 4), 1);
    // Averaged -2, 0, 40, 0; fixed 2, 2, 40, 40.
    EXPECT_EQ(FrameArray(Slice.Frame()->Raw), (std::vector<double>{2, 2, 40, 40}));
    EXPECT_EQ(FrameArray(Slice.Frame()->Calib), (std::vector<double>{4, 4, 80, 80}));
    // 10^6 x (80 - 10) / (50000 x 4) = 350; 4 is not above the dark.
    EXPECT_EQ(FrameArray(Slice.Frame()->AbsIrrad), (std::vector<double>{0, 0, 350, 350}));
}

TEST(Slice, InvalidBandStopsFramesButKeepsTheCalibration) {
    const std::vector<double> Accumulation(12, 5.0);
    const SliceGeometry Invalid[] = {
        {0, 0, 0, 4},  // no rows
        {-1, 0, 1, 4}, // starts before the sensor
        {2, 0, 2, 4},  // reaches past the third row
        {0, 0, 1, 5},  // wider than the sensor
    };
    for (const SliceGeometry &Band : Invalid) {
        TCCDSlice Slice({0, 0, 1, 4}, ThreeRows);
        ASSERT_EQ(Slice.SetWavCalPara({1, {300, 0.5, 0, 0}, {-600, 2, 0, 0}}), 1);
        EXPECT_EQ(Slice.SetGeometry(Band), -1);
        EXPECT_FALSE(Slice.GeometryValid());
        EXPECT_EQ(Slice.Geometry(), (SliceGeometry{0, 0, 0, 0}));
        EXPECT_EQ(Slice.ProcessFrame(1000, 0, Accumulation, 4), -1);
        EXPECT_EQ(Slice.Calibration().WavCalPara.Valid, 1);

        // A slice created over such a band has none either.
        const TCCDSlice Created(Band, ThreeRows);
        EXPECT_FALSE(Created.GeometryValid());
    }
}

TEST(Slice, NewBandDiscardsTheCalibration) {
    TCCDSlice Slice({0, 0, 1, 4}, ThreeRows);
    ASSERT_EQ(Slice.SetWavCalPara({1, {300, 0.5, 0, 0}, {-600, 2, 0, 0}}), 1);
    ASSERT_EQ(Slice.SetGeometry({0, 0, 3, 2}), 1);
    EXPECT_EQ(Slice.PixelCount(), 2);
    EXPECT_EQ(Slice.Calibration().WavCalPara.Valid, 0);
    const std::vector<double> Rows{1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
    ASSERT_EQ(Slice.ProcessFrame(1000, 0, Rows, 4), 1);
    EXPECT_EQ(FrameArray(Slice.Frame()->Raw), (std::vector<double>{3, 4}));
    // The accumulation must reach the band.
    EXPECT_EQ(Slice.ProcessFrame(1000, 0, std::vector<double>(8, 1.0), 4), -1);
}

} // namespace
