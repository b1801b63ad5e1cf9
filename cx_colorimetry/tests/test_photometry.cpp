// V(λ) and Km.
#include <gtest/gtest.h>

#include "cx_colorimetry.h"

namespace {

TEST(Photometry, VLambdaFollowsTheCieTableAndIsZeroOutsideIt) {
    // CIE 1924 photopic V(λ) at 1 nm (CIE S 010:2004): peak 1 at 555 nm.
    const struct {
        int nm;
        double v;
    } cases[] = {{360, 0.000003917}, {507, 0.4443096}, {555, 1.0}, {830, 0.00000045181},
                 {359, 0.0},         {831, 0.0},       {-555, 0.0}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(CX_VLambda(c.nm), c.v) << c.nm;
    }
}

TEST(Photometry, KmIs683LumensPerWatt) { EXPECT_EQ(CX_KmaxLuminousEfficacy(), 683.0); }

} // namespace
