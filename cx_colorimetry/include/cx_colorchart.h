// cx_colorchart: the chromaticity-diagram picture behind the application's
// CIE charts. A small Qt part of cx_colorimetry, kept apart so that the C
// library itself needs no Qt.
#pragma once

#include <QImage>
#include <cstdint>

#include "cx_colorimetry.h"

// Chart coordinates 0..CX_CHART_AXIS_MAX on both axes map linearly onto the
// picture's full width and height (origin bottom-left), so the picture
// registers with a chart whose axes run 0..0.8 when drawn over its axes area.
#define CX_CHART_AXIS_MAX 0.8

// The chromaticity diagram of a system, returned by value: the caller owns
// its copy and nothing is left to free.
//   system      CX_SYSTEM_CIE1931_XY, CX_SYSTEM_CIE1960_UV or CX_SYSTEM_CIE1976_UV
//   observer    0 (2°) or 1 (10°): whose spectrum locus is drawn
//   size        width and height in pixels, 16..4096 (the application asks 290)
//   fill        1: the inside of the locus in approximate sRGB colours of its
//               chromaticities (full brightness); 0: left as the background
//   background  0: opaque white; 1: transparent
//   outline     1: the spectrum locus and the purple line drawn dark grey; 0: not
//   reserved1..reserved6  must be 0
// Any other value gives a null QImage.
CX_API QImage CX_ColorChart(std::int32_t system, std::int32_t observer, std::int32_t size, std::int32_t fill,
                            std::int32_t background, std::int32_t outline, std::int32_t reserved1,
                            std::int32_t reserved2, std::int32_t reserved3, std::int32_t reserved4,
                            std::int32_t reserved5, std::int32_t reserved6) noexcept;
