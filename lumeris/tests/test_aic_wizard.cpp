// The AIC wizard's logic on the fake library: lamp tables come from a fake
// text-table library, frames through the real frame dispatch from a
// programmed lamp, response and dark level, and the timer is fired by hand
// (one Tick is one second of the real wizard).
#include "aic_wizard.h"

#include "app_messages.h"
#include "kv_text_files.h"
#include "measure_steps.h"
#include "tool_fixture.h"

#include <cmath>
#include <algorithm>
#include <deque>
#include <iterator>
#include <random>

namespace lumeris::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Capture = TAicWizard::TCapture;
constexpr int First = TAicWizard::FirstLamp, Second = TAicWizard::SecondLamp;

class CountingView final : public IAicWizardView {
  public:
    void WizardChanged() override { ++Changes; }
    int Changes = 0;
};

// Answers each Load with the next prepared read; no file chosen when none is left.
class FakeLampTables final : public ILampTableSource {
  public:
    TLampTableRead Open() override {
        ++Opened;
        if (Reads.empty()) return {};
        TLampTableRead r = Reads.front();
        Reads.pop_front();
        return r;
    }
    std::deque<TLampTableRead> Reads;
    int Opened = 0;
};

// A read as the library leaves it: both buffers of the size the wizard hands over.
TLampTableRead TableRead(const std::vector<TLampPoint> &Points) {
    TLampTableRead r;
    r.Result = 1;
    r.Wavelengths.assign(LampTableBufferSize, 0.0);
    r.Values.assign(LampTableBufferSize, 0.0);
    for (std::size_t i = 0; i < Points.size(); ++i) {
        r.Wavelengths[i] = Points[i].Wavelength;
        r.Values[i] = Points[i].Irradiance;
    }
    r.RowCount = static_cast<std::int32_t>(Points.size());
    return r;
}

// The lamp: a cubic, so that four or more terms fit it exactly.
double LampIrradiance(double Nm) {
    const double x = (Nm - 400) / 100;
    return 2 + 0.5 * x + 0.25 * x * x - 0.05 * x * x * x;
}
// Counts per ms of exposure per unit of irradiance.
double Response(double Nm) { return 20 + Nm / 50; }
constexpr double DarkLevel = 50;

std::vector<TLampPoint> LampTable(double From, double To, double Step) {
    std::vector<TLampPoint> points;
    for (double nm = From; nm <= To + 1e-9; nm += Step) points.push_back({nm, LampIrradiance(nm)});
    return points;
}

class AicWizardTest : public ToolTest {
  protected:
    // Pixel i looks at 360 + i nm (100 pixels: 360..459 nm); the ETC
    // calibration is the identity.
    AicWizardTest() {
        UseNanometrePixels(100);
        Quellan.ETC.Valid = 1;
        Quellan.ETC.Slope = 1;
        Quellan.ETC.Degree = 2;
        Quellan.ETC.Coefs[1] = 1;
        G.Spectrometer = Make();
        W = std::make_unique<TAicWizard>(G.Spectrometer.get(), Source, Timer, Messages, Tables, View);
        Source.Grab.Requesters.AIC = &W->Request;
        Source.PixelResponse = [this](int Pixel, std::int32_t Us) {
            const double nm = 360.0 + Pixel;
            return DarkLevel + (LightOn ? Light(nm) * Response(nm) * Us / 1000.0 : 0.0);
        };
    }

    // Delivers each grab's frame and fires the timer until the step ends;
    // the ticks it took.
    int RunStep(int Limit = 100) {
        int ticks = 0;
        while (W->Busy() && ticks < Limit) {
            if (Source.Pending > 0) Source.Deliver();
            ++ticks;
            Timer.Fire();
        }
        EXPECT_FALSE(W->Busy()) << "still busy after " << Limit << " ticks";
        return ticks;
    }
    void Load(int Lamp, const std::vector<TLampPoint> &Points) {
        Tables.Reads.push_back(TableRead(Points));
        W->LoadLamp(Lamp);
    }
    // Steps 3 to 6 of one lamp: table, fit, exposure, raw with the light on
    // and dark with it off.
    void Measure(int Lamp, const std::vector<TLampPoint> &Points, double Ms = 10) {
        Load(Lamp, Points);
        W->FitLamp(Lamp, 4);
        W->SetExposure(Lamp, Ms);
        LightOn = true;
        W->StartRaw(Lamp, 0);
        RunStep();
        LightOn = false;
        W->StartDark(Lamp);
        RunStep();
    }

