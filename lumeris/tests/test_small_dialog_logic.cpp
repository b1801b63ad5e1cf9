// The logic behind the CIE and GPIO dialogs: the usable wavelength range,
// the illuminant codes, the order "OK" applies the values in, and the GPIO
// port bytes.
#include "cie_settings.h"
#include "gpio_ports.h"
#include "spectrometer_fixture.h"

namespace lumeris::test {
namespace {

// The expected numbers follow from moving each end 0.005 inwards and then rounding to three
// decimals: 339.99634 becomes 340.00134 and so 340.001, and 1013.2271 becomes 1013.2221 and so
// 1013.222. This axis descends and the one for the ties ascends, so the bounds must not depend on
// its direction.
TEST(CIESettings, WavelengthBoundsAreRoundedInwardsHalfToEven) {
    const std::vector<double> axis{1013.2271, 500.0, 339.99634};
    const TCIEWavelengthBounds b = CIEWavelengthBounds(axis);
    EXPECT_EQ(b.MinWav, 340.001);
    EXPECT_EQ(b.MaxWav, 1013.222);
    EXPECT_EQ(CIERangeHint(b, '.'), "[ 340.001  ,1013.222 ]");
    // The separator argument replaces the decimal point alone; the comma between the two bounds
    // stays, even when both are commas.
    EXPECT_EQ(CIERangeHint(b, ','), "[ 340,001  ,1013,222 ]");
    // 400.0005 is a decimal tie: it goes to the even neighbour.
    const std::vector<double> ties{399.9955, 700.0055};
    EXPECT_EQ(CIEWavelengthBounds(ties).MinWav, 400.0);
    EXPECT_EQ(CIEWavelengthBounds(ties).MaxWav, 700.0);
    const TCIEWavelengthBounds none = CIEWavelengthBounds({});
    EXPECT_EQ(none.MinWav, 0.0);
    EXPECT_EQ(none.MaxWav, 0.0);
}

TEST(CIESettings, IlluminantItemsAndCodes) {
    struct Case {
        std::int32_t Code;
        TIlluminantItem Item;
    };
    // Codes without an item of their own, 2 and -1 among them, still have to select an item, and
    // that is the other-D one.
    for (const Case c : {Case{0, IlluminantE},
                         {1, IlluminantA},
                         {4, IlluminantD65},
                         {5000, IlluminantOtherD},
                         {2, IlluminantOtherD},
                         {-1, IlluminantOtherD}})
        EXPECT_EQ(IlluminantItemOf(c.Code), c.Item) << c.Code;

    // The CCT of 9999 must not leak into the result for the three fixed illuminants.
    EXPECT_EQ(IlluminantCodeOf(IlluminantE, 9999), 0);
    EXPECT_EQ(IlluminantCodeOf(IlluminantA, 9999), 1);
    EXPECT_EQ(IlluminantCodeOf(IlluminantD65, 9999), 4);
    // Both ends of the daylight series, 4000 and 25000, are accepted.
    EXPECT_EQ(IlluminantCodeOf(IlluminantOtherD, 5000), 5000);
    EXPECT_EQ(IlluminantCodeOf(IlluminantOtherD, 4000), 4000);
    EXPECT_EQ(IlluminantCodeOf(IlluminantOtherD, 25000), 25000);
    // A CCT that would read as E, A or D65, or lies outside the daylight series.
    for (const std::int32_t cct : {0, 1, 4, 3000, 3999, 25001})
        EXPECT_FALSE(IlluminantCodeOf(IlluminantOtherD, cct)) << cct;
}

TEST_F(SpectrometerTest, CIESettingsApplyInOrderWithRangesAscending) {
    UseNanometrePixels(2048);
    auto s = Make();
    // Both ranges are given high end first, so 700, 400 must arrive as 400 to 700.
    ApplyCIESettings(*s, {1, IlluminantCodeD65, 700, 400, 800, 380});
    EXPECT_EQ(s->StandardObserver, 1);
    EXPECT_EQ(s->TvRLightSource, 4);
    EXPECT_EQ(s->TvRRangeStart, 400);
    EXPECT_EQ(s->TvRRangeEnd, 700);
    EXPECT_EQ(s->AbsRangeStart, 380);
    EXPECT_EQ(s->AbsRangeEnd, 800);
    EXPECT_TRUE(s->CIESettingChanged);

    // What the object refuses stays as it was.
    ApplyCIESettings(*s, {0, 5000, 100, 200, 380, 800});
    // The refused range of 100 to 200 does not hold back the observer and light source from the
    // same call.
    EXPECT_EQ(s->StandardObserver, 0);
    EXPECT_EQ(s->TvRLightSource, 5000);
    EXPECT_EQ(s->TvRRangeStart, 400);
    EXPECT_EQ(s->TvRRangeEnd, 700);
}

TEST(GPIOPorts, BytesFollowTheLineBits) {
    struct Case {
        TGPIOLines Outputs;
        TGPIOLines High;
        std::uint8_t Direction;
        std::uint8_t Output;
    };
    const Case cases[] = {
        {{true, false, true, false}, {true, true, true, true}, 0xFA, 0x05},
        {{false, false, false, false}, {true, true, true, true}, 0xFF, 0x00},
        {{true, true, true, true}, {false, true, false, true}, 0xF0, 0x0A},
        {{false, false, false, true}, {false, false, false, true}, 0xF7, 0x08},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GPIODirectionByte(c.Outputs), c.Direction);
        EXPECT_EQ(GPIOOutputByte(c.Outputs, c.High), c.Output);
    }
    EXPECT_EQ(GPIOInputLines(0x05), (TGPIOLines{true, false, true, false}));
    // The upper four bits of the port are ignored; of 0xF8 just bit 3 reaches a line.
    EXPECT_EQ(GPIOInputLines(0xF8), (TGPIOLines{false, false, false, true}));
    static_assert(GPIODirectionByte({true, false, true, false}) == 250);
}

} // namespace
} // namespace lumeris::test
