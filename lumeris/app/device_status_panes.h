// The display frame's status panes: the acquisition's values of the last
// frame, the reference and dark indicators, the corrections, the pixel mode
// and the cursor read-out. Made once on the frame's status bar and held
// here, so nothing looks a pane up while frames arrive. Each pane keeps room
// for its usual value at the font's size; the cursor read-out and the totals
// take what the window has beyond that, show a compact form of their value
// where the whole does not fit and the whole in their tooltip. Assistive
// tools read each pane's value under its purpose.
#pragma once

#include "kv_records.h"

#include <cstdint>
#include <string_view>

class QLabel;
class QStatusBar;

namespace lumeris {

class TValueLabel;

class TDeviceStatusPanes {
  public:
    explicit TDeviceStatusPanes(QStatusBar &Bar);

    // The values of a frame; Irradiance (in IrradianceUnit) and Illuminance
    // (lx) are the spectrometer's totals for it, marked as counting the
    // sensor's offset as light when IncludesOffset is set.
    void ShowFrame(const TSpectrometerFrameProperty &Prop, double Irradiance, std::string_view IrradianceUnit,
                   double Illuminance, bool IncludesOffset);
    // The exposure in microseconds ("1200 us"), of a frame or as the device
    // took it.
    void ShowExposure(std::int32_t Microseconds);
    // "Ref ON" / "Drk ON" in red while a reference (dark) spectrum is
    // loaded, else "No Ref" / "No Drk".
    void ShowRefFile(bool Valid);
    void ShowDarkFile(bool Valid);
    // "DC:ON" / "ETC:ON" in red when the device took the correction on,
    // else "DC:OFF" / "ETC:OFF".
    void ShowDarkCompensation(bool On);
    void ShowETC(bool On);
    void ShowPixelMode(int Mode);
    // The cursor at X, Y in the pixel mode Mode, X in XUnit.
    void ShowCursor(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X, double Y);

    // The pane with that object name, or null; for tests and tools that
    // read the panes as the user does.
    QLabel *Find(std::string_view Name) const;

    TValueLabel *PanelDrkFile = nullptr;
    TValueLabel *PanelRefFile = nullptr;
    TValueLabel *PaneDrkFlag = nullptr;
    TValueLabel *PaneETCFlag = nullptr;
    TValueLabel *PaneRRCFlag = nullptr;
    TValueLabel *PaneMode = nullptr;
    TValueLabel *PaneCursor = nullptr;
    TValueLabel *PaneExpTime = nullptr;
    TValueLabel *PaneOverFlowFlag = nullptr;
    TValueLabel *PaneTrigFlag = nullptr;
    TValueLabel *PaneTrigEvent = nullptr;
    TValueLabel *PaneTimeStamp = nullptr;
    TValueLabel *PaneDebugInfo = nullptr;
    TValueLabel *PaneIrrad = nullptr;
    TValueLabel *PaneIllu = nullptr;
};

} // namespace lumeris
