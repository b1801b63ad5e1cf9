// The pools under the engine's queues: order, empty lists, batches, and the
// sizes the working set gives the frame queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "command_queue.h"
#include "frame_queues.h"

namespace {

using framegate::FrameQueueSize;
using framegate::QueuedCommand;
using framegate::TCommandQueue;
using framegate::TElement;

// The id tells the records apart, so the tests can follow each one through the lists.
struct Item {
  int id = 0;
};

// A pool of four items, as the engine's queues are pools of their records.
class FourItems : public TElement<Item> {
 public:
  // The base gets only the number of records. This constructor puts each one on the available
  // list, in id order, which the first-in-first-out test relies on.
  FourItems() : TElement(4) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i].id = static_cast<int>(i);
      ElementAvailablePut(&items[i]);
    }
  }
  // The records live here, and the pool's calls hand out pointers into this array, so none may be
  // used after the pool is gone.
  std::array<Item, 4> items;
};

TEST(ElementPool, RecordsTravelFirstInFirstOut) {
  FourItems pool;
  // Nothing is put back while draining, so the loop ends at the null pointer that an empty list
  // gives.
  std::vector<Item*> taken;
  while (Item* item = pool.ElementAvailableGet()) taken.push_back(item);
  ASSERT_EQ(taken.size(), 4u);
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i]->id, static_cast<int>(i));
  // The order 2, 0, 3, 1 differs from both the id order and its own reverse, so neither sorting
  // nor last-in-first-out could pass.
  for (Item* item : {taken[2], taken[0], taken[3], taken[1]}) pool.ElementUsedPut(item);
  EXPECT_EQ(pool.GetElementUsedCount(), 4u);
  EXPECT_EQ(pool.GetElementAvailableCount(), 0u);
  for (int expected : {2, 0, 3, 1}) {
    Item* item = pool.ElementUsedGet();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, expected);
    // One record in hand, the rest on the lists.
    EXPECT_EQ(pool.GetElementUsedCount() + pool.GetElementAvailableCount(), 3u);
    // Returning the record before the next round keeps the sum at 3: first 3 used + 0 available,
    // then 2 + 1, and so on.
    pool.ElementAvailablePut(item);
  }
  EXPECT_EQ(pool.GetElementAvailableCount(), 4u);
}

TEST(ElementPool, AnEmptyListGivesNilAndChangesNothing) {
  FourItems pool;
  EXPECT_EQ(pool.ElementUsedGet(), nullptr);
  EXPECT_EQ(pool.GetElementUsedCount(), 0u);
  EXPECT_EQ(pool.GetElementAvailableCount(), 4u);
  std::array<Item*, 4> all{};
  // The test now holds all four records. A record in hand is on neither list, so both counts below
  // are 0.
  for (Item*& item : all) item = pool.ElementAvailableGet();
  EXPECT_EQ(pool.ElementAvailableGet(), nullptr);
  EXPECT_EQ(pool.GetElementAvailableCount(), 0u);
  EXPECT_EQ(pool.GetElementUsedCount(), 0u);
}

TEST(ElementPool, ABatchGoesInWholeOrNotAtAll) {
  FourItems pool;
  // The callback gets the position within the batch and the record to fill, so the ids become 10,
  // 11 and 12.
  ASSERT_TRUE(pool.ElementsUsedPut(3, [](std::size_t i, Item& item) { item.id = 10 + static_cast<int>(i); }));
  EXPECT_EQ(pool.GetElementUsedCount(), 3u);
  bool filled = false;
  // One record is left for a batch of two. The refusal comes before any callback, and the counts
  // stay at 3 and 1.
  EXPECT_FALSE(pool.ElementsUsedPut(2, [&](std::size_t, Item&) { filled = true; }));
  EXPECT_FALSE(filled);
  EXPECT_EQ(pool.GetElementUsedCount(), 3u);
  EXPECT_EQ(pool.GetElementAvailableCount(), 1u);
  for (int expected : {10, 11, 12}) EXPECT_EQ(pool.ElementUsedGet()->id, expected);
}

