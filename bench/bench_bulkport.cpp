// The USB transport over the simulated bus: EP2 frame throughput as the
// engine's grab thread reads it, and the cost of switching the open device.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "bulkport.h"
#include "kvsim.h"

namespace {

// 2048 16-bit pixels and a 64-byte trailer.
constexpr std::size_t kFrameBytes = 2048 * 2 + 64;
constexpr std::int32_t kVendor = 0x04B4;
constexpr std::int32_t kProduct = 0x0328;

// Answers a frame request with that many frames, as one transfer.
class FrameSource final : public kvsim::DeviceModel {
  public:
    void onEp1Out(kvsim::DevicePort &port, std::span<const std::uint8_t> data) override {
        std::size_t frames = 0;
        if (data.size() == 3 && data[0] == 0x34) frames = data[2];
        if (data.size() == 4 && data[0] == 0x34) frames = (data[2] << 8) | data[3];
        if (frames == 0) return;
        if (batch_.size() < frames * kFrameBytes) batch_.assign(frames * kFrameBytes, 0x5A);
        port.queueIn(0x82, std::span(batch_).first(frames * kFrameBytes));
    }

  private:
    std::vector<std::uint8_t> batch_; // model calls are serialised by the bus
};

// A started transport with `cameras` cameras, the first one open.
class Rig {
  public:
    explicit Rig(int cameras) {
        ::setenv("KVUSB_BACKEND", "sim", 1);
        kvsim::bus().clear();
        for (int i = 0; i < cameras; ++i) kvsim::bus().add({}, std::make_shared<FrameSource>());
        ok_ = KVUSBInit(0) == 1 && KVOurDevices(kVendor, kProduct) == cameras;
        for (int n = cameras; ok_ && n >= 1; --n)
            ok_ = KVOpenDevice(kVendor, kProduct, n) == 1 && KVSetEPParameters(0x82, 500, 0x200000) == 1;
    }
    ~Rig() {
        KVUSBUnInit();
        kvsim::bus().clear();
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

// One batch as the grab thread reads it: the request rides on the first read,
// later reads fetch the rest of the batch.
bool readBatch(std::vector<std::uint8_t> &buffer, std::int32_t frames) {
    const auto bytes = static_cast<std::int32_t>(buffer.size());
    std::int32_t got = 0;
    std::int32_t request = frames;
    while (got < bytes) {
        std::int32_t received = 0;
        auto read = frames > 255 ? KVBulkInEP2_GetRawData3 : KVBulkInEP2_GetRawData2;
        read(buffer.data() + got, bytes - got, &received, request);
        if (received < 0) return false;
        got += received;
        request = 0;
    }
    return true;
}

void Ep2Batch(benchmark::State &state) {
    const Rig rig(1);
    if (!rig.ok()) return state.SkipWithError("transport did not start");
    const auto frames = static_cast<std::int32_t>(state.range(0));
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(frames) * kFrameBytes);
    for (auto _ : state) {
        if (!readBatch(buffer, frames)) return state.SkipWithError("EP2 read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * frames), benchmark::Counter::kIsRate);
}
BENCHMARK(Ep2Batch)->Arg(1)->Arg(64)->Arg(4192)->UseRealTime();

// Switching between two devices that have been opened before, as the grab
// thread does on every device change.
void SwitchDevice(benchmark::State &state) {
    const Rig rig(2);
    if (!rig.ok()) return state.SkipWithError("transport did not start");
    for (auto _ : state) {
        benchmark::DoNotOptimize(KVOpenDevice(kVendor, kProduct, 1));
        benchmark::DoNotOptimize(KVOpenDevice(kVendor, kProduct, 2));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(SwitchDevice);

} // namespace
