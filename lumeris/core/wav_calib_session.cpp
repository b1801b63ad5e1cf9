/*
 * Connects the calibration table with set files, table files, the fit and the spectrometer.
 * Wavelengths are loaded and pixels filled in first, then Fit stores its coefficients as the
 * session's state, and SaveCoefficients passes on that stored state, not the table, so table edits
 * made after a fit have no effect until the next one.
 */
#include "wav_calib_session.h"

#include "spectrometer.h"
#include "wavelength_sets.h"

#include <stdexcept>

namespace lumeris {

std::vector<std::string> TWavCalibSession::SetNames(const std::filesystem::path &SetFile) {
    const TWavelengthSetFile sets(SetFile);
    std::vector<std::string> names;
    for (int i = 1; i <= sets.Count(); ++i) names.push_back(sets.Name(i, "Set_" + std::to_string(i)));
    return names;
}

std::optional<std::string> TWavCalibSession::LoadSet(const std::filesystem::path &SetFile, int Number) {
    const TWavelengthSetFile::TLines lines = TWavelengthSetFile(SetFile).CalibrationLines(Number);
    // The table is filled before the problem is looked at, so a faulty set also replaces the
    // wavelengths that were there.
    Table_.LoadWavelengths(lines.Wavelengths);
    if (lines.Problem.empty()) return std::nullopt;
    return lines.Problem;
}

void TWavCalibSession::SaveTable(const std::filesystem::path &FileName) const {
    // CalLines converts the whole table before WriteCalTable is entered, so a bad cell throws
    // while the file is still untouched.
    WriteCalTable(FileName, Table_.CalLines());
}

void TWavCalibSession::LoadTable(const std::filesystem::path &FileName) { Table_.LoadCalLines(ReadCalTable(FileName)); }

TWavCalibFit TWavCalibSession::Fit(int Terms) {
    // The result goes into a local first: if the fit throws, the assignment below is not reached
    // and the earlier coefficients survive.
    const TWavCalibFit fit = FitWavelengthCalibration(Table_.FitPoints(), Terms);
    FittedWavCal_ = fit.Para;
    return fit;
}

int TWavCalibSession::FillPixel(int Row, int Pixel) {
    Table_.SetCell(Row, TWavCalibTable::PixelColumn, QString::number(Pixel));
    // With five rows, filling row 2 returns 3 and filling row 4 returns 4, so repeated picks walk
    // down the table and stop at its end.
    return Row + 1 < Table_.Rows() ? Row + 1 : Row;
}

void TWavCalibSession::SaveCoefficients(TSpectrometer &Spectrometer) const {
    // Only the copy handed over is rounded; the session keeps its coefficients at full precision.
    // A result other than 1 counts as failure.
    if (Spectrometer.SaveWavCalPara(StoredWavCalibPara(FittedWavCal_)) != 1)
        throw std::runtime_error(SaveWavCalErrorText);
}

} // namespace lumeris
