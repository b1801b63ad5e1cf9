// Frames as a camera sends them on EP2, from arbitrary bytes: the input's
// last bytes pick the camera type (one past the known ones too), the bit
// mode, the parse options, the widest camera of the working set and the
// number of frames in the batch; the rest, repeated to the batch's length,
// is the data. Each frame is checked for its step, cut into a raw record of
// the queue's row length and converted into a processed frame, as the grab
// and processing threads do.
#include "fuzz_support.h"

#include "camera_types.h"
#include "frame_layouts.h"
#include "frame_queues.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using kv::fuzz::Require;
using namespace framegate;

constexpr int MaxFramesInBatch = 3;

// A record's pixels in a heap block of exactly the queue's row, so that
// the address sanitizer sees any word written past it.
struct Row {
    explicit Row(std::size_t Columns) : Words(Columns, 0xA5A5) {}
    PixelArray Pixels() { return {Words, Words.size()}; }
    std::vector<std::uint16_t> Words;
};

void CheckFrame(const FrameLayout &Layout, std::span<const std::uint8_t> Frame, int CameraType,
                int BitMode, const ParseOptions &Options, const TimingClass &Geometry,
                std::size_t Columns) {
    if (isOutOfStep(Layout, Frame)) return; // the grab thread drops the batch there
    Row rawRow(Columns);
    TRAWImageData raw;
    raw.RawImage = rawRow.Pixels();
    parseFrame(Layout, Frame, Options, raw.RawImage.row(0), raw.ImageAttachData);
    const auto rowWords = static_cast<std::size_t>(Layout.rowWords());
    Require(std::all_of(rawRow.Words.begin() + static_cast<std::ptrdiff_t>(rowWords),
                        rawRow.Words.end(), [](std::uint16_t w) { return w == 0; }),
            "a raw row is zero past the frame's words");
    const TImageAttachData &a = raw.ImageAttachData;
    Require(a.OverSaturated == 0 || a.OverSaturated == 1, "the saturation flag is a flag");
    Require(a.LightShieldAverageValue >= 0 && a.LightShieldAverageValue <= 0xFFFF,
            "the optical-black average is a pixel value");

    raw.ImageRow = Geometry.rows;
    raw.ImageColumn = Geometry.pixelsPerRow;
    raw.BitMode = BitMode;
    Row processedRow(Columns);
    TProcessedData processed;
    processed.ImageData = processedRow.Pixels();
    ProcessData(raw, processed, CameraType);
    Require(processed.ImageProperty.OverSaturated == 0 ||
                processed.ImageProperty.OverSaturated == 1,
            "the processed saturation flag is a flag");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const int cameraType = input.ConsumeIntegralInRange(0, kCameraTypeCount);
    const int bitMode = input.PickValueInArray({8, 16, 12});
    const ParseOptions options{input.ConsumeBool(), input.ConsumeBool()};
    const int widestClass =
        input.ConsumeIntegralInRange(0, static_cast<int>(kTimingClasses.size()) - 1);
    const int frames = input.ConsumeIntegralInRange(1, MaxFramesInBatch);
    std::vector<std::uint8_t> batch = input.ConsumeRemainingBytes<std::uint8_t>();

    const FrameLayout *layout = frameLayout(cameraType, bitMode);
    const int frameBytes = frameSizeInBytes(cameraType, bitMode);
    if (cameraType >= kCameraTypeCount) {
        Require(layout == nullptr && frameBytes == 0, "an unknown camera type has no frames");
        return 0;
    }
    if (layout == nullptr) return 0; // read and not parsed
    Require(frameBytes == layout->frameBytes, "frames are read in the size they are cut in");

    // The queue rows are as wide as the working set's widest camera, which
    // is at least this one.
    const int ownClass = kTimingClassOfType[static_cast<std::size_t>(cameraType)];
    const TimingClass &geometry = kTimingClasses[static_cast<std::size_t>(ownClass)];
    const auto columns = static_cast<std::size_t>(
        kTimingClasses[static_cast<std::size_t>(std::max(ownClass, widestClass))].pixelsPerRow);
    Require(static_cast<std::size_t>(layout->rowWords()) <= columns,
            "a frame's row fits the queue");

    const std::size_t given = batch.size();
    batch.resize(static_cast<std::size_t>(frames * frameBytes), 0);
    for (std::size_t i = given; given > 0 && i < batch.size(); ++i) batch[i] = batch[i - given];
    for (int k = 0; k < frames; ++k)
        CheckFrame(
            *layout,
            std::span<const std::uint8_t>(batch).subspan(static_cast<std::size_t>(k * frameBytes),
                                                         static_cast<std::size_t>(frameBytes)),
            cameraType, bitMode, options, geometry, columns);
    return 0;
}