    CountingView View;
    FakeLampTables Tables;
    std::unique_ptr<TAicWizard> W;
    bool LightOn = true;
    std::function<double(double)> Light = LampIrradiance;
};

TEST_F(AicWizardTest, ShowRefusesASpectrometerThatCannotBeCalibratedAndSaysWhy) {
    struct Case {
        bool WavCal, Etc;
        std::vector<std::string> Says;
    };
    const std::vector<Case> cases{
        {false, true, {"wavelength calibration"}},
        {true, false, {"ETC"}},
        {false, false, {"wavelength calibration", "ETC"}},
    };
    for (const Case &c : cases) {
        S().WavCalPara.Valid = c.WavCal;
        S().ETCCalPara.Valid = c.Etc;
        Messages.Errors.clear();
        Quellan.Calls.clear();
        EXPECT_FALSE(W->Show());
        ASSERT_EQ(Messages.Errors.size(), 1u);
        EXPECT_THAT(Messages.Errors[0], HasSubstr("cannot start"));
        for (const std::string &what : c.Says) EXPECT_THAT(Messages.Errors[0], HasSubstr(what));
        // Nothing was changed on the device, nothing measured.
        EXPECT_TRUE(Quellan.Calls.empty());
    }
    TAicWizard none(nullptr, Source, Timer, Messages, Tables, View);
    EXPECT_FALSE(none.Show());
    EXPECT_THAT(Messages.Errors.back(), HasSubstr("No spectrometer"));
}

TEST_F(AicWizardTest, ShowAppliesTheWizardSettingsAndCloseGivesThemBack) {
    S().SetCIEFlag(true);
    S().SetExposureTime(3000);
    ASSERT_TRUE(W->Show());
    EXPECT_TRUE(S().AutoDark);
    EXPECT_TRUE(S().ETCStatus);
    EXPECT_FALSE(S().CIEFlag);
    EXPECT_FALSE(W->AICPara().Valid);
    EXPECT_EQ(W->AICPara().Coefs, std::vector<double>(100, -1.0));
    EXPECT_FALSE(W->Combined());
    EXPECT_EQ(W->JointWavelength(), 400.0);
    W->SetExposure(First, 20);
    EXPECT_EQ(S().Exposure, 20000);
    W->StartRaw(First, 0);
    W->Close();
    EXPECT_FALSE(W->Busy());
    EXPECT_FALSE(Timer.Active);
    EXPECT_EQ(W->Request.MeasureRequested, 0);
    EXPECT_FALSE(S().AutoDark);
    EXPECT_FALSE(S().ETCStatus);
    EXPECT_TRUE(S().CIEFlag);
    EXPECT_EQ(S().Exposure, 3000);
}

TEST_F(AicWizardTest, LampTablesAreTakenWithinTheSpectrometersRange) {
    ASSERT_TRUE(W->Show());
    // Starting below the shortest wavelength (360 nm) and ending inside.
    Load(First, LampTable(300, 420, 10));
    const TStandardLamp &lamp = W->Lamp(First);
    EXPECT_EQ(lamp.Points.size(), 13u);
    EXPECT_EQ(lamp.WavelengthStart, 360.0);
    EXPECT_EQ(lamp.WavelengthEnd, 420.0);
    EXPECT_EQ(lamp.PixelStart, 0);
    EXPECT_EQ(lamp.PixelEnd, 60);
    EXPECT_EQ(W->TableSeries(First).size(), 13u);
    EXPECT_TRUE(Messages.Errors.empty());

    // Combined, joined at 400.0: the first lamp keeps its points up to the
    // joint, the second from it; both have the joint's pixel.
    W->SetJointWavelength(400.0);
    W->SetCombined(true);
    Load(First, LampTable(350, 450, 10));
    Load(Second, LampTable(350, 500, 10));
    EXPECT_EQ(W->Lamp(First).Points.back().Wavelength, 400.0);
    EXPECT_EQ(W->Lamp(First).PixelEnd, 40);
    EXPECT_EQ(W->Lamp(Second).Points.front().Wavelength, 400.0);
    EXPECT_EQ(W->Lamp(Second).PixelStart, 40);
    EXPECT_EQ(W->Lamp(Second).PixelEnd, 99);
    EXPECT_TRUE(Messages.Errors.empty());
}

