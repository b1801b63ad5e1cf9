// The ETC wizard's logic on the fake library: its frames come through the
// real frame dispatch from a programmed sensor response, its timer is fired
// by hand (one Tick is one second of the real wizard).
#include "etc_wizard.h"

#include "kv_polyfit.h"
#include "tool_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace lumeris::test {
namespace {

using ::testing::ElementsAre;
using State = TEtcWizard::TState;

class RecordingView final : public IEtcWizardView {
  public:
    void WizardChanged() override { ++Changes; }
    void ShowDataPage() override { ++DataPages; }
    void SelectRow(int Row) override { Selected.push_back(Row); }
    int Changes = 0, DataPages = 0;
    std::vector<int> Selected;
};

class EtcWizardTest : public ToolTest {
  protected:
    EtcWizardTest() { Source.Grab.Requesters.ETC = &W.Request; }

    // Delivers the frame of each grab and fires the timer until the run
    // ends; the ticks it took.
    int RunToEnd(int Limit = 500) {
        int ticks = 0;
        while (W.Running() && ticks < Limit) {
            if (Source.Pending > 0) Source.Deliver();
            ++ticks;
            Timer.Fire();
        }
        EXPECT_FALSE(W.Running()) << "still running after " << Limit << " ticks";
        return ticks;
    }
    void Manual(const std::vector<std::int32_t> &Exposures) {
        W.SetAutomatic(false);
        for (std::size_t i = 0; i < Exposures.size(); ++i)
            W.SetExposureText(static_cast<int>(i) + 1, std::to_string(Exposures[i]));
    }
    std::vector<std::string> Exposures() const {
        std::vector<std::string> e;
        for (int r = 1; r <= W.RowCount(); ++r) e.push_back(W.Row(r).Exposure);
        return e;
    }

