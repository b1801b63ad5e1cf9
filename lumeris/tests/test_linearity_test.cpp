// The linearity test's logic on the fake library: frames come through the
// real dispatch, which calls ProcessMeasurement from inside the frame
// callback; the one-second delay before each grab is fired by hand.
#include "linearity_test.h"

#include "tool_fixture.h"

namespace lumeris::test {
namespace {

using ::testing::ElementsAre;

// Selected keeps the rows in call order, so a test can check both which row was selected and that
// it happened once.
class RecordingView final : public ILinearityTestView {
  public:
    void TestChanged() override { ++Changes; }
    void SelectRow(int Row) override { Selected.push_back(Row); }
    int Changes = 0;
    std::vector<int> Selected;
};

class LinearityTest : public ToolTest {
  protected:
    // The body runs after T is constructed, so the address of T.Request and the captured this are
    // valid. Requesters ties both to the fake source: Request holds what a step waits for, and the
    // callback hands a delivered frame to T.
    LinearityTest() {
        Source.Grab.Requesters.Linearity = &T.Request;
        Source.Grab.Requesters.ProcessLinearityMeasurement = [this] { T.ProcessMeasurement(); };
        T.Show();
    }
    // Rows count from 1, so List(1000) puts "1000" in row 1 and "15000" in row 15.
    void List(std::int32_t Step) {
        for (int r = 1; r <= TLinearityTest::RowCount; ++r) T.SetExposureText(r, std::to_string(r * Step));
    }
    // Fires the delay and delivers the grab's frame, row after row.
    int RunToEnd(int Limit = 100) {
        int steps = 0;
        while (T.Running() && steps < Limit) {
            EXPECT_TRUE(Timer.Active) << "a step waits on the delay";
            EXPECT_EQ(Timer.Interval, 1000);
            EXPECT_EQ(Source.Pending, 0) << "no grab before the delay";
            Timer.Fire();
            EXPECT_FALSE(Timer.Active) << "one wait, one grab";
            // Deliver runs ProcessMeasurement before it returns, so by the next loop test the run
            // has either ended or set the delay for its next step.
            Source.Deliver();
            ++steps;
        }
        return steps;
    }

