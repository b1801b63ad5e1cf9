#include "device_status_panes.h"

#include "display_logic.h"

#include <QLabel>
#include <QStatusBar>

namespace lumeris {
namespace {

struct PaneSpec {
    QLabel *TDeviceStatusPanes::*Member;
    const char *Name;
    const char *Hint;
    const char *Caption;
    int Width;
};

// In the order they sit on the status bar.
constexpr PaneSpec Panes[] = {
    {&TDeviceStatusPanes::PanelDrkFile, "PanelDrkFile", "Dark File Status", "Drk:OFF", 60},
    {&TDeviceStatusPanes::PanelRefFile, "PanelRefFile", "Reference File Status", "Ref:OFF", 60},
    {&TDeviceStatusPanes::PaneDrkFlag, "PaneDrkFlag", "Dark Compensation  Status", "DC:OFF", 55},
    {&TDeviceStatusPanes::PaneETCFlag, "PaneETCFlag", "ETC Status", "ETC:OFF", 55},
    {&TDeviceStatusPanes::PaneRRCFlag, "PaneRRCFlag", "RRC Status", "RRC:OFF", 55},
    {&TDeviceStatusPanes::PaneMode, "PaneMode", "Pixel Monitoring Mode", "P0", 30},
    {&TDeviceStatusPanes::PaneCursor, "PaneCursor", "Cursor Information", "x:0;y:0", 200},
    {&TDeviceStatusPanes::PaneExpTime, "PaneExpTime", "ExposureTime", "1", 60},
    {&TDeviceStatusPanes::PaneOverFlowFlag, "PaneOverFlowFlag", "Saturation Status", "Normal", 50},
    {&TDeviceStatusPanes::PaneTrigFlag, "PaneTrigFlag", "Triggering Status", "", 30},
    {&TDeviceStatusPanes::PaneTrigEvent, "PaneTrigEvent", "Triggering Event Count", "", 40},
    {&TDeviceStatusPanes::PaneTimeStamp, "PaneTimeStamp", "TimeStamp", "", 70},
    {&TDeviceStatusPanes::PaneDebugInfo, "PaneDebugInfo", "Debug Infomation", "", 50},
    {&TDeviceStatusPanes::PaneIrrad, "PaneIrrad", "Total Irradiance", "", 70},
    {&TDeviceStatusPanes::PaneIllu, "PaneIllu", "total Iluminance", "", 70},
};

QString FromView(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

// Shown in red while on, in the default colour otherwise.
void ShowFlag(QLabel &Pane, const QString &Text, bool Red) {
    Pane.setText(Text);
    if (Red) {
        QPalette palette = Pane.palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        Pane.setPalette(palette);
    } else {
        Pane.setPalette(QPalette());
    }
}

void ShowCompensation(QLabel &Pane, const char *What, bool On) {
    ShowFlag(Pane, QStringLiteral("%1:%2").arg(QLatin1String(What), On ? "ON" : "OFF"), On);
}

} // namespace

TDeviceStatusPanes::TDeviceStatusPanes(QStatusBar &Bar) {
    for (const PaneSpec &p : Panes) {
        auto *pane = new QLabel(QString::fromUtf8(p.Caption), &Bar);
        pane->setObjectName(QLatin1String(p.Name));
        pane->setToolTip(QString::fromUtf8(p.Hint));
        pane->setAccessibleName(QString::fromUtf8(p.Hint));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setMinimumWidth(p.Width);
        pane->setAlignment(Qt::AlignCenter);
        Bar.addWidget(pane);
        this->*p.Member = pane;
    }
    PaneRRCFlag->setEnabled(false);
}

QLabel *TDeviceStatusPanes::Find(std::string_view Name) const {
    for (const PaneSpec &p : Panes)
        if (Name == p.Name) return this->*p.Member;
    return nullptr;
}

void TDeviceStatusPanes::ShowFrame(const TSpectrometerFrameProperty &Prop, double Irradiance, double Illuminance) {
    PaneExpTime->setNum(Prop.ExposureTime);
    if (const auto flag = SaturationPaneText(Prop.OverSaturated)) PaneOverFlowFlag->setText(FromView(*flag));
    PaneTrigFlag->setNum(Prop.TriggerOccurred);
    PaneTrigEvent->setNum(Prop.TriggerEventCount);
    PaneTimeStamp->setNum(Prop.TimeStamp);
    PaneDebugInfo->setNum(Prop.LightShieldAverageValue);
    PaneIrrad->setText(QString::fromStdString(IrradiancePaneText(Irradiance)));
    PaneIllu->setText(QString::fromStdString(IrradiancePaneText(Illuminance)));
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

void TDeviceStatusPanes::ShowCursor(const QString &Text) { PaneCursor->setText(Text); }

} // namespace lumeris
