/*
 * Feeds hand-made frames to a GrabController and checks what reaches the spectrometer's series,
 * the view and the library. The library and the view are fakes that record their calls, and the
 * clock moves only when a test moves it, so nothing waits for a device or for real time. A typical
 * test starts a grab, passes frames through Deliver to OnDeviceFrame, then reads G and the fakes.
 * Redraws are rationed: AllowGuiUpdate permits one, and a frame that comes without permission is
 * held until the next call, a stop or a request takes it. Tests also set G directly, because the
 * controller reads its mode and settings from there.
 */
#include "grab_controller.h"

#include "delivered_frame.h"
#include "spectrometer_fixture.h"
#include "timeline_fakes.h"

#include <cmath>
#include <functional>

namespace lumeris::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Counts or stores what the controller shows. The dark and reference states are kept as lists, so
// a test sees how often they were reported as well as the last value. Kind is the view on display,
// which a test may change before it delivers a frame.
class FakeView : public IGrabView {
  public:
    bool HasDisplay() const override { return true; }
    void ClearMainChart() override { ++Cleared; }
    void UpdateBtmChartAxes() override {}
    void HideBtmChartLegend() override {}
    void RefreshDisplay(const TSpectrometerFrameProperty *) override { ++Refreshes; }
    std::int32_t DisplayKind() const override { return Kind; }
    void ShowDarkStatus(bool Select) override { DarkShown.push_back(Select); }
    void ShowRefStatus(bool Select) override { RefShown.push_back(Select); }
    void ShowGrabButtons(const TGrabButtons &B) override { Buttons = B; }
    void ShowFrameRate(const std::string &T) override { Rate = T; }
    void ShowRTInfo(const std::string &T) override { RTInfo = T; }

    int Cleared = 0, Refreshes = 0;
    std::int32_t Kind = dkCalibrated;
    std::vector<bool> DarkShown, RefShown;
    TGrabButtons Buttons;
    // Starts as a text the controller does not send, so that an emptied line can be told from one
    // never written.
    std::string Rate, RTInfo = "unset";
};

class GrabTest : public SpectrometerTest {
  protected:
    // The pixel count has to be set before Make builds the spectrometer from the fake. Building it
    // may call the library, so the records are cleared afterwards and the tests count only what
    // their grabs cause.
    GrabTest() {
        Quellan.Property.PixelCount = 4;
        G.Spectrometer = Make();
        Quellan.Calls.clear();
        Quellan.ExposuresSent.clear();
    }

    // Returns the report the controller gives for a frame it drops, or nothing.
    std::optional<std::string> Deliver(std::vector<double> Values, std::int32_t Exposure = 100,
                                       std::int32_t Trigger = 0) {
        return DeliverTo(Grab, std::move(Values), Exposure, Trigger);
    }
    // Static, with the controller as a parameter, for the test that needs a new controller for
    // each case.
    static std::optional<std::string> DeliverTo(GrabController &To, std::vector<double> Values,
                                                std::int32_t Exposure = 100, std::int32_t Trigger = 0) {
        // Values is moved from here, so the pixel count below is taken from the frame. The frame
        // ends with this call; a held frame must therefore not depend on these buffers.
        Frame f(std::move(Values));
        // The first field is the device number, followed by the exposure; the fourth is the
        // trigger mark that the time line looks at.
        TSpectrometerFrameProperty prop{1, Exposure, 0, Trigger, 0, 0, 0};
        return To.OnDeviceFrame(0, static_cast<std::int32_t>(f.Raw.size()), &prop, f.Records, 31);
    }

    AppGlobals G;
    FakeView View;
    ManualClock Clock;
    // Declared after the members it is built from.
    GrabController Grab{G, Quellan, View, Clock};
};

