// The page that opens each report: check boxes choosing the bands to print.
// The graph report asks about the working parameters, the chart and the
// comments and can be cancelled; the colour report asks about the working
// parameters, the CIE charts, the spectrum, the colour values and the
// comments, and has only OK.
#pragma once

#include "report_document.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TReportBandDialog;
}

namespace lumeris {

class TReportBandDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit TReportBandDialog(ReportKind Kind, QWidget *Parent = nullptr);
    ~TReportBandDialog() override;

    // The bands as checked now.
    TReportBands Bands() const;

  private:
    std::unique_ptr<Ui::TReportBandDialog> Ui_;
};

} // namespace lumeris
