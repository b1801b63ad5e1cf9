/*
 * Turns the buttons of the reference and dark setup dialog into calls on a TRefDarkSetup, which
 * holds the spectra and does the file work. The save and load buttons run through Guarded, so a
 * failure ends as a message and the dialog stays open. One set of methods serves both spectra: the
 * TRefDarkKind passed along picks the name field and the remembered file. Showing the dialog fills
 * its fields from the setup, and OK writes the two start-up choices back.
 */
#include "form_ref_dark_setup.h"

#include "event_log.h"
#include "tool_forms.h"
#include "ui_FormRefDarkSetup.h"

#include <QFileInfo>

#include <exception>

namespace lumeris {

TFormRefDarkSetup::TFormRefDarkSetup(const AppContext &Ctx, IFileDialogs &Files, TSpectrometer &Spectrometer,
                                     TSpectrometerRefDrkFileCtrl &Settings, std::filesystem::path DataPath,
                                     QWidget *Parent)
    : QDialog(Parent), Ctx_(Ctx), Files_(Files), DataPath_(std::move(DataPath)), Setup_(Spectrometer, Settings),
      Ui_(std::make_unique<Ui::TFormRefDarkSetup>()) {
    Ui_->setupUi(this);
    AddEvent("Create TFormRefDarkSetup");

    using K = TRefDarkKind;
    const auto on = [this](QPushButton *Button, auto Command) {
        // The connection keeps its own copy of the command, because the parameter of this helper
        // is gone long before a button is clicked.
        connect(Button, &QPushButton::clicked, this, [this, Command] { Guarded(Command); });
    };
    on(Ui_->BitBtnSaveSpectrumToRefArray, [this] { SaveSpectrumToArray(K::Reference); });
    on(Ui_->BitBtnSaveRefArrayToFile, [this] { SaveArrayToFile(K::Reference); });
    on(Ui_->BitBtnLoadRefFile, [this] { LoadFile(K::Reference); });
    on(Ui_->BitBtnSaveSpectrumToDarkArray, [this] { SaveSpectrumToArray(K::Dark); });
    on(Ui_->BitBtnSaveDarkArrayToFile, [this] { SaveArrayToFile(K::Dark); });
    on(Ui_->BitBtnLoadDarkFile, [this] { LoadFile(K::Dark); });
    connect(Ui_->BtnOK, &QPushButton::clicked, this, &TFormRefDarkSetup::BtnOKClick);
    // Cancel ends with 2, while Escape goes through QDialog::reject() and ends with 0, so a caller
    // has to treat both as cancelled.
    connect(Ui_->BtnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

TFormRefDarkSetup::~TFormRefDarkSetup() { AddEvent("Destroy TFormRefDarkSetup"); }

// Exceptions must not travel out of a slot into Qt's signal code, so they end here. Anything not
// derived from std::exception still passes through.
template <class F> void TFormRefDarkSetup::Guarded(F &&Command) {
    try {
        Command();
    } catch (const std::exception &e) {
        Ctx_.Messages.Error(e.what());
    }
}

void TFormRefDarkSetup::showEvent(QShowEvent *Event) {
    // Filled before the base class handles the event, so the dialog appears with the current
    // values.
    FormShow();
    QDialog::showEvent(Event);
}

void TFormRefDarkSetup::FormShow() {
    Ui_->CheckBoxLoadRef->setChecked(Setup_.LoadOnStart(TRefDarkKind::Reference));
    Ui_->CheckBoxLoadDark->setChecked(Setup_.LoadOnStart(TRefDarkKind::Dark));
    for (const TRefDarkKind kind : {TRefDarkKind::Reference, TRefDarkKind::Dark})
        NameEdit(kind).setText(QString::fromStdString(Setup_.FileName(kind)));
}

QLineEdit &TFormRefDarkSetup::NameEdit(TRefDarkKind Kind) const {
    return Kind == TRefDarkKind::Reference ? *Ui_->EditRefName : *Ui_->EditDarkname;
}

QString TFormRefDarkSetup::ChooseFile(bool Save, TRefDarkKind Kind) {
    FileDialogRequest request;
    request.Save = Save;
    // Both letter cases: the files may come from a system that ignored them.
    request.Filters = {Save ? QStringLiteral("Text files (*.txt *.TXT)")
                            : QStringLiteral("Text File (*.txt *.Txt *.TXT)")};
    if (Save) request.DefaultSuffix = QStringLiteral("txt");
    const std::string &name = Setup_.FileName(Kind);
    // With /data/ref/a.txt remembered for this kind, the dialog is given /data/ref. With no name
    // remembered, folder stays null and DataPath_ is the other place on offer.
    QString folder = name.empty() ? QString() : QFileInfo(QString::fromStdString(name)).absolutePath();
    const auto file = AskFileName(Files_, *this, request, folder, DataPath_);
    return file ? QString::fromStdString(file->string()) : QString();
}

void TFormRefDarkSetup::SaveSpectrumToArray(TRefDarkKind Kind) { Setup_.TakeCurrentSpectrum(Kind); }

void TFormRefDarkSetup::SaveArrayToFile(TRefDarkKind Kind) {
    const QString file = ChooseFile(true, Kind);
    if (file.isEmpty()) return;
    // The field changes only after the save has returned: an exception skips the next line and
    // leaves the old name showing.
    Setup_.SaveToFile(Kind, file.toStdString());
    NameEdit(Kind).setText(file);
}

void TFormRefDarkSetup::LoadFile(TRefDarkKind Kind) {
    const QString file = ChooseFile(false, Kind);
    if (file.isEmpty()) return;
    // The same order as in saving, so a file that fails to load never shows up as the current one.
    Setup_.LoadFromFile(Kind, file.toStdString());
    NameEdit(Kind).setText(file);
}

// Only the start-up choices wait for "OK": saved and loaded file names are
// kept at once, also when the dialog is cancelled.
void TFormRefDarkSetup::BtnOKClick() {
    Setup_.SetLoadOnStart(TRefDarkKind::Reference, Ui_->CheckBoxLoadRef->isChecked());
    Setup_.SetLoadOnStart(TRefDarkKind::Dark, Ui_->CheckBoxLoadDark->isChecked());
    // 1 equals QDialog::Accepted.
    done(1);
}

} // namespace lumeris