TEST_F(GrabTest, OverlayFillsTheThreeSeriesInTurn) {
    const double scenes[] = {1, 2, 3, 4};
    for (double v : scenes) {
        Grab.GrabOverLay();
        Deliver({v, v, v, v});
    }
    // The fourth overlay comes round to the first series and replaces its 1 with 4; the other two
    // keep 2 and 3.
    EXPECT_EQ(G.Spectrometer->Series[0].Raw[0], 4);
    EXPECT_EQ(G.Spectrometer->Series[1].Raw[0], 2);
    EXPECT_EQ(G.Spectrometer->Series[2].Raw[0], 3);
    EXPECT_EQ(View.Cleared, 0); // an overlay keeps the chart
    // A single grab goes back to the first series and, unlike the overlay, clears the chart.
    Grab.GrabOnce();
    EXPECT_EQ(G.SeriesIndex, 0);
    EXPECT_EQ(View.Cleared, 1);
    // Each capture holds only frames exposed after its click.
    EXPECT_EQ(Quellan.CallCount("StartFreshFrameGrab"), 5u);
    EXPECT_EQ(Quellan.CallCount("StartFrameGrab"), 0u);
}

// The three captures build on each other, so their order matters. The reference is stored without
// the dark: 1100 - 100 = 1000. The sample gives (600 - 100) / 1000 = 0.5, and the absorbance is
// -log10(0.5) = 0.30103.
TEST_F(GrabTest, DarkThenReferenceThenSampleGiveTransmittanceAndAbsorbance) {
    Grab.GrabDrk();
    Deliver({100, 100, 100, 100});
    EXPECT_TRUE(G.Spectrometer->DarkValid);
    EXPECT_THAT(View.DarkShown, ElementsAre(true));
    EXPECT_EQ(G.GrabSubMode, TGrabSubMode::Normal); // the capture does not stick
    Grab.GrabRef();
    Deliver({1100, 2100, 3100, 4100});
    EXPECT_THAT(G.Spectrometer->Ref, ElementsAre(1000, 2000, 3000, 4000));
    Grab.GrabOnce();
    Deliver({600, 1100, 1600, 2100});
    const auto &s = G.Spectrometer->Series[0];
    for (double t : s.TvR) EXPECT_DOUBLE_EQ(t, 0.5);
    for (double a : s.Absorb) EXPECT_NEAR(a, 0.30103, 1e-5);
}

// When the library refuses the dark frame, the view is told so and nothing is subtracted later.
// Had the dark been kept, the first pixel would read 9 - 5 = 4.
TEST_F(GrabTest, RefusedDarkLeavesTheCalibratedDataAsDarkSubtracted) {
    Quellan.DarkDataResult = -1;
    Grab.GrabDrk();
    Deliver({5, 6, 7, 8});
    EXPECT_THAT(View.DarkShown, ElementsAre(false));
    Grab.GrabOnce();
    Deliver({9, 9, 0, 9});
    EXPECT_THAT(G.Spectrometer->Series[0].DarkSub, ElementsAre(9, 9, 0, 9));
}

TEST_F(GrabTest, MeasurementRequestsGetTheMeanOfTheirRange) {
    TMeasureRequest etc, aic, lin;
    int processed = 0;
    Grab.Requesters = {&etc, &aic, &lin, [&] { ++processed; }, {}, {}};
    // Pixels 1 to 3 hold 20, 30 and 40, which gives the mean of 30. The controller has pointers to
    // the requests, so they can be filled in after Requesters is set.
    etc = {1, 3, 1, {}, 0, 0}; // reversed: taken as 1..3
    aic.MeasureRequested = 1;
    // The -1 values show that the whole frame is copied over the buffer.
    aic.MeasureBuffer.assign(4, -1);
    G.GrabSubMode = TGrabSubMode::Calibration;
    Deliver({10, 20, 30, 40}, 2500);
    EXPECT_EQ(etc.MeasureRequested, 0);
    EXPECT_DOUBLE_EQ(etc.MeasureMean, 30);
    EXPECT_EQ(etc.FrameExposure, 2500);
    EXPECT_EQ(aic.MeasureRequested, 0);
    EXPECT_THAT(aic.MeasureBuffer, ElementsAre(10, 20, 30, 40));

    // The range becomes pixels 0 to 3, so the mean is (1 + 2 + 3 + 6) / 4 = 3. This request is
    // served in the normal sub-mode, and its tool is told through the callback.
    lin = {1, -5, 99, {}, 0, 0}; // clamped to the sensor
    G.GrabSubMode = TGrabSubMode::Normal;
    Deliver({1, 2, 3, 6}, 700);
    EXPECT_EQ(processed, 1);
    EXPECT_DOUBLE_EQ(lin.MeasureMean, 3);
    EXPECT_EQ(lin.FrameExposure, 700);
}

