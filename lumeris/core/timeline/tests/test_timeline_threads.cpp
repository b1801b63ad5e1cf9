// The frame writer and the folder converter with the test thread as their
// owner: reports queue up here and run when the test takes them, as a GUI
// thread's event loop would run them.
#include "timeline_converter.h"
#include "timeline_file.h"
#include "timeline_frame_writer.h"

#include "kv_test_environment.h"
#include "kv_test_folders.h"
#include "kv_test_task_queue.h"
#include "kv_test_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace lumeris {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kv::test::FileSizeLimit;
using kv::test::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Values are Number * 100 + i, so a pixel read back tells which frame it came from: frame 3 runs
// from 300 to 315 with 16 pixels. Beyond 100 pixels the values of neighbouring frames would
// overlap.
std::unique_ptr<TimeLineFrameRecord> Frame(int Number, int Pixels = 16) {
    std::vector<double> axis(static_cast<std::size_t>(Pixels));
    for (int i = 0; i < Pixels; ++i) axis[static_cast<std::size_t>(i)] = 400 + i;
    auto r = std::make_unique<TimeLineFrameRecord>(MakeTimeLineHeader(Pixels, 1000, 1, 0, axis));
    // The time counts in days, so each frame lies one second after the one before. The divisor is
    // a double because integer division would give 0 for the numbers used here.
    r->Time = 45000 + Number / 86400.0;
    for (int i = 0; i < Pixels; ++i) r->Values[static_cast<std::size_t>(i)] = Number * 100 + i;
    return r;
}

// ---- Frame writer -----------------------------------------------------------------

struct WriterLog {
    std::vector<std::int32_t> Written;
    std::vector<std::string> Failed;
    std::vector<std::int32_t> Finished;
    // The callbacks hold this log's address, so it must neither move nor go away while the writer
    // may still report. The tests declare it before the writer and so destroy it after.
    TimeLineFrameWriter::Events Events() {
        return {[this](std::int32_t N) { Written.push_back(N); }, [this](const std::string &R) { Failed.push_back(R); },
                [this](std::int32_t N) { Finished.push_back(N); }};
    }
};