    RecordingView View;
    TEtcWizard W{G.Spectrometer.get(), Source, Timer, Messages, View};
};

std::vector<std::int32_t> Ramp(int Rows, std::int32_t Step) {
    std::vector<std::int32_t> v;
    for (int r = 1; r <= Rows; ++r) v.push_back(r * Step);
    return v;
}

TEST_F(EtcWizardTest, ShowAppliesTheWizardSettingsAndCloseGivesThemBack) {
    S().SetAverageFrameNum(4);
    S().SetCIEFlag(true);
    Quellan.Calls.clear();
    ASSERT_TRUE(W.Show());
    EXPECT_EQ(S().AverageCount, 15);
    EXPECT_TRUE(S().AutoDark);
    EXPECT_FALSE(S().CIEFlag);
    EXPECT_EQ(W.RowCount(), 30);
    EXPECT_EQ(W.Row(1).Exposure, "100");
    EXPECT_FALSE(W.SaveEnabled());
    EXPECT_FALSE(W.PolyTermsEnabled());
    EXPECT_EQ(W.Caption(), "Start ETC Calibration");
    W.Close();
    EXPECT_EQ(S().AverageCount, 4);
    EXPECT_FALSE(S().AutoDark);
    EXPECT_TRUE(S().CIEFlag);
    EXPECT_EQ(Quellan.CallCount("SetDeviceAverageFrameNum"), 2u);
}

TEST(EtcWizardWithoutDevice, ShowRefusesAndSaveAsksForASpectrometer) {
    ManualTimer timer;
    RecordedMessages messages;
    RecordingView view;
    AppGlobals g;
    FakeQuellan quellan;
    FrameSource source(g, quellan);
    TEtcWizard w(nullptr, source, timer, messages, view);
    EXPECT_FALSE(w.Show());
    w.Save();
    EXPECT_THAT(messages.Errors, ElementsAre("Please Set Camera and Spectrometer first!"));
}

TEST_F(EtcWizardTest, ManualListRunMeasuresEachRowOnTheTickAfterItsFrame) {
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    EXPECT_EQ(W.State(), State::ListRun);
    EXPECT_EQ(W.Caption(), "ETC Calib Running...Stop");
    EXPECT_TRUE(Timer.Active);
    EXPECT_EQ(Timer.Interval, 1000);
    EXPECT_THAT(Source.SubModes, ElementsAre(TGrabSubMode::Calibration));
    Timer.Fire(); // no frame yet: nothing happens
    EXPECT_EQ(Source.SubModes.size(), 1u);
    EXPECT_EQ(RunToEnd(), 30);
    EXPECT_EQ(W.State(), State::Finished);
    EXPECT_EQ(W.Caption(), "ETC Calibration Finished");
    EXPECT_EQ(W.Row(1).Output, "100");
    EXPECT_EQ(W.Row(30).Output, "3000");
    EXPECT_EQ(W.SeriesData().size(), 31u); // the origin and 30 rows
    EXPECT_THAT(W.SeriesLine(), ElementsAre(TChartPoint{0, 0}, TChartPoint{30000, 3000}));
    EXPECT_TRUE(W.SaveEnabled());
    EXPECT_TRUE(W.PolyTermsEnabled());
    EXPECT_TRUE(Messages.Errors.empty());
    // A click on "Finished" only returns to idle.
    W.StartClick({10, 20, 4000});
    EXPECT_EQ(W.State(), State::Idle);
    EXPECT_EQ(Source.SubModes.size(), 30u);
}

TEST_F(EtcWizardTest, AnEqualPixelRangeTakesTheNextPixelToo) {
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({40, 40, 4000});
    EXPECT_EQ(W.Request.MeasureStartPixel, 40);
    EXPECT_EQ(W.Request.MeasureEndPixel, 41);
}

TEST_F(EtcWizardTest, APixelRangeOffTheSensorIsRefused) {
    W.Show();
    Manual(Ramp(30, 1000));
    for (auto range : {std::pair{-1, 10}, std::pair{20, 10}, std::pair{50, 100}, std::pair{99, 99}}) {
        W.StartClick({range.first, range.second, 4000});
        EXPECT_EQ(W.State(), State::Idle);
    }
    ASSERT_EQ(Messages.Errors.size(), 4u);
    EXPECT_EQ(Messages.Errors[2], "The reference pixel range 50 to 100 does not lie within the pixels 0..99.");
    EXPECT_TRUE(Source.SubModes.empty());
}

TEST_F(EtcWizardTest, AnInvalidManualRowIsNamedAndSelected) {
    W.Show();
    Manual(Ramp(30, 1000));
    W.SetExposureText(7, "");
    W.StartClick({10, 20, 4000});
    EXPECT_EQ(W.State(), State::Idle);
    EXPECT_THAT(Messages.Errors, ElementsAre("Exposure Time you entered at Row:7 is invalid."));
    EXPECT_THAT(View.Selected, ElementsAre(7));
}

// The device rounds 1550 us down to its 100 us step: the row is measured at
// 1500 us instead of being asked for again and again.
TEST_F(EtcWizardTest, ARowTheDeviceRoundsIsMeasuredAtTheExposureItTook) {
    W.Show();
    auto list = Ramp(30, 1000);
    list[1] = 1550;
    Manual(list);
    W.StartClick({10, 20, 4000});
    RunToEnd();
    EXPECT_EQ(W.Row(2).Output, "150");
    EXPECT_EQ(W.SeriesData()[2], (TChartPoint{1500, 150}));
    EXPECT_EQ(Source.SubModes.size(), 30u);
    // The list, and so the fit and the saved table, hold what was measured.
    EXPECT_EQ(W.Row(2).Exposure, "1500");
    EXPECT_EQ(W.RSquaredText(), "r^2 = 1");
}

TEST_F(EtcWizardTest, AFrameOfAnotherExposureRepeatsTheStep) {
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    Source.Deliver(700);
    Timer.Fire();
    EXPECT_EQ(Source.SubModes.size(), 2u); // asked again
    EXPECT_TRUE(W.Row(1).Output.empty());
    Source.Deliver();
    Timer.Fire();
    EXPECT_EQ(W.Row(1).Output, "100");
}

TEST_F(EtcWizardTest, StopLeavesThePendingRequestAndTurnsTheTimerOff) {
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    W.StartClick({10, 20, 4000});
    EXPECT_EQ(W.State(), State::Idle);
    EXPECT_FALSE(Timer.Active);
    EXPECT_EQ(W.Request.MeasureRequested, 1);
}

// A run never waits for ever: the device's fault, or a frame that does not
// come within the time-out, ends it with a message, ready to start again.
struct EndOfRun {
    const char *Name;
    bool Automatic;
    bool Fault;       // else no frame comes at all
    int TicksWaiting; // the ticks it still waits after the last frame
    const char *Message;
};

class EtcWizardEndTest : public EtcWizardTest, public ::testing::WithParamInterface<EndOfRun> {};

TEST_P(EtcWizardEndTest, ARunEndsOnTheDeviceFaultOrWhenNoFrameComes) {
    const EndOfRun &c = GetParam();
    W.Show();
    Manual(Ramp(30, 1000));
    W.SetAutomatic(c.Automatic);
    W.StartClick({10, 20, 4000});
    // Two rows (or search steps) measured, then the device fails or falls silent.
    for (int i = 0; i < 2; ++i) {
        Source.Deliver();
        Timer.Fire();
    }
    if (c.Fault) Source.Grab.EndGrabOnDeviceFault();
    for (int i = 0; i < c.TicksWaiting; ++i) Timer.Fire();
    EXPECT_TRUE(W.Running());
    EXPECT_TRUE(Messages.Errors.empty());
    Timer.Fire();
    EXPECT_FALSE(W.Running());
    EXPECT_EQ(W.Caption(), "Start ETC Calibration");
    EXPECT_FALSE(Timer.Active);
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_THAT(Messages.Errors[0], ::testing::HasSubstr(c.Message));
    // A late frame is taken by no one.
    EXPECT_EQ(W.Request.MeasureRequested, 0);
}

// 15 frames of at most 3 ms, each counted a second: 1.3 x 15 + 2 = 21 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, EtcWizardEndTest,
    ::testing::Values(EndOfRun{"ListRunFault", false, true, 0, "The spectrometer is no longer connected"},
                      EndOfRun{"SearchFault", true, true, 0, "The spectrometer is no longer connected"},
                      EndOfRun{"ListRunSilence", false, false, 21, "No frame came from the spectrometer within 21 s"},
                      EndOfRun{"SearchSilence", true, false, 21, "No frame came from the spectrometer within 21 s"}),
    [](const ::testing::TestParamInfo<EndOfRun> &Info) { return std::string(Info.param.Name); });

