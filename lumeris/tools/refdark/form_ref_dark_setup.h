// The reference and dark setup dialog: takes the current spectrum as the
// reference or dark spectrum, saves either to a text file, loads either from
// one, and chooses whether they are loaded when the application starts.
#pragma once

#include "app_context.h"
#include "ref_dark_setup.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QLineEdit;

namespace Ui {
class TFormRefDarkSetup;
}

namespace lumeris {

class TFormRefDarkSetup final : public QDialog {
    Q_OBJECT

  public:
    // Files asks for the names of the files to save and to load; its
    // dialogs start in the folder of the file last used, or in DataPath.
    TFormRefDarkSetup(const AppContext &Ctx, IFileDialogs &Files, TSpectrometer &Spectrometer,
                      TSpectrometerRefDrkFileCtrl &Settings, std::filesystem::path DataPath, QWidget *Parent = nullptr);
    ~TFormRefDarkSetup() override;

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    void FormShow();
    void SaveSpectrumToArray(TRefDarkKind Kind);
    void SaveArrayToFile(TRefDarkKind Kind);
    void LoadFile(TRefDarkKind Kind);
    void BtnOKClick();
    QLineEdit &NameEdit(TRefDarkKind Kind) const;
    // The user's answer, or an empty name when the user cancelled.
    QString ChooseFile(bool Save, TRefDarkKind Kind);
    // Runs a command; a failure is shown to the user.
    template <class F> void Guarded(F &&Command);

    AppContext Ctx_;
    IFileDialogs &Files_;
    std::filesystem::path DataPath_;
    TRefDarkSetup Setup_;
    std::unique_ptr<Ui::TFormRefDarkSetup> Ui_;
};

} // namespace lumeris
