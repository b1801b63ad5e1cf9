/*
 * Shows the check boxes that suit one kind of report and reads all of them back as a TReportBands;
 * hidden boxes are read too, but the page layout ignores the flags of the other kind.
 */
#include "report_band_dialog.h"

#include "ui_ReportBandDialog.h"

namespace lumeris {

TReportBandDialog::TReportBandDialog(ReportKind Kind, QWidget *Parent)
    : QDialog(Parent), Ui_(std::make_unique<Ui::TReportBandDialog>()) {
    Ui_->setupUi(this);
    const bool colour = Kind == ReportKind::Colour;
    Ui_->CheckChart->setVisible(!colour);
    Ui_->CheckColorChart->setVisible(colour);
    Ui_->CheckSpectrum->setVisible(colour);
    Ui_->CheckCIEPara->setVisible(colour);
    Ui_->BtnCancel->setVisible(!colour);
    // OK gives 1, the value of QDialog::Accepted; Cancel gives 2, which differs from
    // QDialog::Rejected (0).
    connect(Ui_->BtnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(Ui_->BtnCancel, &QPushButton::clicked, this, [this] { done(2); });
    // Comes after the hiding, since hidden boxes take no room in a layout.
    adjustSize();
}

TReportBandDialog::~TReportBandDialog() = default;

TReportBands TReportBandDialog::Bands() const {
    TReportBands b;
    b.WorkPara = Ui_->CheckWorkPara->isChecked();
    b.Chart = Ui_->CheckChart->isChecked();
    b.ColorChart = Ui_->CheckColorChart->isChecked();
    b.Spectrum = Ui_->CheckSpectrum->isChecked();
    b.CIEPara = Ui_->CheckCIEPara->isChecked();
    b.Comment = Ui_->CheckComment->isChecked();
    return b;
}

} // namespace lumeris
