// The CIE chromaticity charts (CIE 1931 x, y and CIE 1976 u', v') of the
// display and the viewer: fixed axes, one point series drawn as a cross, and
// the chromaticity diagram as the plot area's background, registered with
// the plot coordinates whatever range the axes show.
#pragma once

class QString;

namespace lumeris {

class Chart;

// System 0 (CIE 1931) or 2 (CIE 1976). Both axes run 0..AxisMax with ticks
// every 0.1 labelled with up to Decimals decimals; no title, legend or
// zoom. Returns the index of the marker series, titled SeriesTitle.
int SetupChromaticityChart(Chart &Target, int System, double AxisMax, int Decimals, const QString &SeriesTitle);

} // namespace lumeris
