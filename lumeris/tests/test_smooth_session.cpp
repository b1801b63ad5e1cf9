// The smoothing window's logic: steps chained through the history, roll
// back and undo, applying a step to its receiver, and the CSV files.
#include "smooth_session.h"

#include "event_log.h"
#include "kv_test_folders.h"
#include "kv_text_files.h"
#include "smoothing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace lumeris {
namespace {

using testing::ElementsAre;
using Vec = std::vector<double>;

// Holds its own copy of the data, so a recorded call can be compared after the session has moved
// on.
struct ReplaceCall {
    Vec Data;
    int Kind;
};

// Stands in for the owner of the data. Counting its calls shows that a refused Apply did not reach
// it.
class FakeReceiver : public ISmoothDataReceiver {
  public:
    void ReplaceData(const kv::T1DRealArray &Data, int Kind) override { Calls.push_back({Data, Kind}); }
    std::vector<ReplaceCall> Calls;
};

// A sine with a sawtooth from 0 to 6 on top, so that repeated passes give different results and
// the number of passes can be told from the data.
Vec Wave(std::size_t N) {
    Vec v(N);
    for (std::size_t i = 0; i < N; ++i)
        v[i] = 100 * std::sin(0.3 * static_cast<double>(i)) + static_cast<double>(i % 7);
    return v;
}

// Takes V by value, which leaves the caller's source as it was. Each pass works on the result of
// the one before.
Vec BoxCar(Vec V, int Box, int Times = 1) {
    for (int t = 0; t < Times; ++t) BoxCarSmooth(V, static_cast<int>(V.size()) - 1, Box);
    return V;
}

std::vector<std::string> ShortTexts(const SmoothSession &S) {
    std::vector<std::string> texts;
    for (const TSmoothData &d : S.History()) texts.push_back(SmoothShortText(d));
    return texts;
}

class SmoothSessionTest : public testing::Test {
  protected:
    // The body runs after all members are initialised, so Source is already filled although it is
    // declared after Session. The handler is set before the source, and the tests still count from
    // zero: setting the source on an empty history reports no change.
    SmoothSessionTest() {
        Session.SetOnChanged([this] { ++Changes; });
        Session.SetSource(Source, "Raw Data", dkRaw);
    }

    // In order: method, box size, Savitzky-Golay points and degree, FFT level. Tests edit this
    // object and expect the next step to follow, so the session must read it at each step. It and
    // Receiver come before Session because Session's initialiser uses them.
    TSmoothSetting Setting{0, 5, 7, 3, 50};
    FakeReceiver Receiver;
    SmoothSession Session{Setting, &Receiver};
    Vec Source = Wave(40);
    int Changes = 0;
};

TEST_F(SmoothSessionTest, EachStepSmoothsThePreviousResult) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Session.Smooth());
    EXPECT_THAT(ShortTexts(Session), ElementsAre("BC-5", "BC-5", "BC-5"));
    EXPECT_EQ(Changes, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Session.History()[i].Data, BoxCar(Source, 5, i + 1));

    // Dropping two entries at once is reported as one change, hence 4 and not 5.
    Session.RollBack(0);
    EXPECT_EQ(Session.Count(), 1);
    EXPECT_EQ(Changes, 4);
    EXPECT_TRUE(Session.ContinueFromHistory());
    ASSERT_TRUE(Session.Smooth());
    EXPECT_EQ(Session.History()[1].Data, BoxCar(Source, 5, 2)) << "went on from entry 0";
}

