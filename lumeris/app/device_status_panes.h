// The display frame's status panes: the acquisition's values of the last
// frame, the reference and dark indicators, the corrections, the pixel mode
// and the cursor read-out. Made once on the frame's status bar and held
// here, so nothing looks a pane up while frames arrive.
#pragma once

#include "kv_records.h"

#include <QString>

#include <cstdint>
#include <string_view>

class QLabel;
class QStatusBar;

namespace lumeris {

class TDeviceStatusPanes {
  public:
    explicit TDeviceStatusPanes(QStatusBar &Bar);

    // The values of a frame; Irradiance and Illuminance are the
    // spectrometer's totals for it.
    void ShowFrame(const TSpectrometerFrameProperty &Prop, double Irradiance, double Illuminance);
    // "Ref ON" / "Drk ON" in red while a reference (dark) spectrum is
    // loaded, else "No Ref" / "No Drk".
    void ShowRefFile(bool Valid);
    void ShowDarkFile(bool Valid);
    // "DC:ON" / "ETC:ON" in red when the device took the correction on,
    // else "DC:OFF" / "ETC:OFF".
    void ShowDarkCompensation(bool On);
    void ShowETC(bool On);
    void ShowPixelMode(int Mode);
    void ShowCursor(const QString &Text);

    // The pane with that object name, or null; for tests and tools that
    // read the panes as the user does.
    QLabel *Find(std::string_view Name) const;

    QLabel *PanelDrkFile = nullptr;
    QLabel *PanelRefFile = nullptr;
    QLabel *PaneDrkFlag = nullptr;
    QLabel *PaneETCFlag = nullptr;
    QLabel *PaneRRCFlag = nullptr;
    QLabel *PaneMode = nullptr;
    QLabel *PaneCursor = nullptr;
    QLabel *PaneExpTime = nullptr;
    QLabel *PaneOverFlowFlag = nullptr;
    QLabel *PaneTrigFlag = nullptr;
    QLabel *PaneTrigEvent = nullptr;
    QLabel *PaneTimeStamp = nullptr;
    QLabel *PaneDebugInfo = nullptr;
    QLabel *PaneIrrad = nullptr;
    QLabel *PaneIllu = nullptr;
};

} // namespace lumeris
