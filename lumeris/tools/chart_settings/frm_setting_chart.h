// The chart settings dialog: the graph title, each chart's x unit and
// ranges, y range, colour theme and series colours. Every "Apply" stores its
// part at once and has the display re-apply it; the settings reach the disk
// when the main window closes.
#pragma once

#include "app_records.h"
#include "chart_setting_rules.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace Ui {
class TFrmSettingChart;
}

namespace lumeris {

class Chart;
class IChartSettingsView;
class IUserMessages;

// The records the dialog edits: the upper (main) and lower (bottom) charts'
// settings and each one's custom colour set.
struct TChartSettingRecords {
    TChartSetting *Upper = nullptr;
    TChartSetting *Lower = nullptr;
    TChartColorSet *UpperCustom = nullptr;
    TChartColorSet *LowerCustom = nullptr;
};

class TFrmSettingChart final : public QDialog {
    Q_OBJECT
  public:
    // Asks for a colour starting from Start; nothing when the user cancels.
    using ColorPicker = std::function<std::optional<QColor>(QWidget *Over, const QColor &Start)>;

    // Messages, View (the display) and the records must outlive the dialog; without
    // the display or a record the "Apply" that needs it does nothing.
    TFrmSettingChart(IUserMessages &Messages, IChartSettingsView *View, TChartSettingRecords Records,
                     QWidget *Parent = nullptr);
    ~TFrmSettingChart() override;

    void SetColorPicker(ColorPicker Picker) { Pick_ = std::move(Picker); }
    // The seven colours being edited on the Color page shown.
    const TChartColorSet &WorkingColors() const { return Working_; }

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    enum Side { Upper = 0, Lower = 1 };
    // One chart's controls, found by their names.
    struct ChartControls {
        TChartSetting *Setting = nullptr;
        TChartColorSet *Custom = nullptr;
        QTabWidget *Pages = nullptr;
        QWidget *ColorPage = nullptr;
        QVBoxLayout *ColorLayout = nullptr;
        QButtonGroup *XUnit = nullptr, *XMode = nullptr, *YMode = nullptr;
        QWidget *XPixelPanel = nullptr, *XWavelengthPanel = nullptr, *YPanel = nullptr;
        QSpinBox *XPixelMin = nullptr, *XPixelMax = nullptr;
        QLineEdit *XMin = nullptr, *XMax = nullptr, *YMin = nullptr, *YMax = nullptr;
    };

    void FormShow();
    ChartControls FindControls(const char *Prefix, const char *YMinName);
    void BindControls(Side Chart);
    void ShowAxes(Side Chart);
    void ShowXPanels(Side Chart);
    void ShowYPanel(Side Chart);
    void ApplyX(Side Chart);
    void ApplyY(Side Chart);
    void BtnTitleClick();
    void ChartSelectClick(int Item);
    void ShowColorPage(Side Chart);
    void ThemeChange();
    void ShowElementColor();
    void ColorEditChartClick();
    void BtnChartColorClick();
    void PreviewColors();
    void SeriesColorClick(Side Chart, int Series, QAbstractButton *Button);
    void ShowSeriesColors();

    IUserMessages &Messages_;
    IChartSettingsView *Display_;
    std::unique_ptr<Ui::TFrmSettingChart> Ui_;
    std::array<ChartControls, 2> Charts_;
    QButtonGroup *ChartSelect_;
    Side ColorChart_ = Upper; // the chart whose Color page holds the colour controls
    TChartColorSet Working_ = DefaultColorSet;
    ColorPicker Pick_;
};

} // namespace lumeris
