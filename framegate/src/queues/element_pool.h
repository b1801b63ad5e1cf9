// The pool under every engine queue: fixed records that travel
// available -> used -> available between a producer and a consumer thread.
// Nothing is allocated after construction.
#pragma once

#include <cassert>
#include <cstddef>
#include <mutex>
#include <vector>

namespace framegate {

// First-in first-out list of at most `capacity` items, allocated once.
template <class T>
class FixedRing {
 public:
  explicit FixedRing(std::size_t capacity) : slots_(capacity) {}

  std::size_t size() const { return count_; }

  void push(T item) {
    // Every pool holds exactly as many records as its lists have room for, so
    // only a record put back twice could overflow a list.
    assert(count_ < slots_.size());
    slots_[(head_ + count_) % slots_.size()] = item;
    ++count_;
  }

  // The caller checks size() first.
  T pop() {
    T item = slots_[head_];
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return item;
  }

 private:
  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// Two lists of record pointers, "available" (free) and "used" (filled, waiting
// for the consumer). Every operation takes InterLock for itself, so a caller
// never holds the lock across anything else; a record's contents belong to the
// thread that took it off a list until it puts it back.
template <class Record>
class TElement {
 public:
  explicit TElement(std::size_t elementSize) : UsedList(elementSize), AvailableList(elementSize) {}
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;

  // The first record of the list, or nil when it is empty.
  Record* ElementAvailableGet() { return take(AvailableList); }
  Record* ElementUsedGet() { return take(UsedList); }

  void ElementAvailablePut(Record* element) { put(AvailableList, element); }
  void ElementUsedPut(Record* element) { put(UsedList, element); }

  // Takes n available records, lets fill(i, record) write each and appends them
  // to the used list in order, all under one lock, so that a consumer sees the
  // whole batch or none of it. False, changing nothing, when fewer than n are available.
  template <class Fill>
  bool ElementsUsedPut(std::size_t n, Fill fill) {
    std::lock_guard guard(InterLock);
    if (AvailableList.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      Record* element = AvailableList.pop();
      fill(i, *element);
      UsedList.push(element);
    }
    return true;
  }

  std::size_t GetElementUsedCount() const {
    std::lock_guard guard(InterLock);
    return UsedList.size();
  }
  std::size_t GetElementAvailableCount() const {
    std::lock_guard guard(InterLock);
    return AvailableList.size();
  }

 protected:
  ~TElement() = default;

 private:
  Record* take(FixedRing<Record*>& list) {
    std::lock_guard guard(InterLock);
    return list.size() == 0 ? nullptr : list.pop();
  }
  void put(FixedRing<Record*>& list, Record* element) {
    std::lock_guard guard(InterLock);
    list.push(element);
  }

  mutable std::mutex InterLock;  // guards UsedList and AvailableList
  FixedRing<Record*> UsedList;
  FixedRing<Record*> AvailableList;
};

}  // namespace framegate
