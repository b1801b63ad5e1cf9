/*
 * Moves reference and dark spectra between the spectrometer object, text files and the record of
 * file settings. A TRefDarkKind selects the side at each step: the setter in Apply, and the field
 * of the record in NameOf and LoadOnStartOf. The class holds only references, so the spectrometer
 * and the record must both outlive it.
 */
#include "ref_dark_setup.h"

#include "kv_text_files.h"
#include "spectrometer.h"

#include <stdexcept>

namespace lumeris {

namespace {

const char *KindName(TRefDarkKind Kind) { return Kind == TRefDarkKind::Reference ? "reference" : "dark"; }

// The remembered file name and the start-up choice of one kind.
template <class Files> auto &NameOf(Files &F, TRefDarkKind Kind) {
    // Returns the field itself, so a caller can assign through it; a const record yields a const
    // field.
    return Kind == TRefDarkKind::Reference ? F.RefFileName : F.DarkFileName;
}
template <class Files> auto &LoadOnStartOf(Files &F, TRefDarkKind Kind) {
    return Kind == TRefDarkKind::Reference ? F.LoadRefOnStart : F.LoadDarkOnStart;
}

} // namespace

std::vector<double> LoadRefDarkFile(TRefDarkKind Kind, const std::filesystem::path &FileName, std::int32_t PixelCount) {
    try {
        return kv::LoadRealArrayFromTextExactly(FileName, PixelCount);
    } catch (const std::exception &e) {
        // Any standard exception is turned into a runtime_error here, so its original type is lost
        // and only its text is kept. The "\r" becomes a line break in the message box.
        throw std::runtime_error(std::string("The ") + KindName(Kind) + " file " + FileName.string() +
                                 " was not loaded:\r" + e.what());
    }
}

TRefDarkSetup::TRefDarkSetup(TSpectrometer &Spectrometer, TSpectrometerRefDrkFileCtrl &Files)
    : S_(Spectrometer), Files_(Files) {}

void TRefDarkSetup::Apply(TRefDarkKind Kind, const std::vector<double> &Values) {
    if (Kind == TRefDarkKind::Reference)
        S_.SetRefData(Values, false);
    else
        S_.SetDarkData(Values, false);
}

void TRefDarkSetup::TakeCurrentSpectrum(TRefDarkKind Kind) {
    // An empty series would become a reference or dark of zeros.
    if (!S_.SeriesHeld[0])
        throw std::runtime_error(std::string("No spectrum has been grabbed yet: grab one before saving the current "
                                             "spectrum into the ") +
                                 KindName(Kind) + " array.");
    // The remembered file name is not touched, since this spectrum comes from no file.
    Apply(Kind, S_.Series[0].Calib);
}

void TRefDarkSetup::SaveToFile(TRefDarkKind Kind, const std::filesystem::path &FileName) {
    const auto &values = Kind == TRefDarkKind::Reference ? S_.Ref : S_.Dark;
    kv::SaveRealArrayToText(FileName, static_cast<int>(values.size()), values);
    // Reached only when the write has not thrown, so a failed save keeps the earlier name.
    NameOf(Files_, Kind) = FileName.string();
}

void TRefDarkSetup::LoadFromFile(TRefDarkKind Kind, const std::filesystem::path &FileName) {
    // The file is read in full before Apply runs, and the name changes last, so a file with 2047
    // values for 2048 pixels throws with the old spectrum and name in place.
    Apply(Kind, LoadRefDarkFile(Kind, FileName, S_.PixelCount));
    NameOf(Files_, Kind) = FileName.string();
}

const std::string &TRefDarkSetup::FileName(TRefDarkKind Kind) const { return NameOf(Files_, Kind); }

bool TRefDarkSetup::LoadOnStart(TRefDarkKind Kind) const { return LoadOnStartOf(Files_, Kind); }

// Changes only the record in memory; nothing is loaded or written here.
void TRefDarkSetup::SetLoadOnStart(TRefDarkKind Kind, bool On) { LoadOnStartOf(Files_, Kind) = On; }

} // namespace lumeris
