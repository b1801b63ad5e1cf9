/*
 * Checks a list of rectangles and the stack built on it: how capacity grows, what is notified, and
 * which index errors are raised. A push adds at the end of the list and a pop takes from there, so
 * the stack inherits the list's growth and its range errors. Results come back through a reference
 * parameter, which is why several tests also look at what that variable holds after a failure. The
 * texts of the errors are compared literally.
 */
#include "rect_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace lumeris {
namespace {

// Records every notification, as a descendant would.
class RecordingList : public TRealRectList {
  public:
    std::vector<std::pair<kv::TRealRect, TListNotification>> Seen;

  protected:
    void Notify(const kv::TRealRect &R, TListNotification Action) override { Seen.emplace_back(R, Action); }
};

// Makes the stack's inner list public, so that its capacity can be read.
class CapacityStack : public TRealRectStack {
  public:
    using TRealRectStack::List;
};

TEST(RectStack, PushingNineGrowsTheCapacityZeroFourEightTwentyFour) {
    CapacityStack S;
    std::vector<std::int32_t> Capacities{S.List().Capacity()};
    for (int i = 1; i <= 9; ++i) {
        S.Push(kv::MakeRealRect(i, 0, 0, 0));
        // Just changes are recorded: nine pushes leave four entries, with growth at the first,
        // fifth and ninth.
        if (Capacities.back() != S.List().Capacity()) Capacities.push_back(S.List().Capacity());
    }
    EXPECT_EQ(Capacities, (std::vector<std::int32_t>{0, 4, 8, 24}));
}

// Small lists grow by 4, those from 8 by 16, and the last step by a quarter: 72 + 72 / 4 = 90.
// Counting to 80 is enough to pass 72 and reach that last rule.
TEST(RectList, GrowsByFourThenSixteenThenAQuarter) {
    TRealRectList L;
    std::vector<std::int32_t> Capacities{L.Capacity()};
    while (L.Count() < 80) {
        L.Add(kv::MakeRealRect(1, 1, 1, 1));
        if (Capacities.back() != L.Capacity()) Capacities.push_back(L.Capacity());
    }
    EXPECT_EQ(Capacities, (std::vector<std::int32_t>{0, 4, 8, 24, 40, 56, 72, 90}));
    // Clearing gives the memory back as well; the capacity does not stay at 90.
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.Capacity(), 0);
}

TEST(RectStack, PeekingAnEmptyStackIsAnIndexErrorTheCallerCanHandle) {
    TRealRectStack S;
    kv::TRealRect R = kv::MakeRealRect(7, 7, 7, 7);
    EXPECT_THROW(S.PeekItem(R), EListError);
    EXPECT_FALSE(kv::RealRectsDiffer(R, kv::MakeRealRect(7, 7, 7, 7))); // untouched
    S.Push(kv::MakeRealRect(1, 2, 3, 4));
    S.PeekItem(R);
    EXPECT_EQ(S.Count(), 1); // peeking leaves it
    EXPECT_FALSE(kv::RealRectsDiffer(R, kv::MakeRealRect(1, 2, 3, 4)));
}

TEST(RectStack, PopsInReverseOrderAndAnEmptyPopIsAnIndexError) {
    TRealRectStack S;
    const kv::TRealRect A = kv::MakeRealRect(1, 2, 3, 4), B = kv::MakeRealRect(5, 6, 7, 8);
    EXPECT_FALSE(kv::RealRectsDiffer(S.Push(A), A));
    S.Push(B);
    kv::TRealRect R;
    S.Pop(R);
    EXPECT_FALSE(kv::RealRectsDiffer(R, B));
    S.Pop(R);
    EXPECT_FALSE(kv::RealRectsDiffer(R, A));
    // Caught by hand to compare the text. The top is at index Count - 1, which is -1 on an empty
    // stack, and that number appears in the message.
    try {
        S.Pop(R);
        FAIL() << "popping an empty stack must raise";
    } catch (const EListError &E) {
        EXPECT_STREQ(E.what(), "List index out of bounds (-1)");
    }
    EXPECT_EQ(S.Count(), 0);
}

// Values for which == would mislead: -0.0 equals 0.0, and a NaN does not equal itself. Comparing
// the bytes shows a lost sign or a changed NaN.
TEST(RectStack, KeepsTheFourRealsBitForBit) {
    TRealRectStack S;
    const kv::TRealRect In{-0.0, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::quiet_NaN(),
                           1.0 / 3.0};
    S.Push(In);
    kv::TRealRect Out;
    S.Pop(Out);
    EXPECT_EQ(std::memcmp(&In, &Out, sizeof In), 0);
}

TEST(RectList, TheZeroRectangleIsStoredButNotNotifiedWhenAdded) {
    RecordingList L;
    L.Add(kv::TRealRect{});
    L.Add(kv::MakeRealRect(1, 0, 0, 0));
    EXPECT_EQ(L.Count(), 2);
    ASSERT_EQ(L.Seen.size(), 1u);
    EXPECT_EQ(L.Seen[0].first.Left, 1);
    EXPECT_EQ(L.Seen[0].second, TListNotification::Added);
}

// Growing is silent, but shrinking reports each removed element, even a zero one. Add differs: it
// stays silent for a zero rectangle.
TEST(RectList, SetCountFillsWithZerosAndShrinksThroughDelete) {
    RecordingList L;
    L.SetCount(3);
    EXPECT_EQ(L.Count(), 3);
    kv::TRealRect R = kv::MakeRealRect(9, 9, 9, 9);
    L.Get(2, R);
    EXPECT_TRUE(IsZeroElement(R));
    EXPECT_TRUE(L.Seen.empty());
    L.SetCount(1);
    EXPECT_EQ(L.Count(), 1);
    ASSERT_EQ(L.Seen.size(), 2u);
    EXPECT_EQ(L.Seen[0].second, TListNotification::Deleted);
    EXPECT_EQ(L.Seen[1].second, TListNotification::Deleted);
}

TEST(RectList, RangeErrorsNameTheOffendingNumberAndChangeNothing) {
    TRectList L;
    L.Add(kv::TRect{1, 2, 3, 4});
    struct Case {
        std::function<void()> Call;
        const char *Message;
    };
    kv::TRect R;
    // The list holds one element, so index 1 is already outside and a capacity of 0 would be below
    // the count. The largest capacity allowed is 4194303.
    const Case Cases[] = {
        {[&] { L.Get(1, R); }, "List index out of bounds (1)"},
        {[&] { L.Delete(-2); }, "List index out of bounds (-2)"},
        {[&] { L.SetCapacity(0); }, "List capacity out of bounds (0)"},
        {[&] { L.SetCapacity(TRectList::MaxListSize + 1); }, "List capacity out of bounds (4194304)"},
        {[&] { L.SetCount(-1); }, "List count out of bounds (-1)"},
    };
    for (const Case &C : Cases) {
        try {
            C.Call();
            ADD_FAILURE() << C.Message;
        } catch (const EListError &E) {
            EXPECT_STREQ(E.what(), C.Message);
        }
        EXPECT_EQ(L.Count(), 1);
    }
}

} // namespace
} // namespace lumeris