TEST_F(AicWizardTest, UnusableLampTablesAreRefusedWithAMessage) {
    struct Case {
        const char *What;
        TLampTableRead Read;
        bool Combined;
        int Lamp;
        std::string Says;
    };
    TLampTableRead descending = TableRead(LampTable(370, 420, 10));
    std::swap(descending.Wavelengths[2], descending.Wavelengths[3]);
    TLampTableRead notANumber = TableRead(LampTable(370, 420, 10));
    notANumber.Values[4] = std::nan("");
    TLampTableRead tooMany = TableRead(LampTable(370, 420, 10));
    tooMany.RowCount = LampTableCapacity + 1;
    TLampTableRead failed;
    failed.Result = -1;
    failed.Error = "line 3: \"abc\" is not a number";
    const std::vector<Case> cases{
        {"above the range", TableRead(LampTable(500, 600, 10)), false, First, "does not comply"},
        {"below the range", TableRead(LampTable(200, 350, 10)), false, First, "does not comply"},
        {"first lamp above the joint", TableRead(LampTable(410, 450, 10)), true, First, "does not comply"},
        {"second lamp below the joint", TableRead(LampTable(300, 390, 10)), true, Second, "does not comply"},
        {"three points", TableRead(LampTable(370, 390, 10)), false, First, "3 points"},
        {"three points below the joint", TableRead(LampTable(380, 450, 10)), true, First, "3 points"},
        {"not ascending", descending, false, First, "row 4 does not"},
        {"not a number", notANumber, false, First, "Row 5"},
        {"more rows than the buffers hold", tooMany, false, First, "4001 rows"},
        {"no rows", TableRead({}), false, First, "0 rows"},
        {"the library's own failure", failed, false, First, "cannot be loaded: line 3"},
    };
    ASSERT_TRUE(W->Show());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        W->SetCombined(c.Combined);
        // A table loaded before goes: the lamp stays unloaded.
        Load(c.Lamp, LampTable(300, 500, 10));
        ASSERT_TRUE(W->Lamp(c.Lamp).Loaded());
        Messages.Errors.clear();
        Tables.Reads.push_back(c.Read);
        W->LoadLamp(c.Lamp);
        ASSERT_EQ(Messages.Errors.size(), 1u);
        EXPECT_THAT(Messages.Errors[0], HasSubstr(c.Says));
        EXPECT_FALSE(W->Lamp(c.Lamp).Loaded());
        EXPECT_EQ(W->Lamp(c.Lamp).PixelStart, -1);
        EXPECT_TRUE(W->Lamp(c.Lamp).Points.empty());
    }
    // No file chosen: the lamp stays as it was, without a word.
    W->SetCombined(false);
    Load(First, LampTable(300, 500, 10));
    Messages.Errors.clear();
    W->LoadLamp(First);
    EXPECT_TRUE(W->Lamp(First).Loaded());
    EXPECT_TRUE(Messages.Errors.empty());
}

TEST_F(AicWizardTest, FitReportsTheCoefficientsOfWavelengthAndTheMeanDeviation) {
    ASSERT_TRUE(W->Show());
    Load(First, LampTable(350, 470, 10));
    W->FitLamp(First, 4);
    const TStandardLamp &lamp = W->Lamp(First);
    ASSERT_EQ(lamp.FitTerms, 4);
    // The cubic expanded in wavelength: 2 + 0.5x + 0.25x^2 - 0.05x^3, x = (nm - 400) / 100.
    const std::vector<double> expected{7.2, -0.039, 0.85e-4, -0.05e-6};
    const auto coefs = lamp.WavelengthCoefficients();
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(coefs[k], expected[k], 1e-9 * std::fabs(expected[k])) << k;
    const auto &report = W->FitReport(First);
    ASSERT_EQ(report.size(), 7u);
    EXPECT_EQ(report[0], "Standard Light Source 1 Curve Fitting Coefficients");
    EXPECT_TRUE(report[1].starts_with("A1:  "));
    EXPECT_TRUE(report[4].starts_with("A4:  "));
    EXPECT_TRUE(report[5].starts_with("Delta = "));
    EXPECT_LT(std::stod(report[5].substr(8)), 1e-12);
    EXPECT_EQ(report[6], "---------------");
    // Eleven points over each of the twelve intervals.
    EXPECT_EQ(W->FitSeries(First).size(), 12u * 11u);
    EXPECT_NEAR(lamp.FittedIrradiance(433.3), LampIrradiance(433.3), 1e-12);

    // More terms than the table has points: said, and the fit is gone.
    Load(First, LampTable(370, 420, 10));
    W->FitLamp(First, 8);
    EXPECT_THAT(Messages.Errors, ElementsAre(HasSubstr("needs more than 8 points")));
    EXPECT_EQ(W->Lamp(First).FitTerms, 0);
}

