// Time-line frame files with 3648 pixels, the most a record holds:
// - what taking a frame costs the GUI thread (the record made and handed to
//   the writer);
// - frames written per second by the writer thread, a whole series synced
//   to the disk at its end; to keep up, it must be well above the fastest
//   frame rate of the simulated 3648-pixel camera, one frame per 2 ms
//   readout, 500 frames/s; and whether it holds over a long series into one
//   folder;
// - folder conversion to text, frames per second;
// - the text form of one frame.
#include <benchmark/benchmark.h>

#include "timeline_converter.h"
#include "timeline_file.h"
#include "timeline_frame_writer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace lumeris;

constexpr int Pixels = TimeLineMaxPixels;
constexpr int SeriesFrames = 200;

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "bench-timeline-XXXXXX").string();
        Path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

TimeLineFrameRecord Record(int Number) {
    std::vector<double> axis(Pixels);
    for (int i = 0; i < Pixels; ++i) axis[static_cast<std::size_t>(i)] = 300 + i * 0.25;
    TimeLineFrameRecord r = MakeTimeLineHeader(Pixels, 2000, 1, 0, axis);
    r.Time = 45000 + Number / 86400.0;
    for (int i = 0; i < Pixels; ++i) r.Values[static_cast<std::size_t>(i)] = 1000 + i * 0.0625 + Number;
    return r;
}

// The reports run at once on the worker's thread: the benchmark has no
// event loop, and its handlers only set flags.
const PostToOwner RunAtOnce = [](std::function<void()> Task) { Task(); };

// What the frame dispatch does per taken frame on the GUI thread.
void BM_TakeFrame3648(benchmark::State &State) {
    TempFolder dir;
    std::atomic<int> written{0};
    TimeLineFrameWriter writer(RunAtOnce, {[&](std::int32_t N) { written = N; }, {}, {}});
    const TimeLineFrameRecord header = Record(0);
    writer.BeginSeries(dir.Path);
    int n = 0;
    for (auto _ : State) {
        auto r = std::make_unique<TimeLineFrameRecord>(header);
        r->Time = 45000.5;
        // The same 256 files over and over: the disk holds one batch.
        writer.Write(TimeLineFileName(dir.Path, "Data", ++n % 256 + 1), std::move(r));
        if (n % 256 == 0) { // keep the queue short, outside the timing
            State.PauseTiming();
            while (!writer.Idle()) std::this_thread::yield();
            State.ResumeTiming();
        }
    }
    writer.EndSeries();
}
BENCHMARK(BM_TakeFrame3648)->Unit(benchmark::kMicrosecond);

// 200 frames from hand-over until each is complete under its name: the
// rate the writer keeps up with while a series runs. Argument 1: the files
// are there from an earlier series and are replaced, which ext4 flushes at
// each rename (auto_da_alloc).
void BM_WriteFrames3648(benchmark::State &State) {
    const bool replace = State.range(0) == 1;
    TempFolder dir;
    std::atomic<int> written{0};
    TimeLineFrameWriter writer(RunAtOnce, {[&](std::int32_t N) { written = N; }, {}, {}});
    const TimeLineFrameRecord header = Record(0);
    writer.BeginSeries(dir.Path);
    int n = 0;
    for (auto _ : State) {
        const int target = n + SeriesFrames;
        while (n < target) {
            ++n;
            writer.Write(TimeLineFileName(dir.Path, "Data", replace ? n % SeriesFrames : n),
                         std::make_unique<TimeLineFrameRecord>(header));
        }
        while (written < target) std::this_thread::yield();
    }
    writer.EndSeries();
    State.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(State.iterations()) * SeriesFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteFrames3648)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A series of 200 new frame files from hand-over to the sync at its end.