// Each step records the parameters of its own method and leaves the others at zero, so an entry
// describes itself even after the setting has changed.
TEST_F(SmoothSessionTest, StepTakesTheMethodAndOnlyItsParametersFromTheSetting) {
    for (std::uint8_t method : {0, 1, 2}) {
        Setting.Method = method;
        ASSERT_TRUE(Session.Smooth());
    }
    const auto &h = Session.History();
    EXPECT_THAT(ShortTexts(Session), ElementsAre("BC-5", "SG-7-3", "FFT-50"));
    EXPECT_EQ(SmoothLongText(h[0]), "Smooth Type:BoxCar; BoxSize: 5");
    EXPECT_EQ(SmoothLongText(h[1]), "Smooth Type:SavGolay; DataPoint: 7;PolyDegree: 3");
    EXPECT_EQ(SmoothLongText(h[2]), "Smooth Type:FFT;FFTLevel: 50");
    EXPECT_EQ((std::vector{h[0].SGDataPoints, h[0].SGPolyDegree, h[0].FFTLevel}), (std::vector{0, 0, 0}));
    EXPECT_EQ((std::vector{h[1].BoxSize, h[1].FFTLevel}), (std::vector{0, 0}));
    EXPECT_EQ((std::vector{h[2].BoxSize, h[2].SGDataPoints, h[2].SGPolyDegree}), (std::vector{0, 0, 0}));
    // The expected results are chained by hand: the second starts from the first entry, the third
    // from the second. 39 is the last index of the 40 values. FFTSmooth writes to a separate
    // result, while the other smoothers work in place.
    Vec sg = h[0].Data;
    SavitzkyGolaySmooth(sg, 39, 7, 3);
    EXPECT_EQ(h[1].Data, sg);
    Vec fft;
    FFTSmooth(h[1].Data, 50, fft);
    EXPECT_EQ(h[2].Data, fft);
}

TEST_F(SmoothSessionTest, UndoOfTheOnlyStepStartsAgainFromTheSource) {
    ASSERT_TRUE(Session.Smooth());
    Session.Undo();
    EXPECT_EQ(Session.Count(), 0);
    EXPECT_FALSE(Session.ContinueFromHistory());
    EXPECT_EQ(Changes, 2);
    Session.Undo();
    EXPECT_EQ(Changes, 2) << "nothing to undo";
    // The source is shared: the next step sees what its owner put there.
    Source.assign(Source.size(), 3.0);
    // The source is now flat at 3 with a single 8. A box of 5 turns indices 18 to 22 into (4 * 3 +
    // 8) / 5 = 4, which the old wave could not give.
    Source[20] = 8.0;
    ASSERT_TRUE(Session.Smooth());
    EXPECT_EQ(Session.History()[0].Data, BoxCar(Source, 5));
}

// The index names the last entry to keep. With four entries, 4 and 3 drop nothing and report
// nothing, 1 leaves two entries, and -1 empties the history.
TEST_F(SmoothSessionTest, RollBackKeepsEntriesUpToTheIndex) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Session.Smooth());
    const int changes = Changes;
    Session.RollBack(4);
    Session.RollBack(3);
    EXPECT_EQ(Session.Count(), 4);
    EXPECT_EQ(Changes, changes) << "nothing beyond the last entry";
    Session.RollBack(1);
    EXPECT_EQ(Session.Count(), 2);
    Session.RollBack(-1);
    EXPECT_EQ(Session.Count(), 0);
}

TEST_F(SmoothSessionTest, FailingStepIsDroppedAndLogged) {
    ASSERT_TRUE(Session.Smooth());
    const int changes = Changes;
    // The log is shared by the whole application, so the test compares against the count taken
    // here.
    const auto logged = AppEventLog().Counter();
    Setting.Method = 1;
    Setting.SGDataPoints = 3; // a degree-3 fit through 3 points
    EXPECT_FALSE(Session.Smooth());
    Setting.Method = 2;
    Setting.FFTLevel = 150;
    EXPECT_FALSE(Session.Smooth());
    EXPECT_EQ(Session.Count(), 1);
    EXPECT_EQ(Changes, changes);
    EXPECT_EQ(AppEventLog().Counter(), logged + 2);
}

// With an empty source the given name is not used and the caption falls back to the plain one.
TEST_F(SmoothSessionTest, CaptionNamesTheSource) {
    EXPECT_EQ(Session.Caption(), "Raw Data Smooth");
    SmoothSession none(Setting, nullptr);
    const Vec empty;
    none.SetSource(empty, "Absorbance Data", dkAbsorbance);
    EXPECT_EQ(none.Caption(), "Data Smooth");
    EXPECT_FALSE(none.HasSource());
}

