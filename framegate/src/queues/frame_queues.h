// The two frame queues: raw frames from the grab thread to the processing
// thread, processed frames from the processing thread to the delivery pass.
// Records and pixel arrays are allocated once, at engine start, for the widest
// camera of the working set, and recycled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ccdusb.h"
#include "element_pool.h"
#include "frame_layouts.h"  // TImageAttachData, filled by the frame parser

namespace framegate {

// A record's [row][column] words with the queue's row length; a frame of a
// narrower camera uses the first columns of each row.
struct PixelArray {
  std::span<std::uint16_t> words;  // rows × stride
  std::size_t stride = 0;

  std::span<std::uint16_t> row(std::size_t r) const { return words.subspan(r * stride, stride); }
};

struct TRAWImageData {
  std::int32_t ImageRow = 0;  // this frame's geometry
  std::int32_t ImageColumn = 0;
  TImageAttachData ImageAttachData;
  PixelArray RawImage;
  // The bit mode the frame was read in: packed rows are unpacked by it, even
  // when the camera's mode has changed since.
  int BitMode = 16;
  std::uint64_t Generation = 0;  // the grab generation it was read in (grab_control.h)
};

struct TProcessedData {
  std::int32_t ImageRow = 0;
  std::int32_t ImageColumn = 0;
  TProcessedDataProperty ImageProperty{};
  PixelArray ImageData;
  std::uint64_t Generation = 0;
};

// Fills the processed record from the raw record of a camera of this type:
// geometry and the ten property fields, then the pixels, unpacked for type 5
// (which also sets OverSaturated when 10 or more values are saturated).
void ProcessData(const TRAWImageData& raw, TProcessedData& processed, int cameraType);

// Records and pixel-array geometry of both frame queues for a working set
// whose timing classes run from minTimingClass to maxTimingClass.
struct FrameQueueSize {
  std::size_t elements;  // from the smallest class
  std::size_t rows;      // from the largest class
  std::size_t columns;
};
FrameQueueSize frameQueueSize(int minTimingClass, int maxTimingClass);

class TRawImageQueue : public TElement<TRAWImageData> {
 public:
  explicit TRawImageQueue(const FrameQueueSize& size);
  const std::int32_t ImageRow;  // the pixel arrays' geometry
  const std::int32_t ImageColumn;

 private:
  std::unique_ptr<std::uint16_t[]> pixels_;  // every record's array, zeroed
  std::vector<TRAWImageData> ImageObject;
};

class TProcessedDataQueue : public TElement<TProcessedData> {
 public:
  explicit TProcessedDataQueue(const FrameQueueSize& size);
  const std::int32_t ImageRow;
  const std::int32_t ImageColumn;

 private:
  std::unique_ptr<std::uint16_t[]> pixels_;
  std::vector<TProcessedData> ImageObject;
};

}  // namespace framegate