TEST_F(GrabTest, AMeasureGrabIsOneFrameOfModeZeroWhateverCameBefore) {
    // Leftovers of an overlay: without the reset, the measured frame would go to the third series,
    // not the first, which the tools read.
    G.GrabMode = TGrabMode::Overlay;
    G.SeriesIndex = 2;
    Grab.StartMeasureGrab(TGrabSubMode::Calibration);
    EXPECT_EQ(G.GrabMode, TGrabMode::Single);
    EXPECT_EQ(G.GrabSubMode, TGrabSubMode::Calibration);
    EXPECT_EQ(G.SeriesIndex, 0);
    EXPECT_EQ(Quellan.CallCount("StartFreshFrameGrab"), 1u);
    Grab.StartMeasureGrab(TGrabSubMode::Normal);
    EXPECT_EQ(G.GrabSubMode, TGrabSubMode::Normal);
}

TEST_F(GrabTest, ValuesThatAreNotFiniteBecomeZero) {
    Grab.GrabOnce();
    Deliver({NAN, INFINITY, -INFINITY, 2});
    EXPECT_THAT(G.Spectrometer->Series[0].Calib, ElementsAre(0, 0, 0, 2));
    EXPECT_THAT(G.Spectrometer->Series[0].AbsIrrad, ElementsAre(0, 0, 0, 2));
    // The same for a frame held back between two redraws, once it is drawn.
    Grab.GrabContinue();
    Grab.AllowGuiUpdate();
    Deliver({1, 1, 1, 1});
    // The redraw permission went to the frame before, so this one is held and cleaned only when it
    // is drawn.
    Deliver({2, NAN, INFINITY, -INFINITY});
    Grab.AllowGuiUpdate();
    for (const auto *a : {&G.Spectrometer->Series[0].Raw, &G.Spectrometer->Series[0].Calib,
                          &G.Spectrometer->Series[0].AbsIrrad, &G.Spectrometer->Series[0].DarkSub})
        EXPECT_THAT(*a, ElementsAre(2, 0, 0, 0));
}

TEST_F(GrabTest, AFrameThatDoesNotFitIsDroppedAndReportedOnce) {
    Grab.GrabOnce();
    // Three values for a sensor of four pixels. The second such frame is dropped without another
    // report.
    const auto first = Deliver({1, 2, 3});
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(first->find("dropped"), std::string::npos);
    EXPECT_FALSE(Deliver({1, 2, 3}).has_value());
    EXPECT_THAT(G.Spectrometer->Series[0].Raw, ElementsAre(0, 0, 0, 0));
    // This frame has the right size but belongs to device 2. It goes straight to OnDeviceFrame
    // because Deliver always names device 1.
    TSpectrometerFrameProperty other{2, 100, 0, 0, 0, 0, 0};
    Frame f({7, 7, 7, 7});
    Grab.OnDeviceFrame(0, 4, &other, f.Records, 31);
    EXPECT_EQ(G.Spectrometer->Series[0].Raw[0], 0); // another device's frame
}

TEST_F(GrabTest, RedrawsAreThrottledAndTheLastFrameIsDrawnAtTheNextTick) {
    Grab.GrabContinue();
    Grab.AllowGuiUpdate();
    Deliver({1, 1, 1, 1});
    Deliver({2, 2, 2, 2});
    EXPECT_EQ(View.Refreshes, 1);
    // Draws the held frame at once, without waiting for a new one. The next call finds nothing
    // held and draws nothing.
    Grab.AllowGuiUpdate();
    EXPECT_EQ(View.Refreshes, 2);
    Grab.AllowGuiUpdate();
    EXPECT_EQ(View.Refreshes, 2);
}

