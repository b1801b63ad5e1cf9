#include "chart_colors.h"

#include <QGuiApplication>

#include <array>
#include <cstdint>
#include <optional>

namespace lumeris {
namespace {

struct SystemColor {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// The platform's system colour indexes 0..30 and the palette roles that
// play the same part.
constexpr QPalette::ColorGroup Active = QPalette::Active;
constexpr std::array<std::optional<SystemColor>, 31> SystemColors{{
    SystemColor{Active, QPalette::Button},           // 0 scroll bar
    SystemColor{Active, QPalette::Dark},             // 1 desktop
    SystemColor{Active, QPalette::Highlight},        // 2 active caption
    SystemColor{Active, QPalette::Mid},              // 3 inactive caption
    SystemColor{Active, QPalette::Window},           // 4 menu
    SystemColor{Active, QPalette::Base},             // 5 window
    SystemColor{Active, QPalette::Shadow},           // 6 window frame
    SystemColor{Active, QPalette::WindowText},       // 7 menu text
    SystemColor{Active, QPalette::Text},             // 8 window text
    SystemColor{Active, QPalette::HighlightedText},  // 9 caption text
    SystemColor{Active, QPalette::Window},           // 10 active border
    SystemColor{Active, QPalette::Window},           // 11 inactive border
    SystemColor{Active, QPalette::Dark},             // 12 application workspace
    SystemColor{Active, QPalette::Highlight},        // 13 highlight
    SystemColor{Active, QPalette::HighlightedText},  // 14 highlight text
    SystemColor{Active, QPalette::Button},           // 15 button face
    SystemColor{Active, QPalette::Dark},             // 16 button shadow
    SystemColor{QPalette::Disabled, QPalette::Text}, // 17 grey text
    SystemColor{Active, QPalette::ButtonText},       // 18 button text
    SystemColor{Active, QPalette::WindowText},       // 19 inactive caption text
    SystemColor{Active, QPalette::Light},            // 20 button highlight
    SystemColor{Active, QPalette::Shadow},           // 21 3D dark shadow
    SystemColor{Active, QPalette::Midlight},         // 22 3D light
    SystemColor{Active, QPalette::ToolTipText},      // 23 info text
    SystemColor{Active, QPalette::ToolTipBase},      // 24 info background
    std::nullopt,                                    // 25 unused
    SystemColor{Active, QPalette::Link},             // 26 hot light
    SystemColor{Active, QPalette::Highlight},        // 27 active caption gradient
    SystemColor{Active, QPalette::Mid},              // 28 inactive caption gradient
    SystemColor{Active, QPalette::Highlight},        // 29 menu highlight
    SystemColor{Active, QPalette::Window},           // 30 menu bar
}};

} // namespace

QColor ToQColor(TColor Value, const QPalette &Palette) {
    const auto Bits = static_cast<std::uint32_t>(Value);
    if ((Bits >> 24) == 0xFFu) {
        const std::uint32_t Index = Bits & 0x00FFFFFFu;
        if (Index < SystemColors.size() && SystemColors[Index]) {
            return Palette.color(SystemColors[Index]->Group, SystemColors[Index]->Role);
        }
        return QColor(Qt::black);
    }
    return QColor(static_cast<int>(Bits & 0xFFu), static_cast<int>((Bits >> 8) & 0xFFu),
                  static_cast<int>((Bits >> 16) & 0xFFu));
}

QColor ToQColor(TColor Value) { return ToQColor(Value, QGuiApplication::palette()); }

} // namespace lumeris
