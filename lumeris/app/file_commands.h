// The main window's file commands: loading and saving spectrum data files,
// the SPC export, the main chart's values, picture and print-out, and the
// parameter import. Each command asks for its file through IFileDialogs,
// does nothing when the user cancels, and writes every file whole, so a
// failed save leaves an earlier file of that name as it was.
#pragma once

#include "kv_datatypes.h"
#include "seams.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace lumeris {

struct AppGlobals;
class Chart;
class IDialogRunner;
class IUserMessages;

// A spectrometer object with pixels and a raw series 0: what the toolbar
// saves need.
bool HasSpectrumData(const AppGlobals &G);

// Why the spectrum saves refuse before the first grabbed frame.
inline constexpr std::string_view NoSpectrumToSave =
    "No spectrum has been grabbed yet: grab one before saving the spectrum.";

class TFileCommands {
  public:
    struct Surroundings {
        IUserMessages &Messages;
        IDialogRunner &Dialogs;
        IFileDialogs &Files;
        // A yes/no question; true for yes.
        std::function<bool(std::string_view)> AskYesNo;
        // The display's main chart, or null while there is none.
        std::function<Chart *()> MainChart;
        // Opens a spectrum data file in a viewer window of its own.
        std::function<void(const std::filesystem::path &)> OpenDataFile;
    };

    TFileCommands(AppGlobals &G, Surroundings S);

    void MainMenuFileLoadClick();
    void MainMenuFileSaveAsClick();
    // TBtnSave, TBtnSaveAsTxt and TBtnSaveAsCsv: the file type of the button.
    void TBtnSaveClick(const kv::tKV_FT_Descriptor &Desc);
    void MainMenuFileExportToSPCClick();
    void MainMenuFileSaveMainChartAsTextClick();
    void MainMenuFileSaveMainChartAsCSVClick();
    void MainMenuFileSaveMainChartAsbmpClick();
    void MainMenuFileSaveMainChartAspdfClick();
    void MainMenuFileSaveMainChartPrintClick();
    void MainMenuFileImportParameterClick();

    // The save dialog's folder, kept from one save to the next.
    const QString &SaveFolder() const { return SaveFolder_; }

  private:
    // Whether series 0 holds a grabbed frame; tells the user when not.
    bool SpectrumGrabbed();
    // The save dialog with an empty name, in the folder of the last save
    // (DataPath while that is not a folder). DialogConfirms: the dialog asks
    // before replacing the name chosen, as that is the name written.
    std::optional<FileDialogAnswer> AskSaveName(std::string_view Filter, std::string_view Ext,
                                                bool DialogConfirms = true);
    // Final, the name after the extension rules, when it does not exist or
    // the user agrees to replace it; nothing when declined.
    std::optional<std::filesystem::path> Confirmed(const std::filesystem::path &Final);
    void SaveChartValues(std::string_view Filter, std::string_view Ext, char Delimiter, char DecimalSeparator);
    void Remember(const std::filesystem::path &Written);

    AppGlobals &G;
    Surroundings S_;
    QString SaveFolder_;
    QString OpenFolder_;
};

} // namespace lumeris