// Frames that come between two redraws are held unprocessed; the series
// always holds a whole, post-processed frame: the one drawn, and the last
// one once grabbing stops or a command asks for it.
TEST_F(GrabTest, OnlyTheFramesThatAreDrawnStoppedOnOrAskedForArePostProcessed) {
    // Raw and dark-subtracted values are read together, so a series with a new raw frame and old
    // results would show up.
    const auto series = [&] {
        const auto &s = G.Spectrometer->Series[0];
        return std::pair{s.Raw[0], s.DarkSub[0]};
    };
    Grab.GrabContinue();
    Grab.AllowGuiUpdate();
    Deliver({1, 1, 1, 1});
    EXPECT_EQ(series(), std::pair(1.0, 1.0));
    Deliver({2, 2, 2, 2});
    // Replaces the held 2, which is never processed.
    Deliver({3, 3, 3, 3});
    EXPECT_EQ(series(), std::pair(1.0, 1.0)); // the drawn frame, whole
    Grab.AllowGuiUpdate();
    EXPECT_EQ(series(), std::pair(3.0, 3.0));
    EXPECT_EQ(View.Refreshes, 2);
    Deliver({4, 4, 4, 4});
    // Processes the held frame without drawing it, so the refresh count at the end is still 2.
    Grab.TakeHeldFrame();
    EXPECT_EQ(series(), std::pair(4.0, 4.0));
    Deliver({5, 5, 5, 5});
    Grab.GrabContinue(); // stop
    EXPECT_EQ(series(), std::pair(5.0, 5.0));
    EXPECT_EQ(View.Refreshes, 2);
}

// A tool's frame, or the time line's, is post-processed as it comes, after
// any frame held before it, never overwritten by that one.
TEST_F(GrabTest, AToolsFrameComesAfterTheFramesHeldBeforeIt) {
    Grab.GrabContinue();
    Grab.AllowGuiUpdate();
    Deliver({1, 1, 1, 1});
    Deliver({2, 2, 2, 2}); // held
    TMeasureRequest etc;
    Grab.Requesters.ETC = &etc;
    etc = {1, 0, 3, {}, 0, 0};
    Grab.StartMeasureGrab(TGrabSubMode::Calibration);
    Deliver({10, 20, 30, 40}, 2500);
    EXPECT_EQ(etc.MeasureRequested, 0);
    // (10 + 20 + 30 + 40) / 4 = 25, taken from the tool's own frame and not from the held one.
    EXPECT_DOUBLE_EQ(etc.MeasureMean, 25);
    // Would draw the held 2s over the tool's frame if they were still waiting.
    Grab.AllowGuiUpdate();
    EXPECT_THAT(G.Spectrometer->Series[0].Raw, ElementsAre(10, 20, 30, 40));
    EXPECT_THAT(G.Spectrometer->Series[0].DarkSub, ElementsAre(10, 20, 30, 40));

    int saved = 0;
    Grab.Requesters.SaveTimeLineFrame = [&](const TSpectrometerFrameProperty &) {
        ++saved;
        // Checked inside the callback: the frame must be fully processed before the time line is
        // asked to save it.
        EXPECT_THAT(G.Spectrometer->Series[0].DarkSub, ElementsAre(7, 7, 7, 7));
        // The callback advances the counter, not the controller, which compares it with TotalCount
        // to end the series.
        ++G.TimeLineCtrl.FrameCounter;
    };
    G.TimeLineCtrl.TotalCount = 1;
    G.GrabMode = TGrabMode::TimeLine;
    Deliver({7, 7, 7, 7});
    EXPECT_EQ(saved, 1);
}

