// Rectangles held by value in growable lists, and last-in, first-out stacks
// on top of them: one family for integer rectangles, a twin for rectangles
// of four reals. The display keeps its zoom history in a TRealRectStack.
#pragma once

#include "kv_datatypes.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumeris {

// An index, count or capacity outside its range.
class EListError : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

enum class TListNotification { Added, Deleted };

inline bool IsZeroElement(const kv::TRect &R) { return kv::IsZeroRect(R); }
inline bool IsZeroElement(const kv::TRealRect &R) { return R.Left == 0 && R.Top == 0 && R.Right == 0 && R.Bottom == 0; }

template <class T> class TRectListOf {
  public:
    static constexpr std::int32_t MaxListSize = 4194303;

    TRectListOf() = default;
    TRectListOf(const TRectListOf &) = delete;
    TRectListOf &operator=(const TRectListOf &) = delete;
    virtual ~TRectListOf() = default;

    // Index of the new element.
    std::int32_t Add(const T &R) {
        if (Count_ == Capacity()) {
            Grow();
        }
        Items_[static_cast<std::size_t>(Count_)] = R;
        ++Count_;
        if (!IsZeroElement(R)) {
            Notify(R, TListNotification::Added);
        }
        return Count_ - 1;
    }

    void Delete(std::int32_t Index) {
        CheckIndex(Index);
        const T Removed = Items_[static_cast<std::size_t>(Index)];
        --Count_;
        for (std::int32_t i = Index; i < Count_; ++i) {
            Items_[static_cast<std::size_t>(i)] = Items_[static_cast<std::size_t>(i) + 1];
        }
        Notify(Removed, TListNotification::Deleted);
    }

    void Get(std::int32_t Index, T &R) const {
        CheckIndex(Index);
        R = Items_[static_cast<std::size_t>(Index)];
    }

    void SetCapacity(std::int32_t N) {
        if (N < Count_ || N > MaxListSize) {
            Error("List capacity out of bounds (%d)", N);
        }
        Items_.resize(static_cast<std::size_t>(N));
        Items_.shrink_to_fit();
    }

    // Growing adds zero elements; shrinking deletes from the last one down,
    // so each removed element is notified.
    void SetCount(std::int32_t N) {
        if (N < 0 || N > MaxListSize) {
            Error("List count out of bounds (%d)", N);
        }
        if (N > Capacity()) {
            SetCapacity(N);
        }
        if (N > Count_) {
            std::fill(Items_.begin() + Count_, Items_.begin() + N, T{});
            Count_ = N;
        } else {
            for (std::int32_t i = Count_ - 1; i >= N; --i) {
                Delete(i);
            }
        }
    }

    virtual void Clear() {
        SetCount(0);
        SetCapacity(0);
    }

    std::int32_t Count() const { return Count_; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(Items_.size()); }

  protected:
    // 0, 4, 8, 24, 40, 56, 72, 90, ...: a quarter above 64, else 16 from 8
    // on, else 4.
    virtual void Grow() {
        const std::int32_t C = Capacity();
        const std::int32_t Delta = C > 64 ? C / 4 : (C >= 8 ? 16 : 4);
        SetCapacity(C + Delta);
    }
    // A hook for descendants; the zero element is not notified when added.
    virtual void Notify(const T &, TListNotification) {}

    [[noreturn]] static void Error(const char *Format, std::int32_t Data) {
        std::string Text(Format);
        Text.replace(Text.find("%d"), 2, std::to_string(Data));
        throw EListError(Text);
    }

  private:
    void CheckIndex(std::int32_t Index) const {
        if (Index < 0 || Index >= Count_) {
            Error("List index out of bounds (%d)", Index);
        }
    }

    std::vector<T> Items_; // its size is the capacity
    std::int32_t Count_ = 0;
};

// A list with an order of taking out; descendants decide where Push puts.
template <class T> class TOrderedRectListOf {
  public:
    TOrderedRectListOf() = default;
    TOrderedRectListOf(const TOrderedRectListOf &) = delete;
    TOrderedRectListOf &operator=(const TOrderedRectListOf &) = delete;
    virtual ~TOrderedRectListOf() = default;

    std::int32_t Count() const { return List_.Count(); }
    T Push(const T &R) {
        PushItem(R);
        return R;
    }
    void Pop(T &R) { PopItem(R); }

    // The last element; an empty list raises "List index out of bounds (-1)".
    virtual void PeekItem(T &R) const { List_.Get(List_.Count() - 1, R); }
    virtual void PopItem(T &R) {
        PeekItem(R);
        List_.Delete(List_.Count() - 1);
    }

  protected:
    virtual void PushItem(const T &R) = 0;
    TRectListOf<T> &List() { return List_; }

  private:
    TRectListOf<T> List_;
};

template <class T> class TRectStackOf : public TOrderedRectListOf<T> {
  protected:
    void PushItem(const T &R) override { this->List().Add(R); }
};

using TRectList = TRectListOf<kv::TRect>;
using TRealRectList = TRectListOf<kv::TRealRect>;
using TOrderedRectList = TOrderedRectListOf<kv::TRect>;
using TOrderedRealRectList = TOrderedRectListOf<kv::TRealRect>;
using TRectStack = TRectStackOf<kv::TRect>;
using TRealRectStack = TRectStackOf<kv::TRealRect>;

} // namespace lumeris
