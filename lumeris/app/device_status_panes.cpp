#include "device_status_panes.h"

#include "colour_results.h"
#include "display_logic.h"
#include "qt_text.h"
#include "value_label.h"

#include <QStatusBar>

namespace lumeris {
namespace {

struct PaneSpec {
    TValueLabel *TDeviceStatusPanes::*Member;
    const char *Name;
    const char *Hint;
    const char *Caption;
    const char *Room; // a usual value, which the pane always has room for
    int Stretch;      // its share of the room beyond
};

// In the order they sit on the status bar.
constexpr PaneSpec Panes[] = {
    {&TDeviceStatusPanes::PanelDrkFile, "PanelDrkFile", "Dark File Status", "Drk:OFF", "Drk:OFF", 0},
    {&TDeviceStatusPanes::PanelRefFile, "PanelRefFile", "Reference File Status", "Ref:OFF", "Ref:OFF", 0},
    {&TDeviceStatusPanes::PaneDrkFlag, "PaneDrkFlag", "Dark Compensation  Status", "DC:OFF", "DC:OFF", 0},
    {&TDeviceStatusPanes::PaneETCFlag, "PaneETCFlag", "ETC Status", "ETC:OFF", "ETC:OFF", 0},
    {&TDeviceStatusPanes::PaneRRCFlag, "PaneRRCFlag", "RRC Status", "RRC:OFF", "RRC:OFF", 0},
    {&TDeviceStatusPanes::PaneMode, "PaneMode", "Pixel Monitoring Mode", "P0", "P0", 0},
    {&TDeviceStatusPanes::PaneCursor, "PaneCursor", "Cursor Information", "x:0;y:0", "0000 px, 000.000 nm", 4},
    {&TDeviceStatusPanes::PaneExpTime, "PaneExpTime", "ExposureTime", "1", "6500000", 0},
    {&TDeviceStatusPanes::PaneOverFlowFlag, "PaneOverFlowFlag", "Saturation Status", "Normal", "Normal", 0},
    {&TDeviceStatusPanes::PaneTrigFlag, "PaneTrigFlag", "Triggering Status", "", "0", 0},
    {&TDeviceStatusPanes::PaneTrigEvent, "PaneTrigEvent", "Triggering Event Count", "", "00000", 0},
    {&TDeviceStatusPanes::PaneTimeStamp, "PaneTimeStamp", "TimeStamp", "", "0000000", 0},
    {&TDeviceStatusPanes::PaneDebugInfo, "PaneDebugInfo", "Debug Infomation", "", "00000", 0},
    {&TDeviceStatusPanes::PaneIrrad, "PaneIrrad", "Total Irradiance", "", "0.000E+00", 1},
    {&TDeviceStatusPanes::PaneIllu, "PaneIllu", "total Iluminance", "", "0.000E+00", 1},
};

QString FromStd(const std::string &Text) { return QString::fromStdString(Text); }

// Shown in red while on, in the default colour otherwise.
void ShowFlag(TValueLabel &Pane, const QString &Text, bool Red) {
    Pane.setText(Text);
    if (Red) {
        QPalette palette = Pane.palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        Pane.setPalette(palette);
    } else {
        Pane.setPalette(QPalette());
    }
}

void ShowCompensation(TValueLabel &Pane, const char *What, bool On) {
    ShowFlag(Pane, QStringLiteral("%1:%2").arg(QLatin1String(What), On ? "ON" : "OFF"), On);
}

// A total in its unit, marked where it counts the sensor's offset as light;
// the hint then says why and how to remove it. The status bar is full at the
// window's design size: where the whole does not fit, the number alone in
// fewer digits, and the whole, unit and all, in the tooltip and for
// assistive tools.
void ShowTotal(TValueLabel &Pane, const char *Hint, double Value, std::string_view Unit, bool IncludesOffset) {
    const bool marked = IncludesOffset && Value != 0;
    const QString whole = FromStd(IrradiancePaneText(Value)) + u' ' + FromView(Unit);
    if (marked) {
        // A footnote mark in place of a digit stands for the note.
        Pane.SetValue(whole + QStringLiteral(" incl. offset"), FromStd(IrradiancePaneCompactText(Value, 2)) + u'*');
    } else {
        Pane.SetValue(whole, FromStd(IrradiancePaneCompactText(Value)));
    }
    const QString hint =
        QString::fromUtf8(Hint) + (marked ? u'\n' + QString::fromUtf8(IrradianceOffsetNotice) : QString());
    Pane.setToolTip(hint);
    Pane.setAccessibleDescription(hint);
}

} // namespace

TDeviceStatusPanes::TDeviceStatusPanes(QStatusBar &Bar) {
    for (const PaneSpec &p : Panes) {
        auto *pane = new TValueLabel(&Bar);
        pane->setText(QString::fromUtf8(p.Caption));
        pane->setObjectName(QLatin1String(p.Name));
        pane->setToolTip(QString::fromUtf8(p.Hint));
        pane->setAccessibleDescription(QString::fromUtf8(p.Hint));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setAlignment(Qt::AlignCenter);
        // Two pixels of air each side of the usual value, inside the frame.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString::fromUtf8(p.Room)) + 4 +
                              2 * pane->frameWidth());
        Bar.addWidget(pane, p.Stretch);
        this->*p.Member = pane;
    }
    PaneRRCFlag->setEnabled(false);
}