void BM_WriteSeries3648(benchmark::State &State) {
    std::atomic<bool> finished{false}, failed{false};
    TimeLineFrameWriter writer(
        RunAtOnce, {{}, [&](const std::string &) { failed = true; }, [&](std::int32_t) { finished = true; }});
    const TimeLineFrameRecord header = Record(0);
    for (auto _ : State) {
        State.PauseTiming();
        auto dir = std::make_unique<TempFolder>();
        State.ResumeTiming();
        finished = false;
        writer.BeginSeries(dir->Path);
        for (int n = 1; n <= SeriesFrames; ++n)
            writer.Write(TimeLineFileName(dir->Path, "Data", n), std::make_unique<TimeLineFrameRecord>(header));
        writer.EndSeries();
        while (!finished && !failed) std::this_thread::yield();
        State.PauseTiming();
        dir.reset();
        State.ResumeTiming();
    }
    if (failed) State.SkipWithError("a frame could not be written");
    State.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(State.iterations()) * SeriesFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteSeries3648)->Unit(benchmark::kMillisecond)->UseRealTime();

// One long series into one folder, as the application's frame writer takes
// it: frames are handed over as fast as the writer lets them queue. The
// rate of the last 1000 frames against the first 1000 shows whether a
// frame costs more the more files the folder holds.
void BM_LongSeries3648(benchmark::State &State) {
    constexpr int Frames = 10000, Window = 1000;
    using Clock = std::chrono::steady_clock;
    const TimeLineFrameRecord header = Record(0);
    double first = 0, last = 0;
    for (auto _ : State) {
        State.PauseTiming();
        auto dir = std::make_unique<TempFolder>();
        State.ResumeTiming();
        std::atomic<int> written{0};
        Clock::time_point at[Frames + 1];
        TimeLineFrameWriter writer(RunAtOnce, {[&](std::int32_t N) {
                                                   at[N] = Clock::now();
                                                   written = N;
                                               },
                                               {},
                                               {}});
        at[0] = Clock::now();
        writer.BeginSeries(dir->Path);
        for (int n = 1; n <= Frames; ++n) {
            while (n - written > static_cast<int>(TimeLineFrameWriter::MaxQueued / 2)) std::this_thread::yield();
            writer.Write(TimeLineFileName(dir->Path, "Data", n), std::make_unique<TimeLineFrameRecord>(header));
        }
        while (written < Frames) std::this_thread::yield();
        writer.EndSeries();
        const auto rate = [&](int From) {
            return Window / std::chrono::duration<double>(at[From + Window] - at[From]).count();
        };
        first = rate(0);
        last = rate(Frames - Window);
        State.PauseTiming();
        dir.reset();
        State.ResumeTiming();
    }
    State.counters["first_1000_per_s"] = first;
    State.counters["last_1000_per_s"] = last;
    State.counters["last_to_first"] = last / first;
}
BENCHMARK(BM_LongSeries3648)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A folder of 200 frames converted to text on the converter's thread, the
// texts synced at the end (from the second round on they replace the
// texts of the round before).
void BM_ConvertFolder3648(benchmark::State &State) {
    TempFolder dir;
    for (int n = 1; n <= SeriesFrames; ++n)
        WriteTimeLineRecord(TimeLineFileName(dir.Path, "Data", n), Record(n), kv::Durability::Deferred);
    for (auto _ : State) {
        std::atomic<bool> finished{false};
        std::atomic<int> done{0};
        TimeLineFolderConverter converter(
            dir.Path, RunAtOnce, {[&](const std::string &, int Done, int) { done = Done; }, [&] { finished = true; }});
        while (!finished) std::this_thread::yield();
        if (done != SeriesFrames) State.SkipWithError("not every frame was converted");
    }
    State.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(State.iterations()) * SeriesFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertFolder3648)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameText3648(benchmark::State &State) {
    const TTimeLineFrame frame = DecodeTimeLineRecord(Record(1));
    for (auto _ : State) benchmark::DoNotOptimize(TimeLineFrameText(frame));
}
BENCHMARK(BM_FrameText3648)->Unit(benchmark::kMicrosecond);

} // namespace
