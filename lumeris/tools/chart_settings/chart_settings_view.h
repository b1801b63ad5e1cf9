// What the chart settings dialog asks of the display frame: each "Apply"
// re-applies its part of the settings to the chart it belongs to.
#pragma once

namespace lumeris {

class Chart;

class IChartSettingsView {
  public:
    virtual ~IChartSettingsView() = default;
    virtual void UpdateChartTitles() = 0;
    virtual void UpdateMainChartXAxis(bool Redraw) = 0;
    virtual void UpdateMainChartYAxis() = 0;
    virtual void ApplyMainChartColors() = 0;
    virtual void UpdateBtmChartXAxis(bool Redraw) = 0;
    virtual void UpdateBtmChartYAxis() = 0;
    virtual void ApplyBtmChartColors() = 0;
    // Whether the display offers the wavelength unit (its unit button).
    virtual bool IsUnitButtonEnabled() const = 0;
    // The charts whose series colours the series buttons edit directly.
    virtual Chart &MainChart() const = 0;
    virtual Chart &BtmChart() const = 0;
};

} // namespace lumeris