TEST_F(AicWizardTest, TimeOutIsAboutOnePointThreeTimesTheAveragedFramePlusTwoSeconds) {
    EXPECT_EQ(MeasureTimeoutSeconds(10000, 15), 21);
    EXPECT_EQ(MeasureTimeoutSeconds(2000000, 1), 4);
    EXPECT_EQ(MeasureTimeoutSeconds(100, 1), 3);

    S().SetAverageFrameNum(15);
    ASSERT_TRUE(W->Show());
    W->SetExposure(First, 10);
    W->StartDark(First);
    EXPECT_EQ(W->TimeoutTicks(), 21);
    for (int tick = 1; tick <= 21; ++tick) Timer.Fire();
    EXPECT_EQ(W->Caption(First, Capture::Dark), "Wait...");
    EXPECT_TRUE(W->Busy());
    Timer.Fire();
    EXPECT_EQ(W->Caption(First, Capture::Dark), "TimeOut,Restart");
    EXPECT_FALSE(W->Busy());
    EXPECT_FALSE(Timer.Active);
    // A restart replaces the request left open.
    W->StartDark(First);
    EXPECT_EQ(RunStep(), 1);
    EXPECT_EQ(W->Caption(First, Capture::Dark), "Start");
}

// The device lost while a capture waits: the step ends at the next tick
// with the reason, and a new capture is refused the same way.
TEST_F(AicWizardTest, ADeviceFaultEndsTheCaptureThatWaits) {
    ASSERT_TRUE(W->Show());
    W->SetExposure(First, 10);
    W->StartDark(First);
    Timer.Fire();
    Source.Grab.EndGrabOnDeviceFault();
    Timer.Fire();
    EXPECT_FALSE(W->Busy());
    EXPECT_FALSE(Timer.Active);
    EXPECT_EQ(W->Caption(First, Capture::Dark), "Start");
    EXPECT_THAT(Messages.Errors, ElementsAre(std::string(DeviceLostText)));
    W->StartDark(First);
    Timer.Fire();
    EXPECT_FALSE(W->Busy());
    EXPECT_EQ(Messages.Errors.size(), 2u);
}

TEST_F(AicWizardTest, StartDelayCountsDownInMinutesAndSecondsBeforeTheGrab) {
    ASSERT_TRUE(W->Show());
    W->SetExposure(First, 10);
    W->StartRaw(First, 1);
    EXPECT_EQ(W->Phase(), TAicWizard::TPhase::Delay);
    EXPECT_EQ(W->Caption(First, Capture::Raw), "1:0");
    EXPECT_TRUE(Source.SubModes.empty());
    std::vector<std::string> captions;
    for (int tick = 1; tick <= 59; ++tick) {
        Timer.Fire();
        captions.push_back(W->Caption(First, Capture::Raw));
    }
    EXPECT_EQ(captions.front(), "0:59");
    EXPECT_EQ(captions[48], "0:11");
    EXPECT_EQ(captions.back(), "0:1");
    EXPECT_TRUE(Source.SubModes.empty());
    Timer.Fire();
    EXPECT_EQ(W->Caption(First, Capture::Raw), "Wait...");
    EXPECT_THAT(Source.SubModes, ElementsAre(TGrabSubMode::Calibration));
    EXPECT_EQ(RunStep(), 1);
    EXPECT_TRUE(W->Lamp(First).RawTaken);
}

