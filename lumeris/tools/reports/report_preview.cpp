/*
 * Shows a finished report in Qt's print preview and offers printing and PDF export. The preview
 * widget and the print dialog work on the same QPrinter, Printer_. The widget asks for its pages
 * by signal, and Document_ paints them with the same Print call that later sends them to paper.
 * The PDF export goes straight to Document_ and takes nothing from the printer's settings.
 */
#include "report_preview.h"

#include "accessible_widgets.h"
#include "seams.h"
#include "tool_forms.h"
#include "ui_ReportPreview.h"

#include <QGraphicsView>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <exception>

namespace lumeris {

TReportPreview::TReportPreview(std::unique_ptr<TReportDocument> Document, const ReportServices &Services,
                               QWidget *Parent)
    : QDialog(Parent), Ui_(std::make_unique<Ui::TReportPreview>()), Document_(std::move(Document)), Services_(Services),
      Printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    Ui_->setupUi(this);
    // Set before the preview widget is made, so that its first pages already have the A4 shape.
    Printer_->setPageLayout(TReportDocument::PageLayout());
    Printer_->setDocName(QString::fromLatin1(ReportTitle));
    // PreviewArea owns the widget as its parent; the widget merely borrows the printer.
    Pages_ = new QPrintPreviewWidget(Printer_.get(), Ui_->PreviewArea);
    Pages_->setObjectName(QStringLiteral("PreviewPages"));
    Ui_->LayoutArea->addWidget(Pages_);
    // The page area takes the focus to scroll by keys: named for assistive
    // tools, which Qt leaves without a name or a role of its own.
    if (auto *area = Pages_->findChild<QGraphicsView *>()) {
        area->setAccessibleName(QStringLiteral("Report pages"));
        SetAccessibleRole(*area, QAccessible::Pane);
    }
    // Sent when the widget needs its pages drawn, at the first showing and after each
    // updatePreview().
    connect(Pages_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *Printer) { Document_->Print(*Printer); });
    connect(Pages_, &QPrintPreviewWidget::previewChanged, this, &TReportPreview::ShowPageNumber);
    connect(Ui_->BtnPrint, &QToolButton::clicked, this, &TReportPreview::OnPrintClick);
    connect(Ui_->BtnExportPdf, &QToolButton::clicked, this, &TReportPreview::OnExportPdfClick);
    // Pages count from 1 here, and setCurrentPage ignores numbers out of range, so a click on the
    // first page does nothing, nor does Next on the last.
    connect(Ui_->BtnPrevPage, &QToolButton::clicked, this,
            [this] { Pages_->setCurrentPage(Pages_->currentPage() - 1); });
    connect(Ui_->BtnNextPage, &QToolButton::clicked, this,
            [this] { Pages_->setCurrentPage(Pages_->currentPage() + 1); });
    // Wrapped in a lambda because clicked carries a bool, which zoomIn would take as its zoom
    // factor.
    connect(Ui_->BtnZoomIn, &QToolButton::clicked, Pages_, [this] { Pages_->zoomIn(); });
    connect(Ui_->BtnZoomOut, &QToolButton::clicked, Pages_, [this] { Pages_->zoomOut(); });
    connect(Ui_->BtnFitWidth, &QToolButton::clicked, Pages_, &QPrintPreviewWidget::fitToWidth);
    connect(Ui_->BtnWholePage, &QToolButton::clicked, Pages_, &QPrintPreviewWidget::fitInView);
    connect(Ui_->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    Pages_->fitToWidth();
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::ShowPageNumber() {
    Ui_->LabelPage->setText(QStringLiteral("%1 / %2").arg(Pages_->currentPage()).arg(Pages_->pageCount()));
}

void TReportPreview::OnPrintClick() {
    QPrintDialog dialog(Printer_.get(), this);
    // The dialog stores the user's choices in Printer_, and Print then fits the pages to the paper
    // chosen there.
    if (Services_.Dialogs.Exec(dialog) != QDialog::Accepted) return;
    Document_->Print(*Printer_);
}

void TReportPreview::OnExportPdfClick() {
    FileDialogRequest request;
    request.Filters = {QStringLiteral("PDF File(*.pdf) (*.pdf *.PDF)")};
    request.DefaultSuffix = QStringLiteral("pdf");
    // No file name means that nothing is written.
    if (const auto file = AskFileName(Services_.Files, *this, request, Services_.PdfFolder, Services_.DataPath))
        ExportPdf(QString::fromStdString(file->string()));
}

// The document reports a failure by throwing. It is caught here, below the slot, and the preview
// stays open for another try.
void TReportPreview::ExportPdf(const QString &FileName) {
    try {
        Document_->ExportPdf(FileName);
    } catch (const std::exception &e) {
        Services_.Messages.Error(e.what());
    }
}

} // namespace lumeris
