// The preview of a prepared report, from which the user prints it or saves
// it as a PDF file.
#pragma once

#include "report_document.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <memory>

class QPrinter;
class QPrintPreviewWidget;

namespace Ui {
class TReportPreview;
}

namespace lumeris {

class IDialogRunner;
class IFileDialogs;
class IUserMessages;

// What the preview asks of its surroundings.
struct ReportServices {
    IDialogRunner &Dialogs;
    IUserMessages &Messages;
    IFileDialogs &Files;
    // Where "Export PDF..." starts: the folder of the last PDF written, which
    // the owner keeps from one preview to the next, or DataPath.
    QString &PdfFolder;
    std::filesystem::path DataPath;
};

class TReportPreview final : public QDialog {
    Q_OBJECT

  public:
    TReportPreview(std::unique_ptr<TReportDocument> Document, const ReportServices &Services,
                   QWidget *Parent = nullptr);
    ~TReportPreview() override;

    const TReportDocument &Document() const { return *Document_; }
    // Writes the report as a PDF file; a failure is shown to the user.
    void ExportPdf(const QString &FileName);

  private:
    void OnPrintClick();
    void OnExportPdfClick();
    void ShowPageNumber();

    std::unique_ptr<Ui::TReportPreview> Ui_;
    std::unique_ptr<TReportDocument> Document_;
    ReportServices Services_;
    std::unique_ptr<QPrinter> Printer_;
    QPrintPreviewWidget *Pages_; // child
};

} // namespace lumeris