// The colour values of a held frame are those of the view shown when it is
// drawn, as continuous grabbing computes them.
TEST_F(GrabTest, AHeldFrameGetsTheColourValuesOfTheViewItIsDrawnIn) {
    UseNanometrePixels(471);
    // The fixture's spectrometer has four pixels, so a new one is made for the 471. Grab reaches
    // it through G and needs no change.
    G.Spectrometer = Make();
    ASSERT_EQ(G.Spectrometer->SetCIEFlag(true), 1);
    // The view on display decides which colour values are computed; this one leads to DarkSubX.
    View.Kind = dkDarkSubtracted;
    Grab.GrabContinue();
    Grab.AllowGuiUpdate();
    Deliver(std::vector<double>(471, 1.0)); // equal energy: x = 1/3
    EXPECT_NEAR(G.Spectrometer->DarkSubX, 0.3333, 1e-3);
    std::vector<double> line(471, 0.0);
    line[240] = 1.0; // 600 nm
    Deliver(line);
    // The line spectrum is held, so the colour is still that of the frame on display.
    EXPECT_NEAR(G.Spectrometer->DarkSubX, 0.3333, 1e-3);
    Grab.AllowGuiUpdate();
    // Light at 600 nm alone lies far in the red, with x a little above 0.6.
    EXPECT_GT(G.Spectrometer->DarkSubX, 0.6);
}

TEST_F(GrabTest, ContinuousButtonsAndStop) {
    Grab.GrabContinue();
    EXPECT_EQ(G.GrabMode, TGrabMode::Continuous);
    EXPECT_EQ(View.Buttons.ContinueImage, ImageGrabStop);
    EXPECT_FALSE(View.Buttons.Once);
    EXPECT_FALSE(View.Buttons.TimeLine);
    View.Kind = dkDarkSubtracted;
    Deliver({1, 2, 3, 4});
    // The same command stops a running grab, returns the mode to Single and frees the other
    // buttons.
    Grab.GrabContinue();
    EXPECT_EQ(G.GrabMode, TGrabMode::Single);
    EXPECT_EQ(View.Buttons.ContinueImage, ImageGrabStart);
    EXPECT_TRUE(View.Buttons.Once);
    EXPECT_EQ(Quellan.CallCount("StopFrameGrab"), 1u);
}

// A lost device ends whatever grab runs; what the series hold stays.
TEST_F(GrabTest, ADeviceFaultEndsTheRunningGrabAndKeepsTheSeries) {
    struct Case {
        const char *Name;
        std::function<void(GrabController &)> Start;
        TGrabMode Mode;
    };
    // Mode is what must remain after the fault: continuous grabbing falls back to Single, while
    // the timed pixel mode stays selected although its grab has ended.
    const Case cases[] = {
        {"continuous", [](GrabController &g) { g.GrabContinue(); }, TGrabMode::Single},
        {"timed pixel mode", [](GrabController &g) { g.GrabPixelModeTime(); }, TGrabMode::PixelModeTime},
        {"reference capture", [](GrabController &g) { g.GrabRef(); }, TGrabMode::Single},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case with a device of its own: a lost one refuses every grab.
        G.GrabMode = TGrabMode::Single;
        GrabController grab{G, Quellan, View, Clock};
        // A short run that is stopped again gives the first series the frame which must outlive
        // the fault.
        grab.GrabContinue();
        DeliverTo(grab, {5, 6, 7, 8});
        grab.GrabContinue();
        G.PixelModeSetting.Mode = c.Mode == TGrabMode::PixelModeTime ? 4 : 0;
        c.Start(grab);
        // Read after the start, because the short run above has already caused a stop.
        const auto stops = Quellan.CallCount("StopFrameGrab");
        grab.EndGrabOnDeviceFault();
        EXPECT_EQ(Quellan.CallCount("StopFrameGrab"), stops + 1);
        EXPECT_EQ(G.GrabMode, c.Mode);
        EXPECT_EQ(G.GrabSubMode, TGrabSubMode::Normal);
        EXPECT_EQ(View.Buttons.ContinueImage, ImageGrabStart);
        EXPECT_EQ(View.Buttons.PixelModeImage, ImagePixelModeStart);
        EXPECT_THAT(G.Spectrometer->Series[0].Raw, ElementsAre(5, 6, 7, 8));
    }
}