    // View stands before T because members are initialised in declaration order and T receives it
    // in its initialiser; it is also destroyed after T.
    RecordingView View;
    TLinearityTest T{G.Spectrometer.get(), Source, Timer, Messages, View};
};

TEST_F(LinearityTest, FifteenRowsGiveFifteenPointsAndTheTable) {
    List(1000);
    T.StartClick(10, 20);
    EXPECT_EQ(T.Caption(), "Stop Test");
    EXPECT_EQ(T.Request.MeasureRequested, 0); // nothing is waited for during the delay
    EXPECT_EQ(RunToEnd(), 15);
    EXPECT_EQ(T.Caption(), "Start Test");
    EXPECT_EQ(T.Request.MeasureRequested, 0);
    ASSERT_EQ(T.Points().size(), 15u);
    // The fake answers with a tenth of the exposure unless a test replaces Response: 1000 gives
    // 100, and row 15 with 15000 gives 1500.
    EXPECT_EQ(T.Points()[0], (TChartPoint{1000, 100}));
    EXPECT_EQ(T.Row(15).Output, "1500");
    EXPECT_THAT(Source.SubModes, ::testing::Each(TGrabSubMode::Normal));
    const std::string table = T.TableText();
    EXPECT_TRUE(table.starts_with("expTime,CCD Value\r\n"
                                  " 1.00000000000000E+0003 1.00000000000000E+0002\r\n"));
    // One heading line and fifteen rows, each ended by a line feed, the last one included.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 16);
    EXPECT_TRUE(table.ends_with(" 1.50000000000000E+0004 1.50000000000000E+0003\r\n"));
    EXPECT_TRUE(Messages.Errors.empty());
}

// The device lost while a step waits for its frame: the run ends with a
// message, keeping the rows measured; a new start is refused the same way.
TEST_F(LinearityTest, TheDeviceFaultEndsTheRunWithAMessage) {
    List(1000);
    T.StartClick(10, 20);
    Timer.Fire();
    // Row 1 is complete here, so the fault below hits a run that has one result to keep.
    Source.Deliver();
    Timer.Fire(); // the second row's grab waits
    Source.Grab.EndGrabOnDeviceFault();
    EXPECT_FALSE(T.Running());
    EXPECT_FALSE(Timer.Active);
    EXPECT_EQ(T.Row(1).Output, "100");
    EXPECT_THAT(Messages.Errors, ElementsAre(std::string(DeviceLostText)));
    T.StartClick(10, 20);
    Timer.Fire();
    EXPECT_FALSE(T.Running());
    // Messages are collected over the whole test, so the second text is the one from the new
    // start.
    EXPECT_THAT(Messages.Errors, ElementsAre(std::string(DeviceLostText), std::string(DeviceLostText)));
}

TEST_F(LinearityTest, TheTableLineOfOneThousandAndTwoThousandThreeHundredFortyFivePointSix) {
    List(1000);
    // A constant response with a fraction shows that the value is not rounded to a whole number,
    // in the row or in the table.
    Source.Response = [](std::int32_t) { return 2345.6; };
    T.StartClick(10, 20);
    RunToEnd();
    EXPECT_EQ(T.Row(1).Output, "2345.6");
    const std::string table = T.TableText();
    // The heading "expTime,CCD Value" with its line end takes 19 characters. A row is two fields
    // of 23 characters, each with a leading space, and a line end of 2, so 48 characters from
    // offset 19 are exactly the first row.
    EXPECT_EQ(table.substr(19, 48), " 1.00000000000000E+0003 2.34560000000000E+0003\r\n");
}

TEST_F(LinearityTest, ARowThatIsNoMultipleOfTheMinimumRefusesTheStartWithAMessage) {
    List(1000);
    // 150 leaves a remainder of 50 when divided by 100, the exposure step the fill actions below
    // also use. The rows before it are valid, so the message and the selection must name row 4 and
    // not the first row.
    T.SetExposureText(4, "150");
    T.StartClick(10, 20);
    EXPECT_FALSE(T.Running());
    EXPECT_THAT(Messages.Errors, ElementsAre("Exposure Time you entered at Row:4 is invalid."));
    EXPECT_THAT(View.Selected, ElementsAre(4));
    // An empty text is refused like a wrong number. The message count goes from one to two, and
    // the timer stays off because the refusal comes before any delay is set.
    T.SetExposureText(4, "");
    T.StartClick(10, 20);
    EXPECT_EQ(Messages.Errors.size(), 2u);
    EXPECT_FALSE(Timer.Active);
}

TEST_F(LinearityTest, StopMidRunLeavesTheRowsMeasuredAndIgnoresTheFrameOnItsWay) {
    List(1000);
    T.StartClick(10, 20);
    for (int i = 0; i < 3; ++i) {
        Timer.Fire();
        Source.Deliver();
    }
    Timer.Fire(); // row 4's grab has started
    // The same button stops a run in progress. The stop has to withdraw the request as well, since
    // the grab already started cannot be called back and its frame still arrives.
    T.StartClick(10, 20);
    EXPECT_EQ(T.Caption(), "Start Test");
    EXPECT_EQ(T.Request.MeasureRequested, 0);
    Source.Deliver(); // row 4's frame arrives after the stop
    EXPECT_EQ(T.Points().size(), 3u);
    EXPECT_EQ(T.Row(3).Output, "300");
    EXPECT_TRUE(T.Row(4).Output.empty());
    EXPECT_FALSE(Timer.Active);
    const std::string table = T.TableText();
    // The heading and three measured rows; rows without a result are left out of the table.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
}

TEST_F(LinearityTest, AFrameOfAnotherExposureIsMeasuredAgainAfterTheDelay) {
    List(1000);
    T.StartClick(10, 20);
    Timer.Fire();
    // Row 1 asked for 1000, so a frame taken at 900 would give a point with the wrong exposure. It
    // is dropped, and the same row goes through the delay and a new grab.
    Source.Deliver(900);
    EXPECT_TRUE(T.Points().empty());
    EXPECT_TRUE(Timer.Active);
    EXPECT_EQ(Source.Pending, 0); // no grab from inside the frame callback
    Timer.Fire();
    Source.Deliver();
    EXPECT_EQ(T.Points().size(), 1u);
    // SubModes gains an entry for each grab, so two entries against one point show that the row
    // was grabbed twice.
    EXPECT_EQ(Source.SubModes.size(), 2u);
}

TEST_F(LinearityTest, ARowEditedIntoNoNumberDuringTheRunEndsItWithAMessage) {
    List(1000);
    T.StartClick(10, 20);
    Timer.Fire();
    Source.Deliver();
    // The edit falls into the delay before row 2's grab. The text is read again when the delay
    // ends, so the check made at the start does not cover it.
    T.SetExposureText(2, "two");
    Timer.Fire();
    EXPECT_FALSE(T.Running());
    EXPECT_THAT(Messages.Errors, ElementsAre("Exposure Time you entered at Row:2 is invalid."));
    EXPECT_EQ(T.Points().size(), 1u);
}

TEST_F(LinearityTest, AnEqualPixelRangeAveragesOnePixelAndOneOffTheSensorIsRefused) {
    List(1000);
    T.StartClick(30, 30);
    EXPECT_EQ(T.Request.MeasureStartPixel, 30);
    EXPECT_EQ(T.Request.MeasureEndPixel, 30);
    // This click stops the run begun above; without it the next click would be the stop and its
    // range would not be tested.
    T.StartClick(30, 30);
    // Both ends belong to the range, so with 100 pixels the last valid end is 99 and an end of 100
    // is one too far, although the start is valid.
    T.StartClick(90, 100);
    EXPECT_THAT(Messages.Errors, ElementsAre("The pixel range 90 to 100 does not lie within the pixels 0..99."));
}

TEST_F(LinearityTest, CloseStopsARun) {
    List(1000);
    T.StartClick(10, 20);
    // The run is closed while its delay is pending, so the timer must be stopped too, or it would
    // still fire after the close.
    T.Close();
    EXPECT_FALSE(T.Running());
    EXPECT_FALSE(Timer.Active);
}

TEST_F(LinearityTest, FillActionsOverFifteenRows) {
    T.SetExposureText(15, "15000");
    // The last row supplies the maximum: 15000 over 15 rows gives steps of 1000, so row 2 gets
    // 2000 and row 14 gets 14000. Row 1 takes 100 instead of its share of 1000.
    T.SetETMax();
    EXPECT_EQ(T.Row(1).Exposure, "100");
    EXPECT_EQ(T.Row(2).Exposure, "2000");
    EXPECT_EQ(T.Row(14).Exposure, "14000");
    T.SetExposureText(1, "1000");
    T.SetETMinMax(); // ((15000 - 1000) div 14) div 100 = 10 steps of 100
    EXPECT_EQ(T.Row(2).Exposure, "1000");
    EXPECT_EQ(T.Row(14).Exposure, "13000");
    T.Clear();
    EXPECT_TRUE(T.Row(15).Exposure.empty());
    // After Clear the last row is empty, so there is no maximum to convert and the action ends in
    // a message.
    T.SetETMax();
    EXPECT_THAT(Messages.Errors, ElementsAre("'' is not a valid integer value"));
}

} // namespace
} // namespace lumeris::test