// A linear sensor: the search finds the exposure of the target output and
// fills the list from it.
TEST_F(EtcWizardTest, AutomaticSearchFillsTheListFromTheExposureFound) {
    Source.Response = [](std::int32_t t) { return 0.37 * t; };
    W.Show();
    W.SetAutomatic(true);
    W.StartClick({10, 20, 4000});
    EXPECT_EQ(W.State(), State::Search);
    EXPECT_EQ(W.Caption(), "Set AuoExposure Time...Stop");
    RunToEnd();
    const std::int32_t max = W.MaxExposure();
    EXPECT_GE(0.37 * max, 4000);
    EXPECT_LE(0.37 * max, 1.02 * 4000);
    EXPECT_EQ(W.Row(1).Exposure, "100");
    for (int r = 2; r <= 29; ++r)
        EXPECT_EQ(W.Row(r).Exposure, std::to_string(std::llround(max / 30.0 * r) / 100 * 100)) << r;
    EXPECT_EQ(W.Row(30).Exposure, std::to_string(max));
    EXPECT_EQ(W.State(), State::Finished);
    EXPECT_TRUE(Messages.Errors.empty());
}

struct SearchCase {
    const char *Name;
    std::map<std::int32_t, double> Outputs; // exposure -> output
    std::vector<std::int32_t> Expected;     // exposures measured, in order
    bool Found;
    const char *Message = ""; // what a search that gives up says after its first line
};

constexpr const char *SearchFailed = "Can not automatically Set exposure time.\r";

class SearchStepTest : public EtcWizardTest, public ::testing::WithParamInterface<SearchCase> {};