// Counts = dark level + response x irradiance x exposure: the coefficients
// are the response in counts per second per unit, and the check drawing
// gives the lamp back.
TEST_F(AicWizardTest, StandaloneCalibrationGivesTheResponseAndSavesIt) {
    ASSERT_TRUE(W->Show());
    W->SetUnit(2);
    Quellan.Calls.clear();
    Measure(First, LampTable(350, 470, 10), 12.5);
    EXPECT_EQ(W->Lamp(First).Exposure, 12500);
    // Each acquisition ends the grab before it, whose frames may show the
    // lamp before it was covered.
    std::vector<std::string> grabs;
    std::ranges::copy_if(Quellan.Calls, std::back_inserter(grabs),
                         [](const std::string &Call) { return Call.ends_with("FrameGrab"); });
    EXPECT_THAT(grabs, ElementsAre("StopFrameGrab", "StartFreshFrameGrab", "StopFrameGrab", "StartFreshFrameGrab"));
    EXPECT_NEAR(W->Lamp(First).Net[10], Response(370) * LampIrradiance(370) * 12.5, 1e-9);
    EXPECT_EQ(W->MeasuredSeries(First).size(), 100u);
    W->Calculate(First);
    ASSERT_TRUE(Messages.Errors.empty()) << Messages.Errors[0];
    ASSERT_TRUE(W->AICPara().Valid);
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(W->AICPara().Coefs[i], 1000 * Response(360 + i), 1e-7) << i;
    const TChartPoints &check = W->MeasuredSeries(First);
    ASSERT_EQ(check.size(), 100u);
    for (const TChartPoint &p : check) EXPECT_NEAR(p.Y, LampIrradiance(p.X), 1e-9);

    Posted.clear();
    W->Save();
    EXPECT_THAT(Messages.Informations, ElementsAre("AIC Calibration Coefficients saved to the device."));
    EXPECT_TRUE(Messages.Errors.empty());
    EXPECT_EQ(Quellan.LastSavedAICCount, 100);
    EXPECT_TRUE(S().AICCalPara.Valid);
    EXPECT_EQ(S().AICCalPara.UnitIndex, 2);
    EXPECT_NEAR(S().AICCalPara.Coefs[50], 1000 * Response(410), 1e-7);
    EXPECT_EQ(PostedCount(WM_AICPARA_CHANGED), 1u);
}

TEST_F(AicWizardTest, FailedSaveIsReported) {
    ASSERT_TRUE(W->Show());
    Measure(First, LampTable(350, 470, 10));
    W->Calculate(First);
    Quellan.SaveResult = -1;
    W->Save();
    EXPECT_THAT(Messages.Errors, ElementsAre("Save AIC Coeff Failed"));
    EXPECT_TRUE(Messages.Informations.empty());
}

TEST_F(AicWizardTest, CoefficientsNeedEveryStepOfTheLampFirst) {
    ASSERT_TRUE(W->Show());
    const auto calcSays = [&](const char *Says) {
        Messages.Errors.clear();
        W->Calculate(First);
        EXPECT_THAT(Messages.Errors, ElementsAre(HasSubstr(Says)));
        EXPECT_FALSE(W->AICPara().Valid);
        EXPECT_EQ(W->AICPara().Coefs[5], -1.0);
    };
    calcSays("Load the table");
    Load(First, LampTable(350, 470, 10));
    calcSays("Fit the table");
    W->FitLamp(First, 4);
    calcSays("Set the exposure time");
    // Nothing is measured before the exposure is set.
    Messages.Errors.clear();
    W->StartRaw(First, 0);
    W->StartDark(First);
    EXPECT_EQ(Messages.Errors.size(), 2u);
    EXPECT_TRUE(Source.SubModes.empty());
    EXPECT_FALSE(W->Busy());
    W->SetExposure(First, 10);
    calcSays("raw data");
    W->StartRaw(First, 0);
    RunStep();
    calcSays("dark data");
    // A dark taken before the raw: the raw capture drops it, net is raw.
    W->StartDark(First);
    RunStep();
    W->StartRaw(First, 0);
    RunStep();
    EXPECT_EQ(W->Lamp(First).Net, W->Lamp(First).Raw);
    calcSays("dark data");
    // A new exposure makes the spectra taken before it useless.
    W->StartDark(First);
    RunStep();
    W->SetExposure(First, 20);
    calcSays("raw data");

    Messages.Errors.clear();
    W->Save();
    EXPECT_THAT(Messages.Errors, ElementsAre(HasSubstr("Save AIC Coeff Failed")));
    EXPECT_FALSE(Quellan.Called("SaveDeviceSpectrometerAICCalPara"));
}