QLabel *TDeviceStatusPanes::Find(std::string_view Name) const {
    for (const PaneSpec &p : Panes)
        if (Name == p.Name) return this->*p.Member;
    return nullptr;
}

void TDeviceStatusPanes::ShowFrame(const TSpectrometerFrameProperty &Prop, double Irradiance,
                                   std::string_view IrradianceUnit, double Illuminance, bool IncludesOffset) {
    ShowExposure(Prop.ExposureTime);
    if (const auto flag = SaturationPaneText(Prop.OverSaturated)) PaneOverFlowFlag->setText(FromView(*flag));
    PaneTrigFlag->setNum(Prop.TriggerOccurred);
    PaneTrigEvent->setNum(Prop.TriggerEventCount);
    PaneTimeStamp->setNum(Prop.TimeStamp);
    PaneDebugInfo->setNum(Prop.LightShieldAverageValue);
    ShowTotal(*PaneIrrad, "Total Irradiance", Irradiance, IrradianceUnit, IncludesOffset);
    ShowTotal(*PaneIllu, "total Iluminance", Illuminance, "lx", IncludesOffset);
}

// In microseconds, beside the exposure box in milliseconds; the number
// alone where the unit does not fit.
void TDeviceStatusPanes::ShowExposure(std::int32_t Microseconds) {
    PaneExpTime->SetValue(QString::number(Microseconds) + QStringLiteral(" us"), QString::number(Microseconds));
}

void TDeviceStatusPanes::ShowRefFile(bool Valid) {
    ShowFlag(*PanelRefFile, Valid ? QStringLiteral("Ref ON") : QStringLiteral("No Ref"), Valid);
}

void TDeviceStatusPanes::ShowDarkFile(bool Valid) {
    ShowFlag(*PanelDrkFile, Valid ? QStringLiteral("Drk ON") : QStringLiteral("No Drk"), Valid);
}

void TDeviceStatusPanes::ShowDarkCompensation(bool On) { ShowCompensation(*PaneDrkFlag, "DC", On); }

void TDeviceStatusPanes::ShowETC(bool On) { ShowCompensation(*PaneETCFlag, "ETC", On); }

void TDeviceStatusPanes::ShowPixelMode(int Mode) { PaneMode->setText(QStringLiteral("P%1").arg(Mode)); }

void TDeviceStatusPanes::ShowCursor(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X,
                                    double Y) {
    PaneCursor->SetValue(FromStd(CursorPaneText(Mode, XUnit, WavCal, X, Y)),
                         FromStd(CursorPaneCompactText(Mode, XUnit, WavCal, X, Y)));
}

} // namespace lumeris
