/*
 * Builds the two frame queues and converts raw records into processed ones. Each queue cuts one
 * zeroed slab into equal pixel arrays, ties one to each record and puts the records on its
 * available list. ProcessData then fills a processed record from a raw one, and neither record
 * changes lists there.
 */
#include "frame_queues.h"

#include <algorithm>
#include <cstring>

#include "camera_types.h"

namespace framegate {
namespace {

// Zeroed pixels for every record, one slab, so that no stale heap bytes can
// ever reach a hooker.
std::unique_ptr<std::uint16_t[]> pixelSlab(const FrameQueueSize& size) {
  const std::size_t words = size.elements * size.rows * size.columns;
  // One block fill, not a store per word: an engine start stays cheap in
  // unoptimised and instrumented builds too.
  auto slab = std::make_unique_for_overwrite<std::uint16_t[]>(words);
  // The allocation above leaves the words uninitialised, so this fill is what makes them zero.
  std::memset(slab.get(), 0, words * sizeof(std::uint16_t));
  return slab;
}

PixelArray pixelsOf(std::uint16_t* slab, const FrameQueueSize& size, std::size_t index) {
  const std::size_t words = size.rows * size.columns;
  // With 2 rows of 100 columns, record 3 gets words 600 to 799.
  return {std::span(slab + index * words, words), size.columns};
}

TProcessedDataProperty propertyOf(const TImageAttachData& a) {
  // The values are matched by position, so their order must follow the fields of
  // TProcessedDataProperty.
  return {a.CameraID,
          a.ExposureTime,
          a.TimeStamp,
          a.TriggerOccurred,
          a.TriggerEventCount,
          a.OverSaturated,
          a.LightShieldAverageValue,
          a.RedGain,
          a.GreenGain,
          a.BlueGain};
}

}  // namespace

FrameQueueSize frameQueueSize(int minTimingClass, int maxTimingClass) {
  // A class outside the table throws std::out_of_range.
  const TimingClass& smallest = kTimingClasses.at(static_cast<std::size_t>(minTimingClass));
  const TimingClass& largest = kTimingClasses.at(static_cast<std::size_t>(maxTimingClass));
  return {static_cast<std::size_t>(smallest.queueElements), static_cast<std::size_t>(largest.rows),
          static_cast<std::size_t>(largest.pixelsPerRow)};
}

TRawImageQueue::TRawImageQueue(const FrameQueueSize& size)
    : TElement(size.elements),
      ImageRow(static_cast<std::int32_t>(size.rows)),
      ImageColumn(static_cast<std::int32_t>(size.columns)),
      pixels_(pixelSlab(size)),
      ImageObject(size.elements) {
  // The lists hold pointers into ImageObject, so the vector must never be resized after this loop.
  for (std::size_t i = 0; i < ImageObject.size(); ++i) {
    ImageObject[i].RawImage = pixelsOf(pixels_.get(), size, i);
    ElementAvailablePut(&ImageObject[i]);
  }
}

TProcessedDataQueue::TProcessedDataQueue(const FrameQueueSize& size)
    : TElement(size.elements),
      ImageRow(static_cast<std::int32_t>(size.rows)),
      ImageColumn(static_cast<std::int32_t>(size.columns)),
      pixels_(pixelSlab(size)),
      ImageObject(size.elements) {
  for (std::size_t i = 0; i < ImageObject.size(); ++i) {
    ImageObject[i].ImageProperty.CameraID = 0;
    ImageObject[i].ImageData = pixelsOf(pixels_.get(), size, i);
    ElementAvailablePut(&ImageObject[i]);
  }
}

void ProcessData(const TRAWImageData& raw, TProcessedData& processed, int cameraType) {
  processed.ImageRow = raw.ImageRow;
  processed.ImageColumn = raw.ImageColumn;
  processed.ImageProperty = propertyOf(raw.ImageAttachData);
  processed.Generation = raw.Generation;
  if (cameraType == 5) {
    // Type 5 has its pixels in row 0 alone. The raw record's own bit mode tells how they are
    // packed, and a row too short for ImageColumn values ends in std::length_error.
    const int saturated =
        unpackPackedRow(raw.RawImage.row(0), raw.BitMode, raw.ImageColumn, processed.ImageData.row(0));
    // The flag is only ever raised here: with 9 saturated values it keeps what the raw record
    // said.
    if (saturated >= 10) processed.ImageProperty.OverSaturated = 1;
    return;
  }
  // Rows are cut to the shorter stride. Words past the copied columns keep an earlier frame's
  // pixels, so readers must go by the record's geometry.
  const auto columns = std::min(
      {static_cast<std::size_t>(std::max(raw.ImageColumn, 0)), raw.RawImage.stride, processed.ImageData.stride});
  for (std::int32_t r = 0; r < raw.ImageRow; ++r) {
    const auto row = static_cast<std::size_t>(r);
    std::copy_n(raw.RawImage.row(row).begin(), columns, processed.ImageData.row(row).begin());
  }
}

}  // namespace framegate