TEST_F(AicWizardTest, CombinedCalibrationIsValidOnlyWithBothLampsAndTheLastCalculatedWinsAtTheJoint) {
    ASSERT_TRUE(W->Show());
    W->SetJointWavelength(400);
    W->SetCombined(true);
    // The first lamp is twice as bright as its table says below the joint,
    // so its coefficients come out twice the response there.
    Light = [](double Nm) { return 2 * LampIrradiance(Nm); };
    Measure(First, LampTable(350, 470, 10));
    Light = LampIrradiance;
    W->Calculate(First);
    EXPECT_FALSE(W->AICPara().Valid);
    EXPECT_NEAR(W->AICPara().Coefs[40], 2000 * Response(400), 1e-6);
    EXPECT_EQ(W->AICPara().Coefs[41], -1.0);
    W->Save();
    EXPECT_THAT(Messages.Errors, ElementsAre(HasSubstr("both standard lamps")));

    Measure(Second, LampTable(380, 480, 10), 20);
    W->Calculate(Second);
    EXPECT_TRUE(W->AICPara().Valid);
    EXPECT_NEAR(W->AICPara().Coefs[39], 2000 * Response(399), 1e-6);
    EXPECT_NEAR(W->AICPara().Coefs[40], 1000 * Response(400), 1e-6);
    EXPECT_NEAR(W->AICPara().Coefs[99], 1000 * Response(459), 1e-6);
    W->Calculate(First);
    EXPECT_NEAR(W->AICPara().Coefs[40], 2000 * Response(400), 1e-6);
    EXPECT_TRUE(W->AICPara().Valid);
    // Back to one lamp: the second one's steps do nothing.
    W->SetCombined(false);
    Messages.Errors.clear();
    W->Calculate(Second);
    W->LoadLamp(Second);
    EXPECT_FALSE(W->Lamp(Second).Loaded());
    EXPECT_TRUE(Messages.Errors.empty());
}

TEST_F(AicWizardTest, OneStepAtATimeAndItsButtonStopsIt) {
    ASSERT_TRUE(W->Show());
    W->SetExposure(First, 10);
    W->SetExposure(Second, 10);
    W->StartRaw(First, 5);
    ASSERT_TRUE(W->Running(First, Capture::Raw));
    for (auto step : {+[](TAicWizard &A) { A.StartDark(First); }, +[](TAicWizard &A) { A.StartRaw(Second, 0); },
                      +[](TAicWizard &A) { A.SetExposure(First, 30); }}) {
        step(*W);
        EXPECT_TRUE(W->Running(First, Capture::Raw));
        EXPECT_EQ(W->Caption(First, Capture::Dark), "Start");
        EXPECT_EQ(W->Caption(Second, Capture::Raw), "Start");
    }
    EXPECT_EQ(W->Lamp(First).Exposure, 10000);
    W->StartRaw(First, 5);
    EXPECT_FALSE(W->Busy());
    EXPECT_FALSE(Timer.Active);
    EXPECT_EQ(W->Caption(First, Capture::Raw), "Start");
    EXPECT_TRUE(Source.SubModes.empty());
}

// An exposure the device rounds to its 100 us step completes at the
// exposure it took instead of waiting for one it never delivers.
TEST_F(AicWizardTest, ExposureIsTheOneTheDeviceTook) {
    ASSERT_TRUE(W->Show());
    W->SetExposure(First, 1.25);
    EXPECT_EQ(W->Lamp(First).Exposure, 1200);
    W->StartRaw(First, 0);
    EXPECT_EQ(RunStep(), 1);
    EXPECT_EQ(W->Caption(First, Capture::Raw), "Start");
    EXPECT_TRUE(W->Lamp(First).RawTaken);
}

