// The header compiles as C and the library links from a C translation unit.
#include <gtest/gtest.h>

#include "cx_colorimetry.h"

extern "C" int cx_c_host_equal_energy_xy(double *x, double *y);
extern "C" double cx_c_host_km(void);

namespace {

TEST(CInterface, CallableFromC) {
    double x = 0.0, y = 0.0;
    EXPECT_EQ(cx_c_host_equal_energy_xy(&x, &y), CX_OK);
    EXPECT_NEAR(x, 1.0 / 3.0, 1e-4);
    EXPECT_NEAR(y, 1.0 / 3.0, 1e-4);
    EXPECT_EQ(cx_c_host_km(), 683.0);
}

} // namespace
