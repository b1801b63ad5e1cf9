#include "frame_queues.h"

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
  std::memset(slab.get(), 0, words * sizeof(std::uint16_t));
  return slab;
}

PixelArray pixelsOf(std::uint16_t* slab, const FrameQueueSize& size, std::size_t index) {
  const std::size_t words = size.rows * size.columns;
  return {std::span(slab + index * words, words), size.columns};
}

}  // namespace

FrameQueueSize frameQueueSize(int minTimingClass, int maxTimingClass) {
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

}  // namespace framegate
