// Frames generated per second by the simulated camera: light model, noise and
// EP2 encoding of whole batches, as a frame request asks for them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "sim_camera.h"

namespace {

// A port whose clock the benchmark moves; it keeps only the size of the batches.
class BenchPort final : public kvsim::DevicePort {
  public:
    std::size_t bytes = 0;
    kvsim::Clock::time_point time{};

    void queueIn(std::uint8_t endpoint, std::span<const std::uint8_t> data, kvsim::Clock::time_point) override {
        if (endpoint == 0x82) bytes += data.size();
    }
    void clearIn(std::uint8_t) override {}
    kvsim::Clock::time_point now() const override { return time; }
};

// Batches of `frames` frames of a camera type at its shortest frame period.
void generate(benchmark::State &state, int type, bool noise) {
    kvsim::CameraSetup setup;
    setup.cameraType = type;
    kvsim::CameraModel camera(setup);
    camera.setNoise(noise);
    BenchPort port;
    const auto frames = static_cast<unsigned>(state.range(0));
    const bool wide = type == 5;
    const std::vector<std::uint8_t> query{0x33, 0x01, 0x00};
    const std::vector<std::uint8_t> request =
        wide ? std::vector<std::uint8_t>{0x34, 0x02, std::uint8_t(frames >> 8), std::uint8_t(frames)}
             : std::vector<std::uint8_t>{0x34, 0x01, std::uint8_t(frames)};
    const std::vector<std::uint8_t> shortestExposure{0x31, 0x02, 0x00, 0x01};
    camera.onEp1Out(port, shortestExposure);
    for (auto _ : state) {
        port.time += std::chrono::seconds(10); // long enough to fill the buffer
        camera.onEp1Out(port, query);
        camera.onEp1Out(port, request);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
    state.SetBytesProcessed(static_cast<std::int64_t>(port.bytes));
}

// 2048 pixels in 16-bit words (type 2).
void BM_Frames2048(benchmark::State &state) { generate(state, 2, true); }
void BM_Frames2048NoiseFree(benchmark::State &state) { generate(state, 2, false); }
// 3648 pixels (type 1), 1024 pixels of 12 bits (type 5), 1024 pixels of four samples (type 6).
void BM_Frames3648(benchmark::State &state) { generate(state, 1, true); }
void BM_Frames1024Packed(benchmark::State &state) { generate(state, 5, true); }
void BM_Frames1024FourSamples(benchmark::State &state) { generate(state, 6, true); }

BENCHMARK(BM_Frames2048)->Arg(1)->Arg(218);
BENCHMARK(BM_Frames2048NoiseFree)->Arg(218);
BENCHMARK(BM_Frames3648)->Arg(218);
BENCHMARK(BM_Frames1024Packed)->Arg(4096);
BENCHMARK(BM_Frames1024FourSamples)->Arg(218);

} // namespace
