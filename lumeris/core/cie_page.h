// What the display's CIE page shows for a view: the colour results as
// text, the view's relative spectrum over 360..830 nm and one marker on
// each chromaticity chart.
#pragma once

#include "kv_dataops.h"

#include <string>
#include <utility>
#include <vector>

namespace lumeris {

class TSpectrometer;

inline constexpr const char *NoCIEDefinitionText = "No CIE parameters definition for this display Option!";

struct TCIEPageContent {
    std::vector<std::string> MemoLines;
    std::vector<double> SpectrumX; // nm; empty for views without colour values
    std::vector<double> SpectrumY;
    std::pair<double, double> Point1931{0, 0}; // x, y
    std::pair<double, double> Point1976{0, 0}; // u', v'
};

// Views 4 (dark subtracted), 5 (%T/R) and 7 (absolute irradiance) have
// colour values; any other view gives the no-definition line and markers at
// (0, 0). Numbers in the general form with DecimalSeparator. Throws
// std::out_of_range for view 7 with an AIC unit index outside 0..2.
TCIEPageContent BuildCIEPage(const TSpectrometer &S, int DisplayKind, char DecimalSeparator);

} // namespace lumeris
