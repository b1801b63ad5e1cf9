// The chromaticity-diagram picture: registration with chart axes 0..0.8,
// fill, and refusals. Runs on the offscreen platform.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <array>
#include <cmath>
#include <memory>

#include "cx_colorchart.h"
#include "kv_test_environment.h"

namespace {

class ColorChart : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        environment = std::make_unique<kv::test::EnvGuard>();
        environment->set("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_cx_colorchart";
        static char *argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    static void TearDownTestSuite() {
        app.reset();
        environment.reset();
    }

    static QImage chart(int system) { return CX_ColorChart(system, 0, 290, 1, 0, 1, 0, 0, 0, 0, 0, 0); }

    static inline std::unique_ptr<kv::test::EnvGuard> environment;
    static inline std::unique_ptr<QGuiApplication> app;
};

struct Coordinates {
    double first;
    double second;
};

Coordinates locusPoint(int nm, int system) {
    std::array<double, CX_SPECTRUM_SAMPLES> line{};
    line[nm - CX_SPECTRUM_FIRST_NM] = 1.0;
    Coordinates c{};
    EXPECT_EQ(CX_CIEChromaticityCoords(line.data(), system, 0, &c.first, &c.second), CX_OK);
    return c;
}

// The pixel a chart with axes 0..0.8 stretched over the picture puts c on.
QPoint chartPixel(Coordinates c, int size) {
    return {static_cast<int>(std::floor(c.first / 0.8 * size)),
            static_cast<int>(std::floor((1.0 - c.second / 0.8) * size))};
}

bool isOutline(QRgb p) { return qRed(p) < 160 && qGreen(p) < 160 && qBlue(p) < 160; }

bool outlineNear(const QImage &image, QPoint centre) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p = centre + QPoint(dx, dy);
            if (image.rect().contains(p) && isOutline(image.pixel(p))) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(ColorChart, SpectrumLocusRegistersWithAxesFrom0To08) {
    // 520 nm lies above y = 0.8 in the CIE 1931 diagram, so 540 nm stands in.
    const struct {
        int system;
        int nm;
    } cases[] = {{CX_SYSTEM_CIE1931_XY, 540}, {CX_SYSTEM_CIE1931_XY, 700}, {CX_SYSTEM_CIE1931_XY, 470},
                 {CX_SYSTEM_CIE1976_UV, 520}, {CX_SYSTEM_CIE1976_UV, 700}, {CX_SYSTEM_CIE1976_UV, 470}};
    for (const auto &c : cases) {
        const QImage image = chart(c.system);
        ASSERT_EQ(image.size(), QSize(290, 290));
        const Coordinates at = locusPoint(c.nm, c.system);
        EXPECT_TRUE(outlineNear(image, chartPixel(at, 290))) << c.system << " " << c.nm;
        // Four pixels outward from white the picture is background again.
        const Coordinates white =
            c.system == CX_SYSTEM_CIE1931_XY ? Coordinates{1.0 / 3.0, 1.0 / 3.0} : Coordinates{4.0 / 19.0, 9.0 / 19.0};
        const double dx = at.first - white.first, dy = at.second - white.second;
        const double step = 4.0 * 0.8 / 290 / std::hypot(dx, dy);
        const QPoint outside = chartPixel({at.first + step * dx, at.second + step * dy}, 290);
        if (image.rect().contains(outside)) {
            EXPECT_EQ(image.pixel(outside), qRgb(255, 255, 255)) << c.system << " " << c.nm;
        }
    }
}

TEST_F(ColorChart, InsideIsColouredOutsideIsBackground) {
    const QImage image = chart(CX_SYSTEM_CIE1931_XY);
    const QRgb white = image.pixel(chartPixel({0.3127, 0.3290}, 290));
    EXPECT_NE(white, qRgb(255, 255, 255));
    EXPECT_GT(qRed(white) + qGreen(white) + qBlue(white), 600); // near white, not dark
    const QRgb green = image.pixel(chartPixel({0.25, 0.65}, 290));
    EXPECT_GT(qGreen(green), qRed(green));
    EXPECT_GT(qGreen(green), qBlue(green));
    EXPECT_EQ(image.pixel(chartPixel({0.7, 0.7}, 290)), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(chartPixel({0.05, 0.05}, 290)), qRgb(255, 255, 255));
}

TEST_F(ColorChart, OptionsChangeThePicture) {
    const QImage transparent = CX_ColorChart(0, 0, 100, 0, 1, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_FALSE(transparent.isNull());
    EXPECT_EQ(transparent.size(), QSize(100, 100));
    EXPECT_EQ(qAlpha(transparent.pixel(50, 50)), 0);
    const QImage plain = CX_ColorChart(2, 1, 100, 0, 0, 1, 0, 0, 0, 0, 0, 0);
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.pixel(chartPixel({0.2, 0.45}, 100)), qRgb(255, 255, 255));
}

TEST_F(ColorChart, BadArgumentsGiveANullPicture) {
    EXPECT_TRUE(CX_ColorChart(3, 0, 290, 1, 0, 1, 0, 0, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(CX_ColorChart(0, 2, 290, 1, 0, 1, 0, 0, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(CX_ColorChart(0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(CX_ColorChart(0, 0, 100000, 1, 0, 1, 0, 0, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(CX_ColorChart(0, 0, 290, 2, 0, 1, 0, 0, 0, 0, 0, 0).isNull());
    EXPECT_TRUE(CX_ColorChart(0, 0, 290, 1, 0, 1, 0, 0, 0, 0, 0, 7).isNull());
}

} // namespace
