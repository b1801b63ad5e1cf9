// The reference and dark spectra as the setup dialog handles them: taken
// from the current spectrum, saved to and loaded from text files, and the
// choice of loading them when the application starts. No widgets: the
// dialog drives this class.
#pragma once

#include "app_records.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumeris {

class TSpectrometer;

enum class TRefDarkKind { Reference, Dark };

// Reads a reference or dark spectrum file for a sensor of PixelCount pixels:
// exactly one finite value per pixel. Throws std::runtime_error with the
// message the user sees, naming the file and what is wrong with it.
std::vector<double> LoadRefDarkFile(TRefDarkKind Kind, const std::filesystem::path &FileName, std::int32_t PixelCount);

class TRefDarkSetup {
  public:
    TRefDarkSetup(TSpectrometer &Spectrometer, TSpectrometerRefDrkFileCtrl &Files);

    // The calibrated spectrum of series 0 becomes the reference or dark
    // spectrum (not saved to a file). Throws std::runtime_error with the
    // message for the user while series 0 holds no grabbed frame; the
    // spectrometer object's error propagates when it refuses the spectrum.
    void TakeCurrentSpectrum(TRefDarkKind Kind);
    // Writes the current reference or dark spectrum to FileName, which then
    // becomes the remembered file name. Throws kv::IoError; the name stays.
    void SaveToFile(TRefDarkKind Kind, const std::filesystem::path &FileName);
    // Reads FileName (LoadRefDarkFile) and makes it the reference or dark
    // spectrum and the remembered file name; a refused file changes nothing
    // and throws with the message for the user.
    void LoadFromFile(TRefDarkKind Kind, const std::filesystem::path &FileName);

    const std::string &FileName(TRefDarkKind Kind) const;
    bool LoadOnStart(TRefDarkKind Kind) const;
    void SetLoadOnStart(TRefDarkKind Kind, bool On);

  private:
    void Apply(TRefDarkKind Kind, const std::vector<double> &Values);

    TSpectrometer &S_;
    TSpectrometerRefDrkFileCtrl &Files_;
};

} // namespace lumeris