TEST(TimeLineFrameWriter, WritesEveryFrameInOrderAndSyncsAtTheEnd) {
    TempFolder dir;
    kv::test::TaskQueue owner;
    WriterLog log;
    TimeLineFrameWriter writer(owner.poster(), log.Events());
    writer.BeginSeries(dir.path());
    for (int n = 1; n <= 50; ++n) writer.Write(TimeLineFileName(dir.path(), "Data", n), Frame(n));
    writer.EndSeries();
    ASSERT_TRUE(owner.run_until([&] { return !log.Finished.empty(); }, 20s, "the series to be finished"));
    // Finished carries the number of frames written, Written a count that starts at 1 with the
    // series.
    EXPECT_THAT(log.Finished, ElementsAre(50));
    ASSERT_EQ(log.Written.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(log.Written[i], static_cast<std::int32_t>(i + 1));
    EXPECT_TRUE(log.Failed.empty());
    EXPECT_TRUE(kv::test::wait_until([&] { return writer.Idle(); }, 20s, "the writer to settle"));
    for (int n : {1, 50}) {
        const TTimeLineFrame f = ReadTimeLineFrame(dir / ("Data_" + std::to_string(n) + ".dat"));
        EXPECT_EQ(f.Values[3], n * 100 + 3);
    }
}

TEST(TimeLineFrameWriter, AFullDiskStopsTheSeriesAndKeepsTheFramesBeforeIt) {
    TempFolder dir;
    kv::test::TaskQueue owner;
    WriterLog log;
    TimeLineFrameWriter writer(owner.poster(), log.Events());
    writer.BeginSeries(dir.path());
    for (int n = 1; n <= 3; ++n) writer.Write(TimeLineFileName(dir.path(), "Data", n), Frame(n));
    // The first three files must be complete before the size limit starts, or one of them could be
    // the write that fails.
    ASSERT_TRUE(owner.run_until([&] { return log.Written.size() == 3; }, 20s, "three frames written"));
    {
        // A frame file is longer than 4096 bytes, so a write under this limit fails as on a full
        // disk.
        FileSizeLimit full(4096);
        for (int n = 4; n <= 6; ++n) writer.Write(TimeLineFileName(dir.path(), "Data", n), Frame(n));
        ASSERT_TRUE(owner.run_until([&] { return !log.Failed.empty(); }, 20s, "the write to fail"));
        // Settling inside the scope means frames 5 and 6 have been dealt with before the limit is
        // lifted; otherwise a late write could still succeed.
        ASSERT_TRUE(kv::test::wait_until([&] { return writer.Idle(); }, 20s, "the writer to settle"));
    }
    writer.EndSeries();
    ASSERT_TRUE(kv::test::wait_until([&] { return writer.Idle(); }, 20s, "the end of the series"));
    owner.run_pending();
    // Three frames were queued but one failure is reported: the first failed write ends the
    // series, and those behind it leave neither a file nor a report.
    ASSERT_EQ(log.Failed.size(), 1u);
    EXPECT_THAT(log.Failed[0], HasSubstr("Data_4.dat"));
    EXPECT_TRUE(log.Finished.empty());
    std::vector<std::string> names;
    // The full listing also shows that the failed write left no partial or temporary file behind.
    for (const auto &e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("Data_1.dat", "Data_2.dat", "Data_3.dat"));
    EXPECT_EQ(ReadTimeLineFrame(dir / "Data_3.dat").Values[0], 300);
}

TEST(TimeLineFrameWriter, ReportsOfAnEarlierSeriesAreDropped) {
    TempFolder dir;
    kv::test::TaskQueue owner;
    WriterLog log;
    TimeLineFrameWriter writer(owner.poster(), log.Events());
    writer.BeginSeries(dir.path());
    writer.Write(dir / "old.dat", Frame(1));
    writer.EndSeries();
    // Waits without running the owner's tasks, so the reports of the first series stay queued
    // until the second one has begun.
    ASSERT_TRUE(kv::test::wait_until([&] { return writer.Idle(); }, 20s, "the first series"));
    writer.BeginSeries(dir.path()); // before the first series' reports have run
    writer.Write(dir / "new.dat", Frame(2));
    writer.EndSeries();
    ASSERT_TRUE(owner.run_until([&] { return !log.Finished.empty(); }, 20s, "the second series"));
    // One entry in each list, although two series wrote a frame. The 1 is the place within the
    // second series, not the 2 its frame was built with.
    EXPECT_THAT(log.Written, ElementsAre(1));
    EXPECT_THAT(log.Finished, ElementsAre(1));
    EXPECT_TRUE(fs::exists(dir / "old.dat"));
}

TEST(TimeLineFrameWriter, ClosingWritesWhatIsQueuedAndReportsNothingMore) {
    TempFolder dir;
    kv::test::TaskQueue owner;
    WriterLog log;
    {
        // There is no EndSeries: the end of the scope destroys the writer with frames possibly
        // still queued, and its destructor has to write them out.
        TimeLineFrameWriter writer(owner.poster(), log.Events());
        writer.BeginSeries(dir.path());
        for (int n = 1; n <= 20; ++n) writer.Write(TimeLineFileName(dir.path(), "", n), Frame(n));
    }
    owner.run_pending();
    EXPECT_TRUE(log.Written.empty());
    EXPECT_EQ(ListTimeLineFiles(dir.path()).size(), 20u);
}

// ---- Folder converter ---------------------------------------------------------------

struct ConverterLog {
    std::vector<std::string> Lines;
    std::vector<std::pair<int, int>> Progress;
    int Finished = 0;
    // Lets a test act from inside Progress, while the worker is still waiting for that line to be
    // taken.
    std::function<void(int Done)> OnLine;
    TimeLineFolderConverter::Events Events() {
        return {[this](const std::string &Line, int Done, int Total) {
                    Lines.push_back(Line);
                    Progress.emplace_back(Done, Total);
                    if (OnLine) OnLine(Done);
                },
                [this] { ++Finished; }};
    }
};

void WriteFrames(const fs::path &Folder, int Count) {
    for (int n = 1; n <= Count; ++n)
        WriteTimeLineRecord(TimeLineFileName(Folder, "data", n), *Frame(n), kv::Durability::Deferred);
}

TEST(TimeLineFolderConverter, ConvertsAThousandFramesInOrder) {
    TempFolder dir;
    WriteFrames(dir.path(), 1000);
    kv::test::TaskQueue owner;
    ConverterLog log;
    TimeLineFolderConverter converter(dir.path(), owner.poster(), log.Events());
    ASSERT_TRUE(owner.run_until([&] { return log.Finished == 1; }, 120s, "the conversion to finish"));
    ASSERT_EQ(log.Lines.size(), 1000u);
    for (int n = 1; n <= 1000; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        // Line n belongs to file n, which holds only if digit runs sort by value: as plain text
        // data_10.dat would come before data_2.dat.
        EXPECT_EQ(log.Lines[i], (dir / ("data_" + std::to_string(n) + ".dat")).string() + "- Converted.");
        EXPECT_EQ(log.Progress[i], std::make_pair(n, 1000));
    }
    const auto last = LoadTimeLineText(dir / "data_1000.txt");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Values[15], 1000 * 100 + 15);
}

