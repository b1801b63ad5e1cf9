// The reference and dark setup dialog: takes the current spectrum as the
// reference or dark spectrum, saves either to a text file, loads either from
// one, and chooses whether they are loaded when the application starts.
#pragma once

#include "app_context.h"
#include "ref_dark_setup.h"

#include <QDialog>

#include <memory>

class QFileDialog;
class QLineEdit;

namespace Ui {
class TFormRefDarkSetup;
}

namespace lumeris {

class TFormRefDarkSetup final : public QDialog {
    Q_OBJECT

  public:
    TFormRefDarkSetup(const AppContext &Ctx, TSpectrometer &Spectrometer, TSpectrometerRefDrkFileCtrl &Files,
                      QWidget *Parent = nullptr);
    ~TFormRefDarkSetup() override;

    // The save and open dialogs, run through the context's dialog runner.
    QFileDialog &SaveDialog() const { return *SaveDialog_; }
    QFileDialog &OpenDialog() const { return *OpenDialog_; }

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    void FormShow();
    void SaveSpectrumToArray(TRefDarkKind Kind);
    void SaveArrayToFile(TRefDarkKind Kind);
    void LoadFile(TRefDarkKind Kind);
    void BtnOKClick();
    QLineEdit &NameEdit(TRefDarkKind Kind) const;
    // The dialog's answer, or an empty name when the user cancelled.
    QString ChooseFile(QFileDialog &Dialog, TRefDarkKind Kind);
    // Runs a command; a failure is shown to the user.
    template <class F> void Guarded(F &&Command);

    AppContext Ctx_;
    TRefDarkSetup Setup_;
    std::unique_ptr<Ui::TFormRefDarkSetup> Ui_;
    QFileDialog *SaveDialog_ = nullptr;
    QFileDialog *OpenDialog_ = nullptr;
};

} // namespace lumeris
