// The spectrometer library as a host with a main loop uses it: the time per
// averaged frame delivered to the host's frame hooker, for averages of 1, 10
// and 100 frames of 3648 pixels. The simulated camera sees its light without
// noise and runs on a virtual clock that every ready query moves on by a
// second, so its buffer is always full: what is measured is the engine and
// the library, not exposure time.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "kvlyn.h"
#include "sim_camera.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t ReadyQuery = 0x33;

// Moves the bus clock on before each ready query, so that the camera has
// filled its buffer by the time it answers.
class AlwaysReadyCamera final : public kvsim::DeviceModel {
  public:
    explicit AlwaysReadyCamera(kvsim::CameraSetup Setup) : Camera_(std::move(Setup)) { Camera_.setNoise(false); }
    void onEp1Out(kvsim::DevicePort &Port, std::span<const std::uint8_t> Data) override {
        if (!Data.empty() && Data[0] == ReadyQuery) kvsim::bus().advanceClock(1s);
        Camera_.onEp1Out(Port, Data);
    }
    void onReset(kvsim::DevicePort &Port) override { Camera_.onReset(Port); }

  private:
    kvsim::CameraModel Camera_;
};

std::int64_t Delivered = 0;

void CountFrame(std::int32_t, std::int32_t, const TSpectrometerFrameProperty *, TFrameArrayRecord *const *,
                std::int32_t) {
    ++Delivered;
}

// One 3648-pixel spectrometer ("default") opened through the library, in a
// working folder of its own, delivering on this thread's main context.
class Session {
  public:
    Session() : Folder_(MakeFolder()), Previous_(std::filesystem::current_path()) {
        ::setenv("KVUSB_BACKEND", "sim", 1);
        ::setenv("XDG_RUNTIME_DIR", Folder_.c_str(), 1);
        std::filesystem::current_path(Folder_);
        kvsim::bus().clear();
        kvsim::bus().setVirtualClock(true);
        const kvsim::ScenarioDevice Device = kvsim::scenarioDevices("default")->front();
        kvsim::bus().add(Device.desc, std::make_shared<AlwaysReadyCamera>(Device.camera));
        g_main_context_push_thread_default(Context_);
        Opened_ = KVLYN_InitDevice(0) == 1;
    }
    ~Session() {
        KVLYN_UnInitDevice();
        g_main_context_pop_thread_default(Context_);
        g_main_context_unref(Context_);
        kvsim::bus().clear();
        std::filesystem::current_path(Previous_);
        std::filesystem::remove_all(Folder_);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool Opened() const { return Opened_; }
    // As an idle GUI thread does: blocks until the engine's source is due.
    void Iterate() { g_main_context_iteration(Context_, TRUE); }

  private:
    static std::string MakeFolder() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "bench-quellan-XXXXXX").string();
        return ::mkdtemp(Pattern.data()) ? Pattern : std::string();
    }

    std::string Folder_;
    std::filesystem::path Previous_;
    GMainContext *Context_ = g_main_context_new();
    bool Opened_ = false;
};

// Continuous grab at 1 ms exposure; one iteration is one averaged frame in
// the host's hooker.
void BM_AveragedFrame3648(benchmark::State &State) {
    const auto Average = static_cast<std::int32_t>(State.range(0));
    Session Host;
    if (!Host.Opened() || KVLYN_InstallDeviceFrameHooker(1, CountFrame) != 1 ||
        KVLYN_SetDeviceExposureTime(1, 1000) != 1000 || KVLYN_SetDeviceAverageFrameNum(1, Average) != 1 ||
        KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB) != 1) {
        State.SkipWithError("the simulated spectrometer did not start");
        return;
    }
    // One delivery pass may bring several frames: they count for the
    // iterations that follow.
    std::int64_t Target = Delivered;
    for (auto _ : State) {
        ++Target;
        while (Delivered < Target) Host.Iterate();
    }
    KVLYN_StopFrameGrab();
    State.counters["sensor_frames_per_s"] =
        benchmark::Counter(static_cast<double>(State.iterations()) * Average, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AveragedFrame3648)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
