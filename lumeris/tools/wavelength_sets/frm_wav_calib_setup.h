// The wavelength-set editor: lists the sets of "WavelengthSets.ini", shows
// one set's wavelengths, and adds, edits and deletes sets, with lines picked
// from the built-in mercury and argon lamp tables. Sets 1..3 are fixed: the
// editor neither edits nor deletes them. The file is read again each time
// the list is shown and written whole after each change.
#pragma once

#include "seams.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

class QTableWidget;

namespace Ui {
class TFrmWavCalibSetup;
}

namespace lumeris {

class TFrmWavCalibSetup final : public QDialog {
    Q_OBJECT

  public:
    // FileName is "WavelengthSets.ini" in AppData; a missing file lists no
    // sets and is created by the first save. AskYesNo asks the user a
    // question and returns true for Yes.
    TFrmWavCalibSetup(std::filesystem::path FileName, IUserMessages &Messages,
                      std::function<bool(std::string_view)> AskYesNo, QWidget *Parent = nullptr);
    ~TFrmWavCalibSetup() override;

    const std::filesystem::path &IniFileName() const { return IniFileName_; }

    // The last row whose cell in Column equals Text without regard to case
    // in the user's locale; -1 when none does.
    static int FindRow(const QString &Text, const QTableWidget &Grid, int Column);

    // Handlers, public for the tests.
    void FormShow();
    void StringGridCalibSetSelectCell(int Row);
    void ToolBarBtnAddSetClick();
    void ToolBarBtnDelSetClick();
    void BitBtnCalibSetEditClick();
    void ComboBoxlampTypeChange(int Index);
    void BitBtnAddWavelengthClick();
    void BitBtnRemoveWavelengthClick();
    void BitBtnSaveClick();
    void BitBtnCancelClick();

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    void ShowEditPage();
    // Row of the set list that is selected, from 0 (set 1); 0 when none is.
    int CurrentSetRow() const;
    template <class F> void Guarded(F &&Command);

    std::filesystem::path IniFileName_;
    IUserMessages &Messages_;
    std::function<bool(std::string_view)> AskYesNo_;
    std::unique_ptr<Ui::TFrmWavCalibSetup> Ui_;
};

} // namespace lumeris