// Target 1000 counts, minimum 100 us.
TEST_P(SearchStepTest, MovesTheExposureTowardsTheTarget) {
    const SearchCase &c = GetParam();
    Source.Response = [&](std::int32_t t) {
        const auto it = c.Outputs.find(t);
        return it == c.Outputs.end() ? 0.0 : it->second;
    };
    W.Show();
    W.SetAutomatic(true);
    W.StartClick({10, 20, 1000});
    std::vector<std::int32_t> measured;
    for (int i = 0; i < 20 && W.State() == State::Search; ++i) {
        measured.push_back(W.RequestedExposure());
        Source.Deliver();
        Timer.Fire();
    }
    EXPECT_EQ(measured, c.Expected);
    EXPECT_EQ(W.State() == State::ListRun, c.Found);
    if (!c.Found) {
        EXPECT_THAT(Messages.Errors, ElementsAre(std::string(SearchFailed) + c.Message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SearchStepTest,
    ::testing::Values(
        SearchCase{"ExactlyTheTarget", {{100, 1000}}, {100}, true},
        SearchCase{"ExactlyTheTopOfTheBand", {{100, 1020}}, {100}, true},
        SearchCase{"JustAboveTheBandHalvesNothing",
                   {{100, 1020.5}},
                   {100},
                   false,
                   "The output was 1020.5 at 100 us, for a target of 1000 to 1020. Even the shortest exposure "
                   "time gives too much: cover part of the light, or raise the Maximum CCD Output."},
        SearchCase{"RatioTwoHalvesAndRoundsDown", {{100, 10}, {10000, 2000}, {5000, 1000}}, {100, 10000, 5000}, true},
        SearchCase{
            "RatioTwoRoundsDownToTheStep", {{100, 1000.0 / 21}, {2100, 2000}, {1000, 1000}}, {100, 2100, 1000}, true},
        SearchCase{"RatioJustBelowAddsOneStep", {{100, 1}, {100000, 995}, {100100, 1001}}, {100, 100000, 100100}, true},
        // At 2000 us the output is 0.995 of the target: one step up; at
        // 2100 us it is too high and scales back to 2000 us, measured before.
        SearchCase{"ACycleEndsWithAMessage",
                   {{100, 50}, {2000, 995}, {2100, 1045}},
                   {100, 2000, 2100},
                   false,
                   "The output was 1045 at 2100 us, for a target of 1000 to 1020. No exposure time tried gives an "
                   "output within the target: lower the Maximum CCD Output, cover part of the light so that a "
                   "longer exposure time reaches the target, or set the exposure times by hand (manual mode)."},
        SearchCase{"NoLightEndsAtTheLongestExposure",
                   {},
                   {100, 10000000},
                   false,
                   "The output was 0 at 10000000 us, for a target of 1000 to 1020. Even the longest exposure time "
                   "gives too little: lower the Maximum CCD Output, or give more light."}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(EtcWizardTest, TheSearchGivesUpAfterFiftyExposures) {
    // After the first step the output stays at 0.98 of the target: each
    // step lengthens the exposure by 2 %, none of them twice.
    Source.Response = [](std::int32_t t) { return t == 100 ? 0.1 : 980.0; };
    W.Show();
    W.SetAutomatic(true);
    W.StartClick({10, 20, 1000});
    int ticks = 0;
    while (W.State() == State::Search && ticks < 200) {
        Source.Deliver();
        Timer.Fire();
        ++ticks;
    }
    EXPECT_EQ(W.State(), State::Idle);
    EXPECT_LE(ticks, TEtcWizard::MaxSearchSteps);
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_TRUE(Messages.Errors[0].starts_with(SearchFailed)) << Messages.Errors[0];
    EXPECT_NE(Messages.Errors[0].find("No exposure time tried gives an output within the target"), std::string::npos);
}

// Exposure = 10 x + 0.0001 x^2 at every row, the origin included: three
// terms give that polynomial back, and r^2 is 1.
TEST_F(EtcWizardTest, TheFitGoesThroughTheOriginAndEveryRow) {
    Source.Response = [](std::int32_t t) { return (-10 + std::sqrt(100 + 0.0004 * t)) / 0.0002; };
    W.Show();
    std::vector<std::int32_t> list;
    for (int r = 1; r <= 30; ++r) list.push_back(10000 * r + 100 * r * r); // x = 1000 r
    Manual(list);
    W.StartClick({10, 20, 4000});
    RunToEnd();
    EXPECT_EQ(W.Row(30).Output, "30000");
    ASSERT_EQ(W.FitTerms(), 3);
    EXPECT_NEAR(W.FitCoefs()[0], 0, 1e-5);
    EXPECT_NEAR(W.FitCoefs()[1], 10, 1e-10);
    EXPECT_NEAR(W.FitCoefs()[2], 1e-4, 1e-15);
    EXPECT_EQ(W.CoefficientTexts()[1], "1.00000000E01");
    EXPECT_EQ(W.CoefficientTexts()[2], "1.00000000E-04");
    EXPECT_EQ(W.RSquaredText(), "r^2 = 1");
    // Five points per interval from the origin, then the last row.
    ASSERT_EQ(W.SeriesFitted().size(), 30u * 5 + 1);
    EXPECT_NEAR(W.SeriesFitted().back().X, 390000, 1e-5);
    EXPECT_EQ(W.SeriesFitted().back().Y, 30000);
    EXPECT_NEAR(W.SeriesFitted()[1].Y, 200, 1e-9); // a fifth of the way to the first row
}

TEST_F(EtcWizardTest, RSquaredIsTheExplainedShareOfALeastSquaresFit) {
    Source.Response = [](std::int32_t t) { return 0.1 * t + 3 * std::sin(t / 700.0); };
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    RunToEnd();
    std::vector<double> x{0}, y{0};
    for (int r = 1; r <= 30; ++r) {
        x.push_back(std::stod(W.Row(r).Output));
        y.push_back(std::stod(W.Row(r).Exposure));
    }
    double mean = 0, sst = 0, sse = 0;
    for (double v : y) mean += v;
    mean /= 31;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double p = W.FitCoefs()[0] + x[i] * (W.FitCoefs()[1] + x[i] * W.FitCoefs()[2]);
        sst += (y[i] - mean) * (y[i] - mean);
        sse += (y[i] - p) * (y[i] - p);
    }
    const double r2 = std::stod(W.RSquaredText().substr(6));
    EXPECT_NEAR(r2, 1 - sse / sst, 1e-9);
    EXPECT_LT(r2, 1);
}

TEST_F(EtcWizardTest, ChangingTheTermsRefitsAndAnUnmeasuredListIsReported) {
    W.Show();
    W.ChangePolyTerms(5); // disabled before data exist: no fit
    EXPECT_TRUE(Messages.Errors.empty());
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    RunToEnd();
    W.ChangePolyTerms(4);
    EXPECT_EQ(W.FitTerms(), 4);
    EXPECT_EQ(W.CoefficientTexts().size(), 4u);
    // A stopped run leaves rows without output: the fit says which.
    W.StartClick({10, 20, 4000}); // Finished -> Idle
    W.StartClick({10, 20, 4000});
    Source.Deliver();
    Timer.Fire();
    W.StartClick({10, 20, 4000});
    W.ChangePolyTerms(3);
    EXPECT_THAT(Messages.Errors,
                ElementsAre("There is no measured CCD Output at Row:2; run the calibration or import a list first."));
    EXPECT_FALSE(W.SaveEnabled());
}

TEST_F(EtcWizardTest, SaveStoresSlopeCoefficientsAndTableAndSaysSo) {
    Source.Response = [](std::int32_t t) { return 0.2 * t; };
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    RunToEnd();
    W.Save();
    EXPECT_THAT(Messages.Informations, ElementsAre("ETC Calibration Coefficients and Data saved to the device."));
    const TETCCalibPara &p = S().ETCCalPara;
    EXPECT_EQ(p.Valid, 1);
    EXPECT_DOUBLE_EQ(p.Slope, 6000.0 / 30000);
    EXPECT_EQ(p.Degree, 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p.Coefs[k], std::stod(W.CoefficientTexts()[static_cast<std::size_t>(k)]));
    EXPECT_EQ(S().ETCCalData.Count, 30);
    EXPECT_EQ(S().ETCCalData.ExposureTimes.back(), 30000);
    EXPECT_DOUBLE_EQ(S().ETCCalData.Outputs.front(), 200);
    EXPECT_EQ(Quellan.LastSavedETCDataCount, 30);
}

// The library replaces parameters and table in one write only when it is
// handed both at once: two saves stopped between them would leave the new
// coefficients beside the old table.
TEST_F(EtcWizardTest, SaveHandsParametersAndTableOverInOneCall) {
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    RunToEnd();
    W.Save();
    std::vector<std::string> saves;
    std::copy_if(Quellan.Calls.begin(), Quellan.Calls.end(), std::back_inserter(saves),
                 [](const std::string &c) { return c.starts_with("Save"); });
    EXPECT_THAT(saves, ElementsAre("SaveDeviceSpectrometerETCCalibration"));
}

TEST_F(EtcWizardTest, ATableTheLibraryWouldRefuseIsReportedAndNothingIsSaved) {
    W.Show();
    auto list = Ramp(30, 1000);
    list[5] = list[4]; // two rows of one exposure
    Manual(list);
    W.StartClick({10, 20, 4000});
    RunToEnd();
    W.Save();
    EXPECT_THAT(Messages.Errors, ElementsAre("Saving ETC Calibration Data Error!\rThe ETC table's outputs do not "
                                             "rise from entry 5 to entry 6."));
    EXPECT_FALSE(Quellan.Called("SaveDeviceSpectrometerETCCalPara"));
    EXPECT_FALSE(Quellan.Called("SaveDeviceSpectrometerETCCalData"));
    EXPECT_FALSE(Quellan.Called("SaveDeviceSpectrometerETCCalibration"));
}

TEST_F(EtcWizardTest, ASaveTheLibraryRefusesIsReported) {
    W.Show();
    Manual(Ramp(30, 1000));
    W.StartClick({10, 20, 4000});
    RunToEnd();
    Quellan.SaveResult = -1;
    W.Save();
    EXPECT_THAT(Messages.Errors,
                ElementsAre("Saving ETC Calibration Coeff Error!\rSaving ETC Calibration Data Error!"));
    EXPECT_TRUE(Messages.Informations.empty());
}

TEST_F(EtcWizardTest, SlopeIsOneWhenTheLastExposureIsNotPositive) {
    W.Show();
    W.ImportList("1,10,-30\r\n2,20,-20\r\n3,30,-10\r\n4,40,0");
    ASSERT_EQ(W.RowCount(), 4);
    W.Save();
    EXPECT_EQ(S().ETCCalPara.Slope, 1.0);
    EXPECT_EQ(S().ETCCalData.Count, 4);
}

TEST_F(EtcWizardTest, ImportedListIsFittedAndExportsBackTheSameText) {
    W.Show();
    const std::string file = "No.,CCD Output,ExposureTime(us)\r\n1,100.5,1000\r\n\r\n 2 , 201 , 2000 \r\n3,299.25,3000";
    W.ImportList(file);
    ASSERT_EQ(W.RowCount(), 3);
    EXPECT_EQ(W.Row(2), (TEtcListRowText{"201", "2000"}));
    EXPECT_THAT(W.SeriesLine(), ElementsAre(TChartPoint{0, 0}, TChartPoint{3000, 299.25}));
    EXPECT_TRUE(W.PolyTermsEnabled());
    EXPECT_EQ(View.DataPages, 2); // show, import
    const std::string exported = W.ListText();
    EXPECT_EQ(exported, "No.,CCD Output,ExposureTime(us)\r\n1,100.5,1000\r\n2,201,2000\r\n3,299.25,3000");
    W.ImportList(exported);
    EXPECT_EQ(W.ListText(), exported);
}

TEST_F(EtcWizardTest, AFileThatIsNoListIsReportedAndClearsTheList) {
    W.Show();
    W.ImportList("1,100,1000\r\n2,200,2000");
    W.ImportList("1,100,1000\r\n2;200;2000");
    EXPECT_THAT(Messages.Errors, ElementsAre("Error Data File Format!, \"2;200;2000\"!"));
    EXPECT_TRUE(W.Row(1).Output.empty());
    EXPECT_EQ(W.Row(1).Exposure, "1000"); // manual mode keeps the exposures
    EXPECT_TRUE(W.SeriesData().empty());
    EXPECT_TRUE(W.SeriesLine().empty());
}

TEST_F(EtcWizardTest, SetETMinMaxKeepsTheEndsAndSpacesTheRowsBetween) {
    W.Show();
    W.SetExposureText(1, "100");
    W.SetExposureText(30, "29100");
    W.SetETMinMax();
    const auto e = Exposures();
    EXPECT_EQ(e[0], "100");
    EXPECT_EQ(e[1], "1000"); // ((29100 - 100) div 29) div 100 = 10 steps of 100 per row
    EXPECT_EQ(e[28], "28000");
    EXPECT_EQ(e[29], "29100");
    W.SetExposureText(30, "lots");
    W.SetETMinMax();
    EXPECT_THAT(Messages.Errors, ElementsAre("'lots' is not a valid integer value"));
}

// 100 to 1700 us leaves less than one minimum step per row: the fill
// refuses with the reason and leaves the list, and a list with rows the
// device cannot take does not start.
TEST_F(EtcWizardTest, EndsTooCloseForTheRowsAreRefusedAtOnce) {
    W.Show();
    W.SetExposureText(1, "100");
    W.SetExposureText(30, "1700");
    W.SetETMinMax();
    EXPECT_THAT(Messages.Errors,
                ElementsAre("Rows 2 to 29 can not be spread between 100 and 1700 us in steps of the minimum exposure "
                            "time (100 us): with 100 us in row 1, row 30 needs at least 3000 us."));
    for (int r = 2; r <= 29; ++r) EXPECT_EQ(W.Row(r).Exposure, "") << r;
    // A first row far above the step would put rows below it.
    W.SetExposureText(1, "10000");
    W.SetExposureText(30, "30000");
    W.SetETMinMax();
    ASSERT_EQ(Messages.Errors.size(), 2u);
    EXPECT_NE(Messages.Errors[1].find("row 30 needs at least 300000 us"), std::string::npos) << Messages.Errors[1];
    W.SetExposureText(30, "300000");
    W.SetETMinMax();
    EXPECT_EQ(W.Row(2).Exposure, "10000");
    EXPECT_EQ(W.Row(29).Exposure, "280000");

    Messages.Errors.clear();
    Manual(Ramp(30, 1000));
    for (const char *bad : {"0", "50", "10000100"}) {
        W.SetExposureText(5, bad);
        W.StartClick({10, 20, 4000});
        EXPECT_EQ(W.State(), State::Idle) << bad;
    }
    EXPECT_THAT(View.Selected, ElementsAre(5, 5, 5));
    ASSERT_EQ(Messages.Errors.size(), 3u);
    EXPECT_EQ(Messages.Errors[0],
              "Exposure Time you entered at Row:5 is invalid. The spectrometer takes 100 to 10000000 us.");
    EXPECT_TRUE(Source.SubModes.empty());
    EXPECT_FALSE(W.SaveEnabled());
}

TEST_F(EtcWizardTest, SetETMaxPutsOneHundredFirstAndStepsUpToTheLast) {
    W.Show();
    W.SetExposureText(30, "30000");
    W.SetETMax();
    const auto e = Exposures();
    EXPECT_EQ(e[0], "100");
    EXPECT_EQ(e[1], "2000");
    EXPECT_EQ(e[28], "29000");
    EXPECT_EQ(e[29], "30000");
    W.SetExposureText(30, "");
    W.SetETMax();
    EXPECT_THAT(Messages.Errors, ElementsAre("Fail Set ET\r'' is not a valid integer value"));
}

// "Set E.T. with maxET" refuses, as the fill from both ends does, a last
// row that would leave rows 2 to 29 at 0 or below row 1, names the smallest
// last row that works and leaves the list as it was.
TEST_F(EtcWizardTest, SetETMaxRefusesALastRowThatLeavesRowsAtZero) {
    W.Show();
    W.SetExposureText(1, "500");
    W.SetExposureText(30, "2999");
    W.SetETMax();
    EXPECT_THAT(Messages.Errors,
                ElementsAre("Fail Set ET\rRows 2 to 29 can not be spread up to 2999 us in steps of the minimum "
                            "exposure time (100 us): with 100 us in row 1, row 30 needs at least 3000 us."));
    EXPECT_EQ(W.Row(1).Exposure, "500");
    for (int r = 2; r <= 29; ++r) EXPECT_EQ(W.Row(r).Exposure, "") << r;
    W.SetExposureText(30, "3000");
    W.SetETMax();
    EXPECT_EQ(Messages.Errors.size(), 1u);
    EXPECT_EQ(W.Row(1).Exposure, "100");
    EXPECT_EQ(W.Row(2).Exposure, "200");
    EXPECT_EQ(W.Row(29).Exposure, "2900");
}

TEST(EtcListFill, FromMaxNeedsRowsAboveZeroAndNotBelowRowOne) {
    struct Case {
        std::int32_t MinET;
        std::string Last;
        std::string Row2; // empty: refused
        std::string Need;
    } cases[] = {
        {10, "1499", "", "row 30 needs at least 1500 us"}, // rows 80, 120, ... below the 100 of row 1
        {10, "1500", "100", ""},
        {10, "12345", "820", ""},
        {1000, "29999", "", "row 30 needs at least 30000 us"},
        {1000, "30000", "2000", ""},
    };
    for (const auto &c : cases) {
        std::vector<TEtcListRowText> rows(30);
        rows.back().Exposure = c.Last;
        try {
            FillExposuresFromMax(rows, c.MinET);
            EXPECT_EQ(rows[1].Exposure, c.Row2) << c.Last;
            EXPECT_EQ(rows[0].Exposure, "100");
        } catch (const std::invalid_argument &e) {
            EXPECT_TRUE(c.Row2.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Need), std::string::npos) << e.what();
            EXPECT_EQ(rows[0].Exposure, "");
        }
    }
}

// Rows whose output reaches the sensor's largest value are said at the end
// of the run (and of an import), before their calibration can be saved.
TEST_F(EtcWizardTest, SaturatedRowsAreSaidBeforeTheSave) {
    S().MaxPixelValue = 4095;
    Source.Response = [](std::int32_t t) { return std::min(t / 10.0, 4095.0); };
    W.Show();
    Manual(Ramp(30, 1000)); // up to 3000 counts
    W.StartClick({10, 20, 4000});
    RunToEnd();
    EXPECT_TRUE(Messages.Errors.empty());

    Manual(Ramp(30, 2000)); // 4095 from 40950 us, row 21, on
    W.StartClick({10, 20, 4000});
    W.StartClick({10, 20, 4000});
    RunToEnd();
    EXPECT_EQ(W.State(), State::Finished);
    ASSERT_EQ(Messages.Errors.size(), 1u);
    EXPECT_EQ(Messages.Errors[0],
              "Rows 21 to 30 are saturated: the CCD output reaches the sensor's largest value (4095), where it no "
              "longer grows with the exposure time, so an ETC calibration from these rows would be wrong. Shorten "
              "the exposure times or weaken the light, and run the calibration again before saving it.");
    EXPECT_EQ(View.Selected.back(), 21);
    // Said once: a refit with other terms is quiet.
    W.ChangePolyTerms(4);
    EXPECT_EQ(Messages.Errors.size(), 1u);

    // A list with only some pixels of the range at the top is saturated too.
    Source.Response = nullptr;
    Source.PixelResponse = [](int Pixel, std::int32_t t) { return Pixel == 15 ? std::min(t / 5.0, 4095.0) : t / 10.0; };
    Manual(Ramp(30, 1000)); // pixel 15 reaches 4095 at 20475 us
    W.StartClick({10, 20, 4000});
    W.StartClick({10, 20, 4000});
    RunToEnd();
    ASSERT_EQ(Messages.Errors.size(), 2u);
    EXPECT_EQ(Messages.Errors[1].rfind("Rows 21 to 30 are saturated", 0), 0u) << Messages.Errors[1];

    W.ImportList("1,1000,100\r\n2,2000,200\r\n3,4095,300\r\n");
    ASSERT_EQ(Messages.Errors.size(), 3u);
    EXPECT_EQ(Messages.Errors[2].rfind("Row 3 is saturated: ", 0), 0u) << Messages.Errors[2];
    EXPECT_NE(Messages.Errors[2].find("from this row would"), std::string::npos) << Messages.Errors[2];
    EXPECT_TRUE(W.SaveEnabled());
}

} // namespace
} // namespace lumeris::test
