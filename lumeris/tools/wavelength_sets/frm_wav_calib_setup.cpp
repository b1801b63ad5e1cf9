/*
 * Shows the wavelength sets of one INI file on a list page and changes them on an edit page. No
 * set is kept in a member: the file, the grids and the current rows hold all the state, and list
 * row r stands for set r + 1. FormShow fills the list from the file, selecting a row fills the
 * detail grid, and editing copies that grid into the edit grid. Saving parses the edit grid,
 * writes the file and calls FormShow again, which also brings back the list page. Button clicks
 * run through Guarded, so an exception from a handler ends as a message to the user.
 */
#include "frm_wav_calib_setup.h"

#include "cell_numbers.h"
#include "number_texts.h"
#include "event_log.h"
#include "guarded_call.h"
#include "table_keys.h"
#include "ui_FrmWavCalibSetup.h"
#include "wavelength_sets.h"

#include <QAbstractButton>
#include <QSignalBlocker>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace lumeris {

namespace {

constexpr int LabelColumn = 0;
constexpr int ValueColumn = 1;

QString CellText(const QTableWidget &Grid, int Row, int Column) {
    // A cell that was never filled has no item; it reads as empty text, so callers need not tell
    // the two apart.
    const QTableWidgetItem *item = Grid.item(Row, Column);
    return item ? item->text() : QString();
}

void SetCell(QTableWidget &Grid, int Row, int Column, const QString &Text) {
    // Reusing the item keeps its flags, so a cell made read-only stays read-only when its text
    // changes. A new item belongs to the grid.
    if (QTableWidgetItem *item = Grid.item(Row, Column)) {
        item->setText(Text);
        return;
    }
    Grid.setItem(Row, Column, new QTableWidgetItem(Text));
}

// Cells that only show: selectable, not editable.
void SetFixedCell(QTableWidget &Grid, int Row, int Column, const QString &Text) {
    SetCell(Grid, Row, Column, Text);
    // SetCell has just made sure that the item exists, so the row must be within the grid before
    // this is called.
    QTableWidgetItem *item = Grid.item(Row, Column);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

// Empties the grid down to one empty row.
void ResetGrid(QTableWidget &Grid) {
    // Shrinking alone would leave the items of row 0 with their text and flags; clearing first
    // deletes them and keeps the headers.
    Grid.clearContents();
    Grid.setRowCount(1);
}

QString FromStd(const std::string &Text) { return QString::fromStdString(Text); }

} // namespace

TFrmWavCalibSetup::TFrmWavCalibSetup(std::filesystem::path FileName, IUserMessages &Messages,
                                     std::function<bool(std::string_view)> AskYesNo, QWidget *Parent)
    : QDialog(Parent), IniFileName_(std::move(FileName)), Messages_(Messages), AskYesNo_(std::move(AskYesNo)),
      Ui_(std::make_unique<Ui::TFrmWavCalibSetup>()) {
    Ui_->setupUi(this);
    AddEvent("Create TfrmWavViewCalibSetup");
    // The grids' corner buttons select every cell.
    for (QTableWidget *grid : findChildren<QTableWidget *>())
        if (auto *corner = grid->findChild<QAbstractButton *>())
            corner->setAccessibleName(QStringLiteral("Select all"));
    LetKeysLeaveTables(*this);
    Ui_->StringGridLampData->setRowCount(0);
    ResetGrid(*Ui_->StringGridSetEdit);

    connect(Ui_->StringGridCalibSet, &QTableWidget::currentCellChanged, this, [this](int Row, int, int Previous, int) {
        // Row is -1 when the grid loses its current cell, and equals Previous when only the column
        // changes; neither needs the file read again.
        if (Row >= 0 && Row != Previous) Guarded([&] { StringGridCalibSetSelectCell(Row); });
    });
    const auto bind = [this](QAbstractButton *Button, void (TFrmWavCalibSetup::*Handler)()) {
        connect(Button, &QAbstractButton::clicked, this, [this, Handler] { Guarded([&] { (this->*Handler)(); }); });
    };
    bind(Ui_->ToolBarBtnAddSet, &TFrmWavCalibSetup::ToolBarBtnAddSetClick);
    bind(Ui_->ToolBarBtnDelSet, &TFrmWavCalibSetup::ToolBarBtnDelSetClick);
    bind(Ui_->BitBtnCalibSetEdit, &TFrmWavCalibSetup::BitBtnCalibSetEditClick);
    bind(Ui_->BitBtnAddWavelength, &TFrmWavCalibSetup::BitBtnAddWavelengthClick);
    bind(Ui_->BitBtnRemoveWavelength, &TFrmWavCalibSetup::BitBtnRemoveWavelengthClick);
    bind(Ui_->BitBtnSave, &TFrmWavCalibSetup::BitBtnSaveClick);
    bind(Ui_->BitBtnCancel, &TFrmWavCalibSetup::BitBtnCancelClick);
    connect(Ui_->BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(Ui_->ComboBoxlampType, &QComboBox::currentIndexChanged, this,
            [this](int Index) { ComboBoxlampTypeChange(Index); });
    // The clicked row is not passed on: BitBtnAddWavelengthClick reads the current row, which the
    // double click has already set.
    connect(Ui_->StringGridLampData, &QTableWidget::cellDoubleClicked, this,
            [this] { Guarded([&] { BitBtnAddWavelengthClick(); }); });
}

// Defined here because deleting Ui_ needs the complete Ui class, which the header only declares.
TFrmWavCalibSetup::~TFrmWavCalibSetup() { AddEvent("Destroy TfrmWavViewCalibSetup"); }

template <class F> void TFrmWavCalibSetup::Guarded(F &&Command) { RunGuarded(Messages_, std::forward<F>(Command)); }

void TFrmWavCalibSetup::showEvent(QShowEvent *Event) {
    Guarded([&] { FormShow(); });
    QDialog::showEvent(Event);
}

int TFrmWavCalibSetup::FindRow(const QString &Text, const QTableWidget &Grid, int Column) {
    // Going upwards from the last row makes the first hit the last match. Empty Text matches a
    // cell without an item.
    for (int row = Grid.rowCount() - 1; row >= 0; --row)
        if (CellText(Grid, row, Column).compare(Text, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

int TFrmWavCalibSetup::CurrentSetRow() const { return std::max(Ui_->StringGridCalibSet->currentRow(), 0); }

// The list, from the file as it is now; the detail page with the set that
// was selected before, or the last one when the list got shorter.
void TFrmWavCalibSetup::FormShow() {
    QTableWidget &list = *Ui_->StringGridCalibSet;
    // Must be read before ResetGrid cuts the list to one row and the old selection is lost.
    const int previous = CurrentSetRow();
    Ui_->PgCtrlSet->setCurrentWidget(Ui_->TabSetDetail);
    list.setEnabled(true);
    Ui_->BitBtnCalibSetEdit->setEnabled(false);
    Ui_->ToolBarBtnAddSet->setEnabled(true);
    {
        // Without the blocker, moving the current cell during the refill would run the selection
        // handler on a half-filled list.
        const QSignalBlocker quiet(list);
        ResetGrid(list);
        const TWavelengthSetFile sets(IniFileName_);
        const int count = sets.Count();
        list.setRowCount(std::max(count, 1));
        for (int i = 1; i <= count; ++i) {
            const std::string section = SetSectionName(i);
            SetFixedCell(list, i - 1, 0, FromStd(sets.Name(i, section)));
            SetFixedCell(list, i - 1, 1, FromStd(section));
        }
        // If row 3 was selected and three sets remain, min(3, 2) selects row 2. An empty file
        // still has the blank row 0.
        list.setCurrentCell(std::min(previous, list.rowCount() - 1), 0);
    }
    // Called directly because the signal was blocked; it also sets the Edit and Delete buttons to
    // suit the selected set.
    StringGridCalibSetSelectCell(list.currentRow());
}

void TFrmWavCalibSetup::StringGridCalibSetSelectCell(int Row) {
    const int set = Row + 1;
    const TWavelengthSetFile sets(IniFileName_);
    // With five sets, row 2 is set 3 and locked, row 3 is set 4 and editable. The blank row of an
    // empty file is set 1, above a count of 0, so it is locked too.
    const bool editable = set > FixedWavelengthSets && set <= sets.Count();
    Ui_->ToolBarBtnDelSet->setEnabled(editable);
    Ui_->BitBtnCalibSetEdit->setEnabled(editable);

    QTableWidget &detail = *Ui_->StringGridSetDetail;
    ResetGrid(detail);
    const std::vector<double> lines = set <= sets.Count() ? sets.Wavelengths(set) : std::vector<double>{};
    // A set without lines keeps one blank row, whose empty label later tells the edit page that
    // there is no wavelength.
    detail.setRowCount(std::max<int>(static_cast<int>(lines.size()), 1));
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const int row = static_cast<int>(j);
        SetFixedCell(detail, row, LabelColumn, QStringLiteral("W%1").arg(row + 1));
        SetFixedCell(detail, row, ValueColumn, GeneralText(lines[j]));
    }
}

// The edit page, empty, with the lamp lines; the list waits meanwhile.
void TFrmWavCalibSetup::ShowEditPage() {
    Ui_->PgCtrlSet->setCurrentWidget(Ui_->TabSetEdit);
    Ui_->StringGridCalibSet->setEnabled(false);
    Ui_->ToolBarBtnAddSet->setEnabled(false);
    Ui_->ToolBarBtnDelSet->setEnabled(false);
    Ui_->BitBtnCalibSetEdit->setEnabled(false);
    // Called directly, since an unchanged combo box index sends no signal and the lamp grid would
    // not be filled.
    ComboBoxlampTypeChange(Ui_->ComboBoxlampType->currentIndex());
    Ui_->EditSetName->clear();
    ResetGrid(*Ui_->StringGridSetEdit);
    // Gives the Remove button a current row to work on from the start.
    Ui_->StringGridSetEdit->setCurrentCell(0, ValueColumn);
}

void TFrmWavCalibSetup::ToolBarBtnAddSetClick() {
    ShowEditPage();
    Ui_->EditSetName->setFocus();
}

void TFrmWavCalibSetup::BitBtnCalibSetEditClick() {
    const int row = CurrentSetRow();
    const QString name = CellText(*Ui_->StringGridCalibSet, row, 0);
    const QTableWidget &detail = *Ui_->StringGridSetDetail;
    ShowEditPage();
    Ui_->EditSetName->setText(name);
    QTableWidget &edit = *Ui_->StringGridSetEdit;
    edit.setRowCount(detail.rowCount());
    for (int r = 0; r < detail.rowCount(); ++r) {
        // ShowEditPage leaves the detail grid alone, so it can still be copied here. Labels become
        // read-only, values stay editable.
        SetFixedCell(edit, r, LabelColumn, CellText(detail, r, LabelColumn));
        SetCell(edit, r, ValueColumn, CellText(detail, r, ValueColumn));
    }
}

void TFrmWavCalibSetup::ComboBoxlampTypeChange(int Index) {
    QTableWidget &lamp = *Ui_->StringGridLampData;
    lamp.clearContents();
    const auto tables = LampTables();
    // A combo box without a selection gives -1; the lamp grid then has no rows and adding does
    // nothing.
    if (Index < 0 || static_cast<std::size_t>(Index) >= tables.size()) {
        lamp.setRowCount(0);
        return;
    }
    const auto lines = tables[static_cast<std::size_t>(Index)].Lines;
    lamp.setRowCount(static_cast<int>(lines.size()));
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const int row = static_cast<int>(j);
        SetFixedCell(lamp, row, LabelColumn, QStringLiteral("w%1").arg(row + 1));
        SetFixedCell(lamp, row, ValueColumn, GeneralText(lines[j]));
    }
    lamp.setCurrentCell(0, ValueColumn);
}

void TFrmWavCalibSetup::BitBtnAddWavelengthClick() {
    const QTableWidget &lamp = *Ui_->StringGridLampData;
    if (lamp.currentRow() < 0) return;
    const QString value = CellText(lamp, lamp.currentRow(), ValueColumn);
    QTableWidget &edit = *Ui_->StringGridSetEdit;
    // Duplicates are found by their text, not their number: a typed "253.6520" does not count as
    // "253.652".
    if (FindRow(value, edit, ValueColumn) >= 0) return;
    // An empty label marks the last row as free. The first line therefore fills row 0; with two
    // rows filled, the grid grows to three and the new label is w3.
    if (!CellText(edit, edit.rowCount() - 1, LabelColumn).isEmpty()) edit.setRowCount(edit.rowCount() + 1);
    const int last = edit.rowCount() - 1;
    SetFixedCell(edit, last, LabelColumn, QStringLiteral("w%1").arg(edit.rowCount()));
    SetCell(edit, last, ValueColumn, value);
}

void TFrmWavCalibSetup::BitBtnRemoveWavelengthClick() {
    QTableWidget &edit = *Ui_->StringGridSetEdit;
    const int row = edit.currentRow();
    const int rows = edit.rowCount();
    if (row < 0) return;
    // The only row is blanked, not removed, which restores the empty state that adding and saving
    // test for.
    if (rows == 1) {
        SetFixedCell(edit, row, LabelColumn, QString());
        SetCell(edit, row, ValueColumn, QString());
        return;
    }
    // The labels stay where they are; the values below close the gap.
    for (int r = row; r < rows - 1; ++r) SetCell(edit, r, ValueColumn, CellText(edit, r + 1, ValueColumn));
    edit.setRowCount(rows - 1);
}

void TFrmWavCalibSetup::BitBtnSaveClick() {
    const std::string name = Ui_->EditSetName->text().toStdString();
    if (const auto problem = SetNameProblem(name)) {
        Messages_.Information(*problem);
        return;
    }
    const QTableWidget &edit = *Ui_->StringGridSetEdit;
    if (CellText(edit, 0, LabelColumn).isEmpty()) return; // no wavelengths: nothing to save

    TWavelengthSet set{TrimmedSetName(name), {}};
    for (int r = 0; r < edit.rowCount(); ++r) {
        const QString text = CellText(edit, r, ValueColumn);
        // All cells are parsed before the file is opened, so one bad cell throws with nothing
        // written and the edit page still showing. The message names the row by its label.
        const auto value = ParseRealCell(text);
        if (!value)
            throw std::runtime_error(CellText(edit, r, LabelColumn).toStdString() + ": " + NotARealMessage(text));
        set.Wavelengths.push_back(*value);
    }

    TWavelengthSetFile sets(IniFileName_);
    // The name decides, not the row the edit began from: a changed name that matches no set adds a
    // new one. Find gives 0 for no match, as sets count from 1.
    if (const int number = sets.Find(set.Name)) {
        if (!AskYesNo_("OverWrite the Setting?")) return;
        sets.Replace(number, set);
    } else {
        sets.Add(set);
    }
    sets.Save();
    FormShow();
}

void TFrmWavCalibSetup::ToolBarBtnDelSetClick() {
    const int set = CurrentSetRow() + 1;
    TWavelengthSetFile sets(IniFileName_);
    // Checked here as well as through the button state, because the handler is public and can be
    // called directly.
    if (set <= FixedWavelengthSets || set > sets.Count()) return;
    if (!AskYesNo_("Delete Cal.Set:" + SetSectionName(set) + "?")) return;
    sets.Delete(set);
    sets.Save();
    FormShow();
}

void TFrmWavCalibSetup::BitBtnCancelClick() { FormShow(); }

} // namespace lumeris
