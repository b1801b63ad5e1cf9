// Record layouts are pinned by the static_asserts in kv_records.h, which
// this file and records_c.c compile as C++ and as C.
#include "kv_datatypes.h"
#include "kv_lparray.h"
#include "kv_records.h"
#include "kv_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
// C linkage keeps these names unmangled, so the calls below link with functions compiled as C. The
// linker does not compare parameter types, so a signature changed on one side must be changed by
// hand on the other.
int32_t kv_c_fill_aic(TAICCalibPara *rec, int32_t count);
TSpectrometerFrameHooker kv_c_frame_hooker(void);
int32_t kv_c_last_frame_sum(void);
}

namespace kv {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// --- length-prefixed arrays -------------------------------------------------

TEST(LpArray, BlockHasHeaderCountAndZeroedAlignedElements) {
    double *p = kv_lparray_alloc_reals(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kv_lparray_count(p), 5);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    // The pointer addresses the first element, and the 8 bytes before it hold two 32-bit words, a
    // zero and then the count.
    std::int32_t header[2];
    std::memcpy(header, reinterpret_cast<const unsigned char *>(p) - 8, sizeof header);
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[1], 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], 0.0);
    kv_lparray_free(p);

    std::int32_t *q = kv_lparray_alloc_ints(3);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(kv_lparray_count(q), 3);
    q[2] = -7; // the last element is writable (ASan checks the block size)
    kv_lparray_free(q);
}

// A count of zero or below gives no block at all, so null is the empty array, and the count and
// free functions must take it as ordinary input.
TEST(LpArray, EmptyArrayIsNull) {
    EXPECT_EQ(kv_lparray_alloc_reals(0), nullptr);
    EXPECT_EQ(kv_lparray_alloc_reals(-4), nullptr);
    EXPECT_EQ(kv_lparray_alloc_ints(0), nullptr);
    EXPECT_EQ(kv_lparray_count(nullptr), 0);
    kv_lparray_free(nullptr);
}

TEST(LpArray, OwnerCopiesAndMoves) {
    const std::vector<double> values{1.5, -2, 3.25};
    LpArray<double> a = LpArray<double>::copy_of(values);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(kv_lparray_count(a.data()), 3);
    EXPECT_EQ(std::vector<double>(a.span().begin(), a.span().end()), values);

    LpArray<double> b = std::move(a);
    // The move must leave the source null, or both owners would hold the same block.
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.span()[2], 3.25);

    LpArray<std::int32_t> ints(4);
    EXPECT_EQ(ints.size(), 4u);
    EXPECT_EQ(ints.span()[3], 0);
    EXPECT_EQ(LpArray<double>(0).data(), nullptr);
}

TEST(LpArray, SpanReadsTheStoredCount) {
    LpArray<double> a(7);
    // The span gets a bare pointer and no length, so 7 can only come from the count word in front
    // of the elements.
    EXPECT_EQ(LpSpan(a.data()).size(), 7u);
    EXPECT_EQ(LpSpan(static_cast<const double *>(nullptr)).size(), 0u);

    // A host block whose count word is negative gives an empty view.
    alignas(8) unsigned char block[8 + 2 * sizeof(double)] = {};
    // The count word lies at byte 4 and the elements would start at byte 8. Turned into an
    // unsigned size without a check, -3 would become a huge length, far past the room for two
    // doubles.
    const std::int32_t header[2] = {0, -3};
    std::memcpy(block, header, sizeof header);
    EXPECT_TRUE(LpSpan(reinterpret_cast<double *>(block + 8)).empty());
}

// --- a C host ----------------------------------------------------------------

TEST(CHost, BuildsRecordsWithLengthPrefixedArrays) {
    TAICCalibPara rec{};
    ASSERT_EQ(kv_c_fill_aic(&rec, 3648), 3648);
    EXPECT_EQ(rec.Valid, 1);
    EXPECT_EQ(rec.UnitIndex, 2);
    const auto coefs = LpSpan(rec.Coefs);
    ASSERT_EQ(coefs.size(), 3648u);
    // Element i holds 0.5 * i, so the last one, 1823.5, shows that the C side filled the array to
    // its end.
    EXPECT_EQ(coefs[3647], 0.5 * 3647);
    kv_lparray_free(rec.Coefs);
}

