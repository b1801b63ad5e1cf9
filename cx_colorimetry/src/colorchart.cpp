// The chromaticity diagram as a picture. The spectrum locus comes from the C
// library (a unit line at each wavelength), so the picture and the computed
// coordinates share one set of colour-matching functions. The colours inside
// are xyY with Y = 1 through the sRGB primaries (IEC 61966-2-1), negative
// components clipped and the brightest scaled to 1: an impression of the
// hue, not a colorimetric rendering.
#include "cx_colorchart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kMinSize = 16;
constexpr int kMaxSize = 4096;
const QColor kOutlineColour(64, 64, 64);

struct Point {
    double a; // the system's first coordinate
    double b; // its second
};

QPointF toPixel(Point p, int size) { return {p.a / CX_CHART_AXIS_MAX * size, (1.0 - p.b / CX_CHART_AXIS_MAX) * size}; }

Point toChart(double px, double py, int size) {
    return {px / size * CX_CHART_AXIS_MAX, (1.0 - py / size) * CX_CHART_AXIS_MAX};
}

// CIE 1931 x, y of a point of the chart's system (CIE 15:2004 8.1).
Point toXy(Point p, std::int32_t system) {
    switch (system) {
    case CX_SYSTEM_CIE1960_UV: {
        const double d = 2.0 * p.a - 8.0 * p.b + 4.0;
        return {3.0 * p.a / d, 2.0 * p.b / d};
    }
    case CX_SYSTEM_CIE1976_UV: {
        const double d = 6.0 * p.a - 16.0 * p.b + 12.0;
        return {9.0 * p.a / d, 4.0 * p.b / d};
    }
    default: return p;
    }
}

double srgbEncode(double linear) {
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

QRgb displayColour(Point xy) {
    if (!(xy.b > 0.0)) {
        return qRgb(0, 0, 0);
    }
    const double X = xy.a / xy.b;
    const double Z = (1.0 - xy.a - xy.b) / xy.b;
    std::array<double, 3> rgb{3.2406 * X - 1.5372 - 0.4986 * Z, -0.9689 * X + 1.8758 + 0.0415 * Z,
                              0.0557 * X - 0.2040 + 1.0570 * Z};
    for (double &c : rgb) {
        c = std::max(c, 0.0);
    }
    const double peak = std::max({rgb[0], rgb[1], rgb[2]});
    if (!(peak > 0.0)) {
        return qRgb(0, 0, 0);
    }
    const auto channel = [peak](double c) { return static_cast<int>(std::lround(255.0 * srgbEncode(c / peak))); };
    return qRgb(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

// The spectrum locus from 360 to 830 nm, closed by the purple line.
QPainterPath locusPath(std::int32_t system, std::int32_t observer, int size) {
    QPainterPath path;
    std::array<double, CX_SPECTRUM_SAMPLES> line{};
    for (int i = 0; i < CX_SPECTRUM_SAMPLES; ++i) {
        line.fill(0.0);
        line[i] = 1.0;
        Point p{};
        if (CX_CIEChromaticityCoords(line.data(), system, observer, &p.a, &p.b) != CX_OK) {
            continue; // a wavelength where the observer sees nothing
        }
        if (path.elementCount() == 0) {
            path.moveTo(toPixel(p, size));
        } else {
            path.lineTo(toPixel(p, size));
        }
    }
    path.closeSubpath();
    return path;
}

QImage colourField(std::int32_t system, int size) {
    QImage field(size, size, QImage::Format_RGB32);
    for (int row = 0; row < size; ++row) {
        auto *pixels = reinterpret_cast<QRgb *>(field.scanLine(row));
        for (int column = 0; column < size; ++column) {
            pixels[column] = displayColour(toXy(toChart(column + 0.5, row + 0.5, size), system));
        }
    }
    return field;
}

bool isFlag(std::int32_t value) { return value == 0 || value == 1; }

} // namespace

QImage CX_ColorChart(std::int32_t system, std::int32_t observer, std::int32_t size, std::int32_t fill,
                     std::int32_t background, std::int32_t outline, std::int32_t reserved1, std::int32_t reserved2,
                     std::int32_t reserved3, std::int32_t reserved4, std::int32_t reserved5,
                     std::int32_t reserved6) noexcept {
    const bool knownSystem =
        system == CX_SYSTEM_CIE1931_XY || system == CX_SYSTEM_CIE1960_UV || system == CX_SYSTEM_CIE1976_UV;
    const bool reservedZero = (reserved1 | reserved2 | reserved3 | reserved4 | reserved5 | reserved6) == 0;
    if (!knownSystem || !isFlag(observer) || size < kMinSize || size > kMaxSize || !isFlag(fill) ||
        !isFlag(background) || !isFlag(outline) || !reservedZero) {
        return {};
    }
    try {
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) {
            return {};
        }
        picture.fill(background == 1 ? Qt::transparent : Qt::white);
        const QPainterPath locus = locusPath(system, observer, size);
        QPainter painter(&picture);
        if (fill == 1) {
            painter.setClipPath(locus);
            painter.drawImage(0, 0, colourField(system, size));
            painter.setClipping(false);
        }
        if (outline == 1) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(kOutlineColour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(locus);
        }
        painter.end();
        return picture;
    } catch (...) {
        // Only allocation can fail here; a null picture leaves the chart plain.
        return {};
    }
}
