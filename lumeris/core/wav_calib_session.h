// The wavelength-calibration tab's work without its widgets: the table, the
// named sets it is filled from, its .cal files, the fit, and the save of the
// fitted coefficients through the spectrometer object.
#pragma once

#include "wav_calib_fit.h"
#include "wav_calib_table.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumeris {

class TSpectrometer;

// Shown when the coefficients could not be saved.
inline constexpr const char *SaveWavCalErrorText = "Save Wavelength Calib Para Error";

class TWavCalibSession {
  public:
    TWavCalibTable &Table() { return Table_; }
    const TWavCalibTable &Table() const { return Table_; }
    // The last fit; invalid (all zero) until a fit has succeeded.
    const TWavCalibPara &FittedWavCal() const { return FittedWavCal_; }

    // The names of the sets in SetFile, set 1 first ("Set_" + i for a set
    // without a name); none when the file is missing.
    static std::vector<std::string> SetNames(const std::filesystem::path &SetFile);
    // Fills the table from set Number (from 1) of SetFile. A set without
    // lines to offer (a damaged one) leaves the table empty and gives the
    // message that names the set and its fault; nothing when the set loads.
    std::optional<std::string> LoadSet(const std::filesystem::path &SetFile, int Number);

    // The table to a .cal file, written whole; a cell that is not a number
    // throws naming its row and writes nothing.
    void SaveTable(const std::filesystem::path &FileName) const;
    // A .cal file into the table, whole or not at all (CalFileError).
    void LoadTable(const std::filesystem::path &FileName);

    // Fits the rows with a pixel (FitPoints, FitWavelengthCalibration) and
    // keeps the result as FittedWavCal; a refusal or failure leaves
    // FittedWavCal as it was.
    TWavCalibFit Fit(int Terms);

    // Writes Pixel into the pixel cell of Row and returns the row that is
    // current next: the one below, or Row when it is the last.
    int FillPixel(int Row, int Pixel);

    // FittedWavCal, as the library stores it, applied and saved through the
    // spectrometer object; std::runtime_error SaveWavCalErrorText when the
    // record is invalid or the library fails.
    void SaveCoefficients(TSpectrometer &Spectrometer) const;

  private:
    TWavCalibTable Table_;
    TWavCalibPara FittedWavCal_{};
};

} // namespace lumeris