TEST(CHost, FrameHookerReceivesPropertyAndSliceArrays) {
    LpArray<double> raw(4), calib(4), abs(4);
    // The arrays start zeroed, so each has just one marked element. The 100 stands in the last of
    // four places, where a reader that stops early would miss it.
    raw.span()[3] = 100;
    calib.span()[0] = 20;
    abs.span()[0] = 3;
    TFrameArrayRecord slice{raw.data(), calib.data(), abs.data()};
    TFrameArrayRecord *frames[KV_FRAME_RECORD_SLOTS] = {&slice};
    TSpectrometerFrameProperty prop{1, 5000, 0, 0, 0, 0, 0};

    kv_c_frame_hooker()(1, 4, &prop, frames, KV_FRAME_RECORD_SLOTS - 1);
    EXPECT_EQ(kv_c_last_frame_sum(), 1 + 31 + 5000 + 100 + 20 + 3);
}

// --- constants and rectangles ------------------------------------------------

TEST(IrradianceUnits, LookupIsChecked) {
    EXPECT_EQ(IrradianceUnitName(0), "uW/(cm^2*nm)");
    EXPECT_EQ(IrradianceUnitName(1), "mW/(cm^2*nm)");
    EXPECT_EQ(IrradianceUnitName(2), "W/(m^2*nm)");
    for (int bad : {-1, 3, 255}) EXPECT_THROW(IrradianceUnitName(bad), std::out_of_range) << bad;
}

// Integrated over wavelength, the irradiance loses the spectral unit's "/nm".
TEST(IrradianceUnits, IntegratedUnitHasNoPerNanometre) {
    EXPECT_EQ(IntegratedIrradianceUnitName(0), "uW/cm^2");
    EXPECT_EQ(IntegratedIrradianceUnitName(1), "mW/cm^2");
    EXPECT_EQ(IntegratedIrradianceUnitName(2), "W/m^2");
    for (int bad : {-1, 3})
        EXPECT_THROW(IntegratedIrradianceUnitName(bad), std::out_of_range) << bad;
}

TEST(EtcTable, ProblemsNameTheEntryFromOne) {
    struct Case {
        TETCCalibTable Table;
        std::string Problem;
    };
    // Messages count entries from one, so the NaN at index 1 is entry 2. Finiteness is judged
    // before order: a NaN fails ordered comparisons and would otherwise be reported as not rising,
    // while infinity after 10 does rise and needs the finiteness test to be caught. Equal
    // neighbours such as 20 and 20 count as not rising.
    const Case cases[] = {
        {{3, {10, 20, 30}, {100, 200, 300}}, ""},
        {{1, {10}, {100}},
         "the ETC table holds 1 entries; the correction interpolates between two or more"},
        {{3, {10, 20}, {100, 200, 300}}, "the ETC table's arrays do not hold Count (3) entries"},
        {{3, {10, NaN, 30}, {100, 200, 300}},
         "the ETC table's output at entry 2 is not a finite number"},
        {{3, {10, 20, 20}, {100, 200, 300}},
         "the ETC table's outputs do not rise from entry 2 to entry 3"},
        {{3, {10, 20, 30}, {200, 100, 300}},
         "the ETC table's exposure times do not rise from entry 1 to entry 2"},
        {{2, {10, Inf}, {100, 200}}, "the ETC table's output at entry 2 is not a finite number"},
    };
    for (const Case &c : cases) EXPECT_EQ(EtcTableProblem(c.Table), c.Problem);
}

TEST(Rects, IsZeroRectNeedsAllFourZero) {
    EXPECT_TRUE(IsZeroRect({0, 0, 0, 0}));
    EXPECT_FALSE(IsZeroRect({0, 0, 0, 1}));
    EXPECT_FALSE(IsZeroRect({-1, 0, 0, 0}));
}

TEST(Rects, MakeRealRectKeepsOrder) {
    const TRealRect r = MakeRealRect(1, 2, 3, 4);
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Top, 2);
    EXPECT_EQ(r.Right, 3);
    EXPECT_EQ(r.Bottom, 4);
}

