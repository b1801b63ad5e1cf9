// The camera engine over the simulated bus: frames delivered per second from
// a camera that always has a full buffer, the latency from a frame entering
// the raw queue to its hooker call, and the CPU the engine uses while it has
// nothing to grab.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "ccdusb.h"
#include "delivery_source.h"
#include "engine.h"
#include "processing_thread.h"
#include "sim_camera.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A camera whose buffer is full whenever it is asked: each ready query moves
// the simulated clock on by more than the camera needs to fill it.
class FullCamera final : public kvsim::DeviceModel {
  public:
    explicit FullCamera(std::shared_ptr<kvsim::CameraModel> camera) : camera_(std::move(camera)) {}
    void onEp1Out(kvsim::DevicePort &port, std::span<const std::uint8_t> data) override {
        if (!data.empty() && data[0] == 0x33) kvsim::bus().advanceClock(1s);
        camera_->onEp1Out(port, data);
    }

  private:
    std::shared_ptr<kvsim::CameraModel> camera_;
};

// One simulated spectrometer of `type` on a fresh bus, found by the engine
// and put in its working set; this thread has a main context of its own.
class Rig {
  public:
    Rig(int type, bool fullBuffer, bool virtualClock) : runtime_(makeRuntimeFolder()) {
        ::setenv("KVUSB_BACKEND", "sim", 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        kvsim::bus().clear();
        kvsim::bus().setVirtualClock(virtualClock);
        const auto devices = kvsim::scenarioDevices("type-" + std::to_string(type));
        camera_ = std::make_shared<kvsim::CameraModel>(devices->front().camera);
        camera_->setNoise(false);
        camera_->setScene(kvsim::warmLamp(2856, 2000));
        if (fullBuffer)
            kvsim::bus().add(devices->front().desc, std::make_shared<FullCamera>(camera_));
        else
            kvsim::bus().add(devices->front().desc, camera_);
        g_main_context_push_thread_default(context_);
        CCDUSB_InitDevice();
        CCDUSB_AddDeviceToWorkingSet(1);
    }
    ~Rig() {
        CCDUSB_StopCameraEngine();
        CCDUSB_UnInitDevice();
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
        kvsim::bus().clear();
        std::filesystem::remove_all(runtime_);
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // Runs the host's loop as an idle GUI thread would: blocking until something is due.
    void iterate() { g_main_context_iteration(context_, TRUE); }
    kvsim::CameraModel &camera() { return *camera_; }

  private:
    static std::string makeRuntimeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-engine-XXXXXX").string();
        return ::mkdtemp(pattern.data()) ? pattern : std::string();
    }

    std::string runtime_;
    GMainContext *context_ = g_main_context_new();
    std::shared_ptr<kvsim::CameraModel> camera_;
};

std::atomic<std::int64_t> delivered{0};

void countFrame(std::int32_t, std::int32_t, std::int32_t, const TProcessedDataProperty *, const std::uint16_t *) {
    ++delivered;
}

// Continuous grab of 2048 16-bit pixels per frame (a type-2 camera) whose
// buffer is always full, delivered to a hooker that only counts.
void BM_DeliveredFrames2048(benchmark::State &state) {
    Rig rig(2, true, true);
    CCDUSB_InstallFrameHooker(0, countFrame);
    CCDUSB_StartCameraEngine(0);
    CCDUSB_StartFrameGrab(0x8888);
    const auto batch = state.range(0);
    std::int64_t total = 0;
    for (auto _ : state) {
        const std::int64_t until = delivered + batch;
        while (delivered < until) rig.iterate();
        total += batch;
    }
    state.SetItemsProcessed(total);
    state.SetBytesProcessed(total * 4608);
}
BENCHMARK(BM_DeliveredFrames2048)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Latency: a stand-in for the grab thread puts a frame into the raw queue
// every millisecond, stamped with the time; the processing thread converts it
// and wakes this thread's context, whose delivery pass calls the hooker.
std::vector<std::int64_t> latenciesNs;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void recordLatency(std::int32_t, std::int32_t, std::int32_t, const TProcessedDataProperty *,
                   const std::uint16_t *data) {
    std::int64_t stamp = 0;
    std::memcpy(&stamp, data, sizeof stamp);
    latenciesNs.push_back(nowNs() - stamp);
}

void BM_RawQueueToHookerLatency(benchmark::State &state) {
    Rig rig(2, false, true);
    CCDUSB_InstallFrameHooker(0, recordLatency);
    const auto running = framegate::engine().openRunningEngine();
    running->deliveryEnabled = true;
    const auto frames = static_cast<std::size_t>(state.range(0));
    latenciesNs.clear();
    latenciesNs.reserve(frames);
    for (auto _ : state) {
        framegate::DeliverySource source(30ms, [] { framegate::engine().manualDelivery(); });
        framegate::ProcessedDataThread processing(*running, [&] { source.post(); });
        processing.start();
        std::atomic<bool> done{false};
        std::thread grab([&] {
            while (!done) {
                if (framegate::TRAWImageData *raw = running->rawQueue.ElementAvailableGet()) {
                    raw->ImageRow = 1;
                    raw->ImageColumn = 2048;
                    raw->ImageAttachData.CameraID = 1;
                    const std::int64_t stamp = nowNs();
                    std::memcpy(raw->RawImage.words.data(), &stamp, sizeof stamp);
                    running->rawQueue.ElementUsedPut(raw);
                    running->events.signal(framegate::EngineEvent::PelvarProcessedDataQueueEvent);
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        while (latenciesNs.size() < frames) rig.iterate();
        done = true;
        grab.join();
        running->stop();
        processing.join();
    }
    std::sort(latenciesNs.begin(), latenciesNs.end());
    state.counters["median_us"] = double(latenciesNs[latenciesNs.size() / 2]) / 1000;
    state.counters["p99_us"] = double(latenciesNs[latenciesNs.size() * 99 / 100]) / 1000;
    framegate::engine().stopEngine();
}
BENCHMARK(BM_RawQueueToHookerLatency)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU used by the whole process over two seconds of a running engine with the
// host's loop idle: no grab (arg 0), or a continuous grab of a camera in
// trigger mode that never has a frame ready (arg 1: the 1 ms ready poll).
void BM_IdleEngineCpu(benchmark::State &state) {
    Rig rig(1, false, false);
    CCDUSB_StartCameraEngine(0);
    if (state.range(0) == 1) {
        CCDUSB_SetCameraWorkMode(1, 1);
        CCDUSB_StartFrameGrab(0x8888);
    }
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpuFrom = processCpuSeconds();
        const auto from = Clock::now();
        while (Clock::now() - from < 2s) rig.iterate();
        cpu += processCpuSeconds() - cpuFrom;
        wall += std::chrono::duration<double>(Clock::now() - from).count();
    }
    state.counters["cpu_percent"] = 100 * cpu / wall;
}
BENCHMARK(BM_IdleEngineCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
