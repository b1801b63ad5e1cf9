/*
 * Fills a two-column table with a spectrometer's AIC coefficients and saves them as text. Each
 * time the dialog is shown it rebuilds View_, fills the grid from it and decides whether Save is
 * enabled. A save formats that same View_, so the dialog has to be shown before saving.
 */
#include "frm_aic_cal_coeff_viewer.h"

#include "event_log.h"
#include "spectrometer.h"
#include "table_keys.h"
#include "ui_FrmAICCalCoeffViewer.h"

#include <QHeaderView>
#include <QShowEvent>

namespace lumeris {

TFrmAICCalCoeffViewer::TFrmAICCalCoeffViewer(const AppContext &Ctx, TSpectrometer *Spectrometer, IFileDialogs &Files,
                                             std::filesystem::path DataPath, QWidget *Parent)
    : TCoefficientViewer(Ctx, Spectrometer, Files, std::move(DataPath), Parent),
      Ui_(std::make_unique<Ui::TFrmAICCalCoeffViewer>()) {
    Ui_->setupUi(this);
    Ui_->GridViewer->setColumnCount(2);
    Ui_->GridViewer->verticalHeader()->hide();
    Ui_->GridViewer->horizontalHeader()->setStretchLastSection(true);
    connect(Ui_->BtnSave, &QPushButton::clicked, this, [this] { RunGuarded(Ctx_.Messages, [&] { BtnSaveClick(); }); });
    connect(Ui_->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    NameTableCorners(*this);
    LetKeysLeaveTables(*this);
    AddEvent("Create TFrmAICCalCoeffViewer");
}

TFrmAICCalCoeffViewer::~TFrmAICCalCoeffViewer() { AddEvent("Destroy TFrmAICCalCoeffViewer"); }

void TFrmAICCalCoeffViewer::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    if (Event->spontaneous()) return; // back from the task bar: nothing to reload
    View_ = AicCoefficientView(S_);
    Ui_->LabelUnit->setText(QString::fromStdString(View_.Unit));
    QTableWidget &grid = *Ui_->GridViewer;
    // The first row holds the headings, so the view must have at least one row. With 11 rows the
    // grid gets 10, and view row r goes to grid row r - 1.
    const auto &heading = View_.Rows.front();
    grid.setHorizontalHeaderLabels({QString::fromStdString(heading[0]), QString::fromStdString(heading[1])});
    grid.setRowCount(static_cast<int>(View_.Rows.size()) - 1);
    for (std::size_t r = 1; r < View_.Rows.size(); ++r)
        for (int c = 0; c < 2; ++c)
            SetCellText(grid, static_cast<int>(r) - 1, c,
                        QString::fromStdString(View_.Rows[r][static_cast<std::size_t>(c)]));
    Ui_->BtnSave->setEnabled(S_ && S_->AICCalPara.Valid);
}

void TFrmAICCalCoeffViewer::BtnSaveClick() {
    // Repeats the button's condition because this method is public and can be called without the
    // button, and the text below dereferences S_.
    if (!S_ || !S_->AICCalPara.Valid) return;
    SaveText([this] { return AicCoefficientText(*S_, View_); });
}

} // namespace lumeris
