// The spectrum data file (.kvd) and its CSV and text forms: everything the
// application holds about the current measurement, one line per value and
// one row per pixel. The data viewer reads the .kvd form back.
#pragma once

#include "colour_results.h"
#include "kv_datatypes.h"
#include "kv_ole_date.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

class TSpectrometer;

// The columns of the data rows, in file order (Ref before Dark).
inline constexpr std::array<std::string_view, 22> SpectrumFileColumns{
    "PixelNo",   "Wavelength", "CCD_1",     "CCD_2",      "CCD_3",      "Calib_1",   "Calib_2", "Calib_3",
    "DarkSub_1", "DarkSub_2",  "DarkSub_3", "%T/R_1",     "%T/R_2",     "%T/R_3",    "Ref",     "Dark",
    "Absorb_1",  "Absorb_2",   "Absorb_3",  "AbsIrrad_1", "AbsIrrad_2", "AbsIrrad_3"};

// The 21 arrays after the pixel number, in the order of the file's columns
// and of the SPC export's subfiles. Each points into S.
std::array<const kv::T1DRealArray *, 21> SpectrumFileArrays(const TSpectrometer &S);

// The file's whole text for Desc (its Ext picks the colour block's form,
// its Delimiter separates fields, Colour gives the colour values of its
// labelled block), written at Time. The dark compensation and ETC flags are
// those series 0's frame was grabbed with. Lines end in CR LF;
// every number has "." as its decimal separator whatever the locale.
// Throws std::out_of_range when an array is shorter than PixelCount, or
// when the CSV and text forms need the irradiance unit name of an AIC
// UnitIndex outside 0..2.
std::string BuildSpectrumFile(const TSpectrometer &S, const TColourResults &Colour,
                              const std::optional<std::vector<std::string>> &Comments,
                              const kv::tKV_FT_Descriptor &Desc, const kv::CivilDateTime &Time);

// The comment lines a save writes: the user's, then IrradianceOffsetNote
// when a held series' absolute irradiance includes the sensor's offset.
std::optional<std::vector<std::string>> SavedComments(const TSpectrometer &S,
                                                      const std::optional<std::vector<std::string>> &Comments);

// Writes BuildSpectrumFile's text (with the local time now, the colour
// values computed afresh from the arrays written and SavedComments) whole:
// on any
// failure the file keeps its old content, or stays absent. Throws
// kv::IoError, or what BuildSpectrumFile throws.
void SaveSpectrumFile(const std::filesystem::path &FileName, const kv::tKV_FT_Descriptor &Desc, const TSpectrometer &S,
                      const std::optional<std::vector<std::string>> &Comments);

// ---- File names of the save commands.

// Save As's file types by the dialog's 1-based filter index: 1 the spectrum
// data file, 2 CSV, 3 text, anything else the spectrum data file.
const kv::tKV_FT_Descriptor &SaveAsDescriptor(int FilterIndex);

// The extension rules of the save commands. Save As (ReplaceOtherExt
// false): a name without an extension gets "." and Desc's Ext. Toolbar
// saves (true): besides, a name with another extension (compared without
// regard to case) gets it replaced.
std::filesystem::path FileNameForSave(const std::filesystem::path &Chosen, const kv::tKV_FT_Descriptor &Desc,
                                      bool ReplaceOtherExt);

// A descriptor's filter ("Text(*.txt)|*.txt|..." pairs) as the lines of a
// file dialog's filter list, each pattern in lower and upper case so that
// names written on Windows are listed too: "Text(*.txt) (*.txt *.TXT)".
std::vector<std::string> DialogFilters(std::string_view PipeFilter);

// ---- The main chart's values as text.

// One series of the chart as the export writes it.
struct ChartExportSeries {
    int Index = 0; // in the chart's series list, from 0
    std::vector<double> X;
    std::vector<double> Y;
};

// The chart export: the time line, each title line and an empty line, the
// header "XData" d "Series_<index>" d ..., then per point of the first
// series its x and the y of every series in the general form (an empty
// field where a series has fewer points). Numbers use DecimalSeparator.
std::string BuildChartExport(const std::vector<ChartExportSeries> &Series, const std::vector<std::string> &TitleLines,
                             char Delimiter, char DecimalSeparator, const kv::CivilDateTime &Time);

} // namespace lumeris
