// The settings' 32-bit platform colours as Qt colours.
#pragma once

#include "app_records.h"

#include <QColor>
#include <QPalette>

namespace lumeris {

// 0x00BBGGRR is an RGB colour; 0xFF0000nn names the platform's system colour
// nn, taken from the palette's matching role (15, the button face, is
// QPalette::Button). An unknown system colour is black.
QColor ToQColor(TColor Value, const QPalette &Palette);
// The same with the application's palette.
QColor ToQColor(TColor Value);

} // namespace lumeris