TEST_F(AicWizardTest, PixelsWithoutLampOrSignalStayUncalibratedAndAreNamedOnce) {
    ASSERT_TRUE(W->Show());
    // No light above 449 nm.
    Light = [](double Nm) { return Nm < 449.5 ? LampIrradiance(Nm) : 0.0; };
    Measure(First, LampTable(350, 470, 10));
    W->Calculate(First);
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_THAT(Messages.Errors[0], HasSubstr("10 of the 100 pixels"));
    EXPECT_THAT(Messages.Errors[0], HasSubstr("pixel 90, 450 nm"));
    EXPECT_TRUE(W->AICPara().Valid);
    EXPECT_EQ(W->AICPara().Coefs[90], -1.0);
    EXPECT_EQ(W->MeasuredSeries(First)[95].Y, 0.0);
    EXPECT_GT(W->AICPara().Coefs[89], 0.0);

    // With no light at all nothing is calibrated.
    Light = [](double) { return 0.0; };
    Messages.Errors.clear();
    Measure(First, LampTable(350, 470, 10));
    W->Calculate(First);
    EXPECT_THAT(Messages.Errors, ElementsAre(HasSubstr("No pixel")));
    EXPECT_FALSE(W->AICPara().Valid);
}

// The dark taken with the lamp still shining: the net spectrum is noise,
// whose coefficients would be saved as a calibration. The calculation is
// refused and says how little of the range holds a signal; with the lamp
// covered it goes through, and its check drawing shows what the (smoothed)
// coefficients make of the measured net spectrum, noise and all.
TEST_F(AicWizardTest, ANetSpectrumOfNoiseIsRefusedAndTheCheckShowsTheMeasuredIrradiance) {
    ASSERT_TRUE(W->Show());
    std::mt19937 random(20241217);
    std::normal_distribution<double> noise(0, 3);
    Source.PixelResponse = [&](int Pixel, std::int32_t Us) {
        const double nm = 360.0 + Pixel;
        return DarkLevel + noise(random) + (LightOn ? Light(nm) * Response(nm) * Us / 1000.0 : 0.0);
    };
    Load(First, LampTable(350, 470, 10));
    W->FitLamp(First, 4);
    W->SetExposure(First, 10);
    W->StartRaw(First, 0);
    RunStep();
    W->StartDark(First); // the lamp still shines
    RunStep();
    const TChartPoints net = W->MeasuredSeries(First);
    W->Calculate(First);
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_THAT(Messages.Errors[0], HasSubstr("pixels of the first standard lamp ("));
    EXPECT_THAT(Messages.Errors[0], HasSubstr("%) hold a net signal above its noise"));
    EXPECT_THAT(Messages.Errors[0], HasSubstr("Step 6"));
    EXPECT_FALSE(W->AICPara().Valid);
    EXPECT_EQ(W->MeasuredSeries(First), net) << "the drawing still shows the net spectrum";

    Messages.Errors.clear();
    LightOn = false;
    W->StartDark(First);
    RunStep();
    W->Smooth(First, 9);
    W->Calculate(First);
    EXPECT_TRUE(Messages.Errors.empty()) << Messages.Errors[0];
    ASSERT_TRUE(W->AICPara().Valid);
    const TStandardLamp &lamp = W->Lamp(First);
    double worst = 0;
    for (const TChartPoint &p : W->MeasuredSeries(First)) {
        const auto i = static_cast<std::size_t>(p.X - 360);
        const double measured = 1e6 * (lamp.Raw[i] - lamp.Dark[i]) / (10000 * W->AICPara().Coefs[i]);
        EXPECT_NEAR(p.Y, measured, 1e-9 * measured);
        worst = std::max(worst, std::abs(p.Y / LampIrradiance(p.X) - 1));
    }
    EXPECT_GT(worst, 1e-4) << "the measured irradiance, not the fitted lamp";
    EXPECT_LT(worst, 0.1);
}

TEST_F(AicWizardTest, SmoothingWorksOnTheNetSpectrumAndUndoRestoresIt) {
    ASSERT_TRUE(W->Show());
    Measure(First, LampTable(350, 470, 10));
    const kv::T1DRealArray net = W->Lamp(First).Net;
    W->Smooth(First, 5);
    EXPECT_NE(W->Lamp(First).Net, net);
    // A smooth spectrum hardly changes inside; the ends keep their values.
    EXPECT_EQ(W->Lamp(First).Net[0], net[0]);
    EXPECT_NEAR(W->Lamp(First).Net[50], net[50], 1e-3 * net[50]);
    W->UnSmooth(First);
    EXPECT_EQ(W->Lamp(First).Net, net);
}

} // namespace
} // namespace lumeris::test