TEST(CommandQueue, HoldsSixteenCommandsAndNoMore) {
  TCommandQueue queue;
  EXPECT_EQ(queue.GetElementAvailableCount(), 16u);
  std::set<QueuedCommand*> distinct;
  for (int i = 0; i < 16; ++i) {
    QueuedCommand* command = queue.ElementAvailableGet();
    ASSERT_NE(command, nullptr);
    // Collecting addresses proves that sixteen separate records exist. Each goes to the used list,
    // so none can be handed out twice.
    distinct.insert(command);
    queue.ElementUsedPut(command);
  }
  EXPECT_EQ(distinct.size(), 16u);
  EXPECT_EQ(queue.ElementAvailableGet(), nullptr);
  EXPECT_FALSE(queue.ElementsUsedPut(1, [](std::size_t, QueuedCommand&) {}));
}

TEST(CommandQueue, TheRecordIsTheWireForm) {
  // The three arguments end the wire form in call order: 200 is 0xC8, 0 is 0x00 and 255 is 0xFF.
  const auto command = framegate::toUsbCommand(framegate::ep1::gains(200, 0, 255));
  const auto wire = framegate::wireBytes(command);
  EXPECT_EQ(std::vector<std::uint8_t>(wire.begin(), wire.end()),
            (std::vector<std::uint8_t>{0x39, 0x03, 0xC8, 0x00, 0xFF}));
}

TEST(FrameQueues, SizesFollowTheWorkingSetsTimingClasses) {
  // Records from the smallest class, row length from the largest.
  const struct {
    // For example, classes 0 to 4 give 4192 records, as class 0 does alone, with rows of 8100, as
    // class 4 has alone.
    int minClass, maxClass;
    FrameQueueSize size;
  } cases[] = {
      {3, 3, {64, 1, 3648}},   {0, 0, {4192, 1, 1024}}, {0, 4, {4192, 1, 8100}},
      {2, 3, {1024, 1, 3648}}, {1, 1, {2048, 1, 1024}}, {4, 4, {64, 1, 8100}},
  };
  for (const auto& c : cases) {
    const FrameQueueSize size = framegate::frameQueueSize(c.minClass, c.maxClass);
    EXPECT_EQ(size.elements, c.size.elements) << c.minClass << ".." << c.maxClass;
    EXPECT_EQ(size.rows, c.size.rows) << c.minClass << ".." << c.maxClass;
    EXPECT_EQ(size.columns, c.size.columns) << c.minClass << ".." << c.maxClass;
  }
}

TEST(FrameQueues, EveryRecordHasItsOwnZeroedRowsOfTheQueuesWidth) {
  // Class 3 sets the 64 records and class 4 the row length of 8100.
  const FrameQueueSize size = framegate::frameQueueSize(3, 4);
  framegate::TRawImageQueue raw(size);
  framegate::TProcessedDataQueue processed(size);
  EXPECT_EQ(raw.ImageColumn, 8100);
  EXPECT_EQ(processed.ImageRow, 1);
  EXPECT_EQ(raw.GetElementAvailableCount(), 64u);
  EXPECT_EQ(processed.GetElementAvailableCount(), 64u);

  std::set<const std::uint16_t*> starts;
  // Records are not put back, so the loop meets each one once and then ends.
  while (framegate::TRAWImageData* record = raw.ElementAvailableGet()) {
    ASSERT_EQ(record->RawImage.words.size(), 8100u);
    EXPECT_TRUE(std::all_of(record->RawImage.words.begin(), record->RawImage.words.end(),
                            [](std::uint16_t w) { return w == 0; }));
    starts.insert(record->RawImage.row(0).data());
    // A narrower camera's frame keeps its own geometry in the record.
    record->ImageColumn = 1024;
    // Dirtying this row also tests the later records: one that shared these words would fail its
    // zero check above.
    std::fill_n(record->RawImage.row(0).begin(), 1024, 0xFFFF);
  }
  EXPECT_EQ(starts.size(), 64u);
  while (framegate::TProcessedData* record = processed.ElementAvailableGet()) {
    EXPECT_EQ(record->ImageProperty.CameraID, 0);
    EXPECT_EQ(record->ImageData.row(0).size(), 8100u);
  }
}

}  // namespace