TEST(Rects, RealRectsDifferUsesRuntimeTolerance) {
    struct Case {
        TRealRect a, b;
        bool differ;
    };
    const TRealRect zero = MakeRealRect(0, 0, 0, 0);
    // The tolerance is absolute near zero and grows with the values: 1e-12 against 0 is still
    // equal, and at 1e6 a gap of about 5e-7 is equal while one of about 2e-6 differs. A NaN
    // differs even from a NaN in the same place.
    const Case cases[] = {
        {MakeRealRect(1, -2, 3.5, 1e9), MakeRealRect(1, -2, 3.5, 1e9), false},
        {zero, MakeRealRect(0, 0, 0, 1e-13), false},
        {zero, MakeRealRect(0, 0, 0, 1e-12), false}, // at the tolerance
        {zero, MakeRealRect(0, 0, 0, 1e-11), true},
        {zero, MakeRealRect(1e-11, 0, 0, 0), true},
        {zero, MakeRealRect(0, 0, -1e-11, 0), true},
        {MakeRealRect(1e6, 1e6, 1e6, 1e6), MakeRealRect(1e6 * (1 + 5e-13), 1e6, 1e6, 1e6), false},
        {MakeRealRect(1e6, 1e6, 1e6, 1e6), MakeRealRect(1e6 * (1 + 2e-12), 1e6, 1e6, 1e6), true},
        {MakeRealRect(NaN, 0, 0, 0), MakeRealRect(NaN, 0, 0, 0), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RealRectsDiffer(c.a, c.b), c.differ)
            << c.a.Left << ' ' << c.a.Top << ' ' << c.a.Right << ' ' << c.a.Bottom << " vs "
            << c.b.Left << ' ' << c.b.Top << ' ' << c.b.Right << ' ' << c.b.Bottom;
        EXPECT_EQ(RealRectsDiffer(c.b, c.a), c.differ);
    }
}

// --- rounding ----------------------------------------------------------------

TEST(Rounding, RoundSendsHalvesToEven) {
    // Doubles near 1e15 are 0.125 apart, so 1e15 + 0.5 is a true tie. The last case is -2^63, the
    // lowest value of the result type, which must still be accepted.
    const std::pair<double, std::int64_t> cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999999999999996, 2},
        {-0.4, 0},
        {1e15 + 0.5, 1000000000000000},
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto &[x, expected] : cases) EXPECT_EQ(Round(x), expected) << x;
}

TEST(Rounding, RoundRefusesWhatHasNoIntegerValue) {
    // 2^63 is one more than the largest 64-bit integer, so it is refused although -2^63 is
    // accepted. A plain cast of such values would be undefined behaviour.
    for (double x : {NaN, Inf, -Inf, 9223372036854775808.0, -1e19})
        EXPECT_THROW(Round(x), std::out_of_range) << x;
}

TEST(Rounding, RoundToGivesTheNearestDoubleOfTheRoundedDecimal) {
    struct Case {
        double x;
        int digits;
        double expected;
    };
    // The digits argument is the power of ten of the last place kept: 1234.5 with 1 is 123.45
    // tens, hence 1230. The value as stored decides. If scaling rounded -7.65 to exactly -76.5,
    // ties to even would give -7.6 instead of -7.7.
    const Case cases[] = {
        {550.5004, -3, 550.5},
        {550.4996, -3, 550.5},
        {0.0625, -3, 0.062}, // 62.5 thousandths: tie to even
        // Not ties once stored in binary: 0.0675 lies just above, 1.0005 and
        // 2.675 just below, -7.65 just beyond.
        {0.0675, -3, 0.068},
        {1.0005, -3, 1.0},
        {2.675, -2, 2.67},
        {-7.65, -1, -7.7},
        {-0.0625, -3, -0.062},
        {0.30000000000000004, -3, 0.3},
        {1.23456, -4, 1.2346},
        {2.5, 0, 2},
        {3.5, 0, 4},
        {1250, 2, 1200}, // 12.5 hundreds: tie to even
        {1350, 2, 1400},
        {1234.5, 1, 1230},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundTo(c.x, c.digits), c.expected) << c.x << ' ' << c.digits;
}

TEST(Rounding, RoundToPassesNonFiniteAndChecksDigits) {
    EXPECT_TRUE(std::isnan(RoundTo(NaN, -3)));
    EXPECT_EQ(RoundTo(Inf, -3), Inf);
    // Scaling by 10^37 would need 1e337, beyond the range of double. Doubles near 1e300 are far
    // more than 1e-37 apart, so there is nothing to round and the value comes back unchanged.
    EXPECT_EQ(RoundTo(1e300, -37), 1e300); // no overflow in between
    EXPECT_EQ(RoundTo(4.4e37, 37), 4e37);
    // The accepted digits run from -37 to 37, and the limit holds even for a number as small as 1.
    EXPECT_THROW(RoundTo(1, 38), std::out_of_range);
    EXPECT_THROW(RoundTo(1, -38), std::out_of_range);
}

} // namespace
} // namespace kv