// After the fault no grab starts: each command says the device must be
// reconnected, and neither the chart nor the series lose what they show.
TEST_F(GrabTest, AfterADeviceFaultEveryGrabIsRefusedAndTheChartKept) {
    Grab.GrabContinue();
    Deliver({5, 6, 7, 8});
    Grab.EndGrabOnDeviceFault();
    EXPECT_TRUE(View.Buttons.DeviceLost);
    EXPECT_EQ(View.Buttons.ContinueImage, ImageGrabStart);
    // Taken after the fault, so that any further clearing or library call must come from a refused
    // command.
    const int cleared = View.Cleared;
    const auto calls = Quellan.Calls.size();
    G.PixelModeSetting.Mode = 4;
    const std::pair<const char *, std::function<void()>> commands[] = {
        {"once", [&] { Grab.GrabOnce(); }},
        {"overlay", [&] { Grab.GrabOverLay(); }},
        {"continuous", [&] { Grab.GrabContinue(); }},
        {"reference", [&] { Grab.GrabRef(); }},
        {"dark", [&] { Grab.GrabDrk(); }},
        {"timed pixel mode", [&] { Grab.GrabPixelModeTime(); }},
        {"a tool's measurement", [&] { Grab.StartMeasureGrab(TGrabSubMode::Calibration); }},
        {"start", [&] { Grab.StartGrab(); }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        // A try block instead of EXPECT_THROW, since the text of the exception is checked too.
        try {
            command();
            ADD_FAILURE() << "no refusal";
        } catch (const DeviceLostError &e) {
            EXPECT_EQ(e.what(), std::string(DeviceLostText));
        }
        // The refusal must come before the command changes anything: no cleared chart, no call to
        // the library, no button shown as running.
        EXPECT_EQ(View.Cleared, cleared);
        EXPECT_EQ(Quellan.Calls.size(), calls);
        EXPECT_EQ(View.Buttons.ContinueImage, ImageGrabStart);
        EXPECT_EQ(View.Buttons.PixelModeImage, ImagePixelModeStart);
    }
    EXPECT_THAT(G.Spectrometer->Series[0].Raw, ElementsAre(5, 6, 7, 8));
}

// The tools waiting for a frame and the time line hear of the fault; the
// chart, cleared for the frame that does not come, shows the series again.
TEST_F(GrabTest, ADeviceFaultEndsTheWaitOfEveryTool) {
    TMeasureRequest etc, aic, lin, idle;
    // All three requests are open at once, though a real frame would serve them in different
    // sub-modes.
    etc.MeasureRequested = aic.MeasureRequested = lin.MeasureRequested = 1;
    int processed = 0, timeLineEnded = 0;
    Grab.Requesters = {&etc, &aic, &lin, [&] { ++processed; }, {}, [&] { ++timeLineEnded; }};
    Grab.StartMeasureGrab(TGrabSubMode::Calibration);
    const int refreshes = View.Refreshes;
    Grab.EndGrabOnDeviceFault();
    for (const TMeasureRequest *r : {&etc, &aic}) {
        EXPECT_EQ(r->MeasureRequested, 0);
        EXPECT_TRUE(r->DeviceLost);
    }
    // This tool hears of the fault through the same callback that tells it of a finished
    // measurement, so it has to look at DeviceLost.
    EXPECT_TRUE(lin.DeviceLost);
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(timeLineEnded, 1);
    // One redraw brings the series back after StartMeasureGrab cleared the chart.
    EXPECT_EQ(View.Refreshes, refreshes + 1);
    // A tool with nothing open is not told.
    Grab.Requesters.ETC = &idle;
    Grab.EndGrabOnDeviceFault();
    EXPECT_FALSE(idle.DeviceLost);
}

TEST_F(GrabTest, TimedPixelModeFourStopsItselfAfter256Redraws) {
    G.PixelModeSetting.Mode = 4;
    Grab.GrabPixelModeTime();
    EXPECT_EQ(View.Buttons.PixelModeImage, ImageGrabStop);
    EXPECT_FALSE(View.Buttons.TimeLine);
    for (int i = 0; i < 256; ++i) {
        // Needed before each frame: only drawn frames count towards the 256, and without
        // permission a frame would be held.
        Grab.AllowGuiUpdate();
        Deliver({1, 1, 1, 1});
    }
    EXPECT_EQ(View.Refreshes, 256);
    EXPECT_EQ(Quellan.CallCount("StopFrameGrab"), 1u);
    EXPECT_EQ(View.Buttons.PixelModeImage, ImagePixelModeStart);
    EXPECT_TRUE(View.Buttons.TimeLine);
}

TEST_F(GrabTest, TimeLineTakesExactlyTheRequestedFrames) {
    auto &t = G.TimeLineCtrl;
    t.TriggerKind = 2;
    t.PacerKind = 1;
    t.TotalCount = 3;
    int saved = 0;
    Grab.Requesters.SaveTimeLineFrame = [&](const TSpectrometerFrameProperty &) {
        ++saved;
        ++t.FrameCounter;
    };
    G.GrabMode = TGrabMode::TimeLine;
    // The two frames without a trigger are passed over and the next three are saved. The sixth
    // comes after the series is complete and is ignored.
    for (int trigger : {0, 0, 1, 1, 1, 1}) Deliver({1, 2, 3, 4}, 100, trigger);
    EXPECT_EQ(saved, 3);
    EXPECT_EQ(Quellan.CallCount("StopFrameGrab"), 1u);
    // Time-line frames go to the callback and do not redraw the view here.
    EXPECT_EQ(View.Refreshes, 0);
}

TEST_F(GrabTest, TimeLinePacerTakesOneFramePerTickFromTheFirstOn) {
    auto &t = G.TimeLineCtrl;
    t.TotalCount = 3;
    t.TakeNext = true; // as the start of a series sets it
    int saved = 0;
    Grab.Requesters.SaveTimeLineFrame = [&](const TSpectrometerFrameProperty &) {
        ++saved;
        ++t.FrameCounter;
    };
    G.GrabMode = TGrabMode::TimeLine;
    for (int i = 0; i < 3; ++i) Deliver({1, 2, 3, 4});
    // The first frame uses up TakeNext, so the other two are skipped until a tick sets it again.
    EXPECT_EQ(saved, 1);
    t.TakeNext = true; // a pacer tick
    for (int i = 0; i < 3; ++i) Deliver({1, 2, 3, 4});
    EXPECT_EQ(saved, 2);
}

TEST_F(GrabTest, FrameRateOfEachBlockOf50Frames) {
    struct Case {
        std::chrono::milliseconds Block;
        const char *Text;
    } cases[] = {{1000ms, "50"}, {980ms, "51"}, {0ms, "-1"}};
    for (const auto &c : cases) {
        for (int i = 0; i < 50; ++i) {
            // The clock moves just before the last frame of a block. 50 frames in 980 ms are 51.02
            // per second, shown as "51"; a block that took no time shows "-1" instead of dividing
            // by zero.
            if (i == 49) Clock.T += c.Block;
            Deliver({1, 1, 1, 1});
        }
        EXPECT_EQ(View.Rate, c.Text);
    }
}

TEST_F(GrabTest, ProgressMessageShowsTheFrameWithinTheAverage) {
    // The value 0x30002 carries two numbers, 3 in its high word and 2 in its low word. The second
    // message has the same value but empties the line.
    Grab.OnSDKMessage(0, 0x10000, 0x30002, 0);
    EXPECT_EQ(View.RTInfo, "Frames: 3,2");
    Grab.OnSDKMessage(1, 0, 0x30002, 0);
    EXPECT_EQ(View.RTInfo, "");
}

TEST_F(GrabTest, OnlyTheLastPendingParameterOfATickReachesTheDevice) {
    G.PendingPara = {true, 0, 5000};
    // Overwrites 5000 before the tick, so the device is never sent the older value.
    G.PendingPara.Value = 7000;
    Grab.ApplyPendingDeviceParameter();
    // The first call has cleared the change, so this one sends nothing.
    Grab.ApplyPendingDeviceParameter();
    EXPECT_THAT(Quellan.ExposuresSent, ElementsAre(7000));
    // A parameter of kind 2 is marked as handled without a library call, which leaves the exposure
    // as the only one recorded.
    G.PendingPara = {true, 2, 1};
    Grab.ApplyPendingDeviceParameter();
    EXPECT_FALSE(G.PendingPara.Changed);
    EXPECT_EQ(Quellan.Calls.size(), 1u);
}

} // namespace
} // namespace lumeris::test