TEST(TimeLineFolderConverter, StopsAfterTheFileInHand) {
    TempFolder dir;
    WriteFrames(dir.path(), 1000);
    kv::test::TaskQueue owner;
    ConverterLog log;
    TimeLineFolderConverter converter(dir.path(), owner.poster(), log.Events());
    // Set after the construction because it needs the converter. No line is missed, as none is
    // taken before run_until.
    log.OnLine = [&](int Done) {
        if (Done == 10) converter.Stop();
    };
    ASSERT_TRUE(owner.run_until([&] { return log.Finished == 1; }, 20s, "the stopped conversion to end"));
    EXPECT_EQ(log.Lines.size(), 10u);
    int texts = 0;
    for (const auto &e : fs::directory_iterator(dir.path())) texts += e.path().extension() == ".txt";
    EXPECT_EQ(texts, 10);
}

TEST(TimeLineFolderConverter, ClosingTheWindowMidWayStopsAndJoinsAtOnce) {
    TempFolder dir;
    WriteFrames(dir.path(), 1000);
    kv::test::TaskQueue owner;
    ConverterLog log;
    {
        TimeLineFolderConverter converter(dir.path(), owner.poster(), log.Events());
        // The worker waits for its first line to be taken; the owner closes
        // instead of taking it.
        ASSERT_TRUE(kv::test::wait_until([&] { return owner.queued() > 0; }, 60s, "the first line to be handed over"));
    }
    // Joined with the first file converted, not after the other 999.
    int texts = 0;
    for (const auto &e : fs::directory_iterator(dir.path())) texts += e.path().extension() == ".txt";
    EXPECT_EQ(texts, 1);
    // The queue still holds the first line and the worker's final task. They keep the shared state
    // alive, find Alive false and call nothing.
    owner.run_pending();
    EXPECT_TRUE(log.Lines.empty());
    EXPECT_EQ(log.Finished, 0);
}

TEST(TimeLineFolderConverter, ReportsEachFileAndGoesOnAfterAFailure) {
    TempFolder dir;
    WriteFrames(dir.path(), 1);
    // A zeroed record of the right length would pass as a frame of 0 pixels, so it is the length
    // that makes ReadTimeLineFrame refuse this one.
    kv::test::write_bytes(dir / "data_2.dat", std::string(58399, '\0'));
    WriteTimeLineRecord(dir / "x.DAT", *Frame(3), kv::Durability::Synced);
    // A name that starts with a dot and a directory are left out of the list, so they get no line,
    // not even a failed one.
    kv::test::write_bytes(dir / ".hidden.dat", "");
    fs::create_directory(dir / "sub.dat");
    kv::test::TaskQueue owner;
    ConverterLog log;
    TimeLineFolderConverter converter(dir.path(), owner.poster(), log.Events());
    ASSERT_TRUE(owner.run_until([&] { return log.Finished == 1; }, 20s, "the conversion to finish"));
    const std::string folder = dir.path().string();
    EXPECT_THAT(log.Lines, ElementsAre(folder + "/data_1.dat- Converted.", folder + "/data_2.dat- Falied.",
                                       folder + "/x.DAT- Converted."));
    EXPECT_TRUE(fs::exists(dir / "x.txt"));
    EXPECT_FALSE(fs::exists(dir / "data_2.txt"));
}

TEST(TimeLineFolderConverter, AFolderWithoutFramesSaysSo) {
    TempFolder dir;
    kv::test::TaskQueue owner;
    ConverterLog log;
    TimeLineFolderConverter converter(dir.path(), owner.poster(), log.Events());
    ASSERT_TRUE(owner.run_until([&] { return log.Finished == 1; }, 20s, "the conversion to finish"));
    // The message comes through Progress with 0 of 0, and Finished follows as it does for a folder
    // with frames.
    EXPECT_THAT(log.Lines, ElementsAre("Found no *.dat timeline file."));
    EXPECT_THAT(log.Progress, ElementsAre(std::make_pair(0, 0)));
}

} // namespace
} // namespace lumeris
