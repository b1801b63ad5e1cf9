// The data viewer's colour values: computed once from the file it read, and
// the texts of its CIE tab and the spectrum export of that tab.
#pragma once

#include "colour_results.h"
#include "spectrum_file_reader.h"

#include <QStringList>

#include <optional>
#include <string>

namespace lumeris {

// The views of the viewer's CIE tab, the items of its "View" group.
enum TCIEView : int { cvDarkSubtracted = 0, cvTvR = 1, cvAbsIrradiance = 2 };

// The display kind (TDisplayKind) of a CIE view, which the colour report
// is made for.
int DisplayKindOfCIEView(int View);

// The colour values of the file's series 0, computed with its own colour
// settings. All zero without a colour block or a valid wavelength
// calibration. The dark-subtracted, %T/R and absolute-irradiance values are
// three blocks; a range that leaves the spectrum ends its block and leaves
// that block's remaining values at 0. The absolute irradiance is cut to the
// file's absolute range, as the main window cuts it, so that a saved frame
// shows the values the window showed and saved.
TColourResults ComputeViewerColour(const TSpectrumFileContent &File);

TColourRanges ColourRangesOf(const TSpectrumFileContent &File);

// The spectrum of a view on the 360..830 nm grid.
const kv::TColorGrid &ViewSpectrum(const TColourResults &Values, int View);
// The CIE 1931 x, y and CIE 1976 u', v' of a view.
struct TViewChromaticity {
    double X = 0, Y = 0, U = 0, V = 0;
};
TViewChromaticity ViewChromaticity(const TColourResults &Values, int View);

// The note on the absolute irradiance's offset that the file's comments
// carry, as its writer saw the frames it holds; none without one.
std::optional<std::string> FileOffsetNote(const TSpectrumFileContent &File);

// The lines of the CIE tab's memo for a view; UnitIndex names the
// irradiance unit (std::out_of_range outside 0..2, absolute view only).
// The absolute view shows OffsetNote first, above the values.
QStringList CIEInfoLines(const TColourResults &Values, int View, int UnitIndex,
                         const std::optional<std::string> &OffsetNote);

// The export of a view's spectrum: 471 lines "w," and the value in the
// data file's 23-character form, each ending in CR LF.
std::string SpectrumCsvText(const kv::TColorGrid &Spectrum);

} // namespace lumeris