TEST_F(SmoothSessionTest, ApplyWritesTheChosenStepBackWithItsKind) {
    ASSERT_TRUE(Session.Smooth());
    ASSERT_TRUE(Session.Smooth());
    // Apply returns an empty text on success and a message otherwise.
    EXPECT_EQ(Session.Apply(0), "");
    ASSERT_EQ(Receiver.Calls.size(), 1u);
    EXPECT_EQ(Receiver.Calls[0].Data, Session.History()[0].Data);
    EXPECT_EQ(Receiver.Calls[0].Kind, dkRaw);
    EXPECT_EQ(Session.Count(), 2) << "the history stays";

    EXPECT_EQ(Session.Apply(2), SmoothNoStepMessage);
    EXPECT_EQ(Session.Apply(-1), SmoothNoStepMessage);
    // The source now has 41 values and the result 40. Step 1 exists, so the refusal comes from the
    // length and not from the index.
    Source.push_back(1.0); // the owner's array changed length
    EXPECT_EQ(Session.Apply(1), SmoothMismatchMessage);
    EXPECT_EQ(Receiver.Calls.size(), 1u);
}

TEST_F(SmoothSessionTest, ApplyWithoutSourceOrReceiver) {
    SmoothSession noSource(Setting, &Receiver);
    // This session has no steps either, so the source has to be checked before the index.
    EXPECT_EQ(noSource.Apply(0), SmoothNoSourceMessage);
    SmoothSession noReceiver(Setting, nullptr);
    noReceiver.SetSource(Source, "Raw Data", dkRaw);
    ASSERT_TRUE(noReceiver.Smooth());
    EXPECT_EQ(noReceiver.Apply(0), "") << "an owner without the interface is skipped";
    EXPECT_TRUE(Receiver.Calls.empty());
}

// The last suffix alone is replaced, so run.1.dat keeps its ".1". An extension that is already csv
// in another case is left as typed.
TEST(CsvFileName, GetsTheCsvExtension) {
    EXPECT_EQ(CsvFileName("/d/result.txt"), "/d/result.csv");
    EXPECT_EQ(CsvFileName("/d/result"), "/d/result.csv");
    EXPECT_EQ(CsvFileName("/d/result.CSV"), "/d/result.CSV");
    EXPECT_EQ(CsvFileName("/d/run.1.dat"), "/d/run.1.csv");
}

// Two steps of a three-point source, as the files are written.
TEST(SmoothSessionFiles, MatchTheGoldenFiles) {
    TSmoothSetting setting{0, 3, 5, 2, 50};
    SmoothSession session(setting, nullptr);
    const Vec source{1.0, 2.0, 4.5e-6};
    session.SetSource(source, "Raw Data", dkRaw);
    ASSERT_TRUE(session.Smooth());
    setting.Method = 2;
    ASSERT_TRUE(session.Smooth());

    // Comparing raw bytes makes line ends and number formatting part of the check.
    const kv::test::TempFolder dir;
    session.SaveAll(dir / "all.csv");
    session.SaveEntry(dir / "one.csv", 0);
    const std::string data = LUMERIS_TEST_DATA_DIR;
    EXPECT_EQ(kv::ReadFileBytes(dir / "all.csv"), kv::ReadFileBytes(data + "/smooth_history_all.csv"));
    EXPECT_EQ(kv::ReadFileBytes(dir / "one.csv"), kv::ReadFileBytes(data + "/smooth_history_entry.csv"));
}

TEST(SmoothSessionFiles, ShorterColumnsGetBlankCells) {
    TSmoothSetting setting{0, 3, 5, 2, 50};
    SmoothSession session(setting, nullptr);
    Vec source{1.0, 2.0};
    session.SetSource(source, "Raw Data", dkRaw);
    ASSERT_TRUE(session.Smooth());
    // The window of 3 does not fit two values, so the first entry is 1, 2 unchanged. Padded to 1,
    // 2, 0, 0 it gives (1 + 2 + 0) / 3 = 1 and (2 + 0 + 0) / 3 = 0.667 in the middle, with the
    // ends 1 and 0 kept. In the text the missing cells of the shorter column are single spaces.
    source = {1.0, 2.0, 3.0, 4.0};
    ASSERT_TRUE(session.Smooth());
    // The second step went on from the first, padded with zeros.
    EXPECT_EQ(session.AllEntriesCsv(), "0,1,\r\nBC-3,BC-3,\r\n1,1,\r\n2,1,\r\n ,0.666666666666667,\r\n ,0,\r\n");
}

} // namespace
} // namespace lumeris
