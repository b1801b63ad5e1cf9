/*
 * Shows the ETC calibration in a two-row grid and exports it as text. showEvent takes a fresh view
 * from the spectrometer into View_ on each real showing, and the save handler later passes that
 * stored view on, so the dialog must have been shown before an export. The calibration's Valid
 * flag gates the export twice: when showEvent sets the button's state and again at the click.
 */
#include "frm_etc_cal_coeff_viewer.h"

#include "event_log.h"
#include "spectrometer.h"
#include "table_keys.h"
#include "ui_FrmETCCalCoeffViewer.h"

#include <QHeaderView>
#include <QShowEvent>

namespace lumeris {

TFrmETCCalCoeffViewer::TFrmETCCalCoeffViewer(const AppContext &Ctx, TSpectrometer *Spectrometer, IFileDialogs &Files,
                                             std::filesystem::path DataPath, QWidget *Parent)
    : TCoefficientViewer(Ctx, Spectrometer, Files, std::move(DataPath), Parent),
      Ui_(std::make_unique<Ui::TFrmETCCalCoeffViewer>()) {
    Ui_->setupUi(this);
    Ui_->GridViewer->horizontalHeader()->hide();
    Ui_->GridViewer->verticalHeader()->hide();
    connect(Ui_->BtnSaveToText, &QPushButton::clicked, this,
            [this] { RunGuarded(Ctx_.Messages, [&] { BtnSaveToTextClick(); }); });
    connect(Ui_->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    NameTableCorners(*this);
    LetKeysLeaveTables(*this);
    AddEvent("Create TFrmETCCalCoeffViewer");
}

TFrmETCCalCoeffViewer::~TFrmETCCalCoeffViewer() { AddEvent("Destroy TFrmETCCalCoeffViewer"); }

// Two rows: "Index" over "Coeff", then "C<k>" over each coefficient.
void TFrmETCCalCoeffViewer::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    if (Event->spontaneous()) return; // back from the task bar: nothing to reload
    View_ = EtcCoefficientView(S_);
    Ui_->EditSlope->setText(QString::fromStdString(View_.Slope));
    QTableWidget &grid = *Ui_->GridViewer;
    // Column 0 holds the row headings, so n coefficients need n + 1 columns and coefficient k sits
    // in column k + 1. With three coefficients the grid has four columns, and C2 is in column 3.
    const int n = static_cast<int>(View_.Coefs.size());
    grid.setRowCount(2);
    grid.setColumnCount(n + 1);
    // The headers stay hidden; assistive tools read each cell with them.
    QStringList columns{QString()};
    SetCellText(grid, 0, 0, QStringLiteral("Index"));
    SetCellText(grid, 1, 0, QStringLiteral("Coeff"));
    for (int k = 0; k < n; ++k) {
        columns << QStringLiteral("C%1").arg(k);
        SetCellText(grid, 0, k + 1, columns.back());
        SetCellText(grid, 1, k + 1, QString::fromStdString(View_.Coefs[static_cast<std::size_t>(k)]));
    }
    grid.setHorizontalHeaderLabels(columns);
    grid.setVerticalHeaderLabels({QStringLiteral("Index"), QStringLiteral("Coeff")});
    grid.resizeColumnsToContents();
    Ui_->BtnSaveToText->setEnabled(S_ && S_->ETCCalPara.Valid);
}

void TFrmETCCalCoeffViewer::BtnSaveToTextClick() {
    // This method is public and can be reached without the button, and the lambda below
    // dereferences S_, so the condition is tested again here.
    if (!S_ || !S_->ETCCalPara.Valid) return;
    SaveText([this] { return EtcCoefficientText(*S_, View_); });
}

} // namespace lumeris
