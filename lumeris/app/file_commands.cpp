/*
 * Commands check that there is something to act on before a dialog opens, then hand the work to a
 * reader, a writer or the chart. The saves share AskSaveName, which supplies the starting folder;
 * the two spectrum saves also pass the name through Confirmed, because FileNameForSave may change
 * it after the dialog has closed. A cancelled dialog or a declined question comes back as an empty
 * optional and ends the command. The spectrum saves keep their folder in SaveFolder_, while the
 * load and the parameter import start from OpenFolder_.
 */
#include "file_commands.h"

#include "cell_numbers.h"
#include "app_context.h"
#include "app_globals.h"
#include "chart.h"
#include "parameter_import.h"
#include "qt_text.h"
#include "spc_file.h"
#include "spectrometer.h"
#include "spectrum_file.h"

#include "kv_text_files.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace lumeris {
namespace {

QStringList Filters(std::string_view PipeFilter) {
    QStringList out;
    for (const std::string &f : DialogFilters(PipeFilter)) out << QString::fromStdString(f);
    return out;
}

std::filesystem::path PathOf(const QString &Name) { return std::filesystem::path(Name.toStdString()); }

QString FolderOf(const std::filesystem::path &File) { return QString::fromStdString(File.parent_path().string()); }

constexpr std::string_view ChartTextFilter = "Text File(*.TXT)|*.txt";
constexpr std::string_view ChartCsvFilter = "Comma Delimited Text File(*.CSV)|*.csv";
constexpr std::string_view BitmapFilter = "BitMap(*.BMP)|*.bmp";
constexpr std::string_view PdfFilter = "PDF File(*.PDF)|*.pdf";

} // namespace

bool HasSpectrumData(const AppGlobals &G) {
    return G.Spectrometer && G.Spectrometer->PixelCount > 0 && !G.Spectrometer->Series[0].Raw.empty();
}

TFileCommands::TFileCommands(AppGlobals &Globals, Surroundings S) : G(Globals), S_(std::move(S)) {}

// Reads G.Spectrometer without a null test, so callers must test the pointer first, as the
// conditions in the three spectrum commands do.
bool TFileCommands::SpectrumGrabbed() {
    // Before the first frame (or after a fault cut it) series 0 holds zeros,
    // which would be saved as a measured spectrum with its date and device.
    if (G.Spectrometer->SeriesHeld[0]) return true;
    S_.Messages.Information(NoSpectrumToSave);
    return false;
}

std::optional<FileDialogAnswer> TFileCommands::AskSaveName(std::string_view Filter, std::string_view Ext,
                                                           bool DialogConfirms) {
    // Tested at every call, as the folder can be removed or renamed between two saves. The
    // fallback is stored in SaveFolder_, so it stays there even when the user then cancels.
    if (SaveFolder_.isEmpty() || !std::filesystem::is_directory(PathOf(SaveFolder_))) {
        SaveFolder_ = QString::fromStdString(G.DataPath.string());
    }
    FileDialogRequest request;
    request.Filters = Filters(Filter);
    request.DefaultSuffix = FromView(Ext);
    request.Folder = SaveFolder_;
    request.ConfirmOverwrite = DialogConfirms;
    return S_.Files.Run(request);
}

std::optional<std::filesystem::path> TFileCommands::Confirmed(const std::filesystem::path &Final) {
    // The file is looked for first, so the question comes up only when something would be
    // replaced.
    if (std::filesystem::exists(Final) && !S_.AskYesNo(ReplaceQuestion(Final))) return std::nullopt;
    return Final;
}

void TFileCommands::Remember(const std::filesystem::path &Written) { SaveFolder_ = FolderOf(Written); }

void TFileCommands::MainMenuFileLoadClick() {
    if (!S_.OpenDataFile) return;
    FileDialogRequest request;
    request.Save = false;
    request.Filters = Filters(kv::SpectrumDataFileDesc.Filter);
    request.DefaultSuffix = FromView(kv::SpectrumDataFileDesc.Ext);
    request.Folder = OpenFolder_.isEmpty() ? QString::fromStdString(G.DataPath.string()) : OpenFolder_;
    const auto answer = S_.Files.Run(request);
    if (!answer) return;
    // Stored as soon as a name is chosen and before the file is opened, so the next dialog starts
    // here whatever comes of the opening.
    OpenFolder_ = FolderOf(PathOf(answer->FileName));
    S_.OpenDataFile(PathOf(answer->FileName));
}

void TFileCommands::MainMenuFileSaveAsClick() {
    if (!G.Spectrometer || !SpectrumGrabbed()) return;
    std::string filter;
    // The order of these three decides the filter index the dialog returns, and SaveAsDescriptor
    // turns that index back into a descriptor, so both must keep the same order.
    for (const auto *d : {&kv::SpectrumDataFileDesc, &kv::CsvFileDesc, &kv::TxtFileDesc}) {
        filter += std::string(d->Filter) + "|";
    }
    // No suffix from the dialog: the file type follows the filter chosen.
    // The written name may get the filter's extension, so the question
    // about replacing a file is asked here, about that name.
    const auto answer = AskSaveName(filter, "", false);
    if (!answer) return;
    const kv::tKV_FT_Descriptor &desc = SaveAsDescriptor(answer->FilterIndex);
    const auto file = Confirmed(FileNameForSave(PathOf(answer->FileName), desc, false));
    if (!file) return;
    SaveSpectrumFile(*file, desc, *G.Spectrometer, G.Comments);
    // Reached only when the save has returned; an exception leaves the former folder in place.
    Remember(*file);
}

void TFileCommands::TBtnSaveClick(const kv::tKV_FT_Descriptor &Desc) {
    if (!HasSpectrumData(G) || !SpectrumGrabbed()) return;
    const auto answer = AskSaveName(Desc.Filter, Desc.Ext, false);
    if (!answer) return;
    const auto file = Confirmed(FileNameForSave(PathOf(answer->FileName), Desc, true));
    if (!file) return;
    SaveSpectrumFile(*file, Desc, *G.Spectrometer, G.Comments);
    Remember(*file);
}

void TFileCommands::MainMenuFileExportToSPCClick() {
    if (!G.Spectrometer || !SpectrumGrabbed()) return;
    // DialogConfirms keeps its default here, as the chosen name is passed on unchanged.
    const auto answer = AskSaveName(SpcDialogFilter, "spc");
    if (!answer) return;
    SaveSPC(PathOf(answer->FileName), *G.Spectrometer, G.Comments);
}

void TFileCommands::SaveChartValues(std::string_view Filter, std::string_view Ext, char Delimiter,
                                    char DecimalSeparator) {
    // An empty std::function throws when called, so MainChart itself is tested before the call.
    Chart *chart = S_.MainChart ? S_.MainChart() : nullptr;
    if (!chart) return;
    // Gathered before the dialog opens: a chart without plotted series ends the command unasked,
    // and the file gets the values as they were at the click.
    std::vector<ChartExportSeries> series;
    for (ChartSeriesData &s : chart->PlottedSeries()) {
        series.push_back({s.Index, std::move(s.X), std::move(s.Y)});
    }
    if (series.empty()) return;
    const auto answer = AskSaveName(Filter, Ext);
    if (!answer) return;
    std::vector<std::string> title;
    // Splitting an empty string gives one empty part, so without this test an untitled chart would
    // pass on a blank title line. "A\nB" gives two lines.
    if (!chart->Title().isEmpty()) {
        for (const QString &line : chart->Title().split(u'\n')) title.push_back(line.toStdString());
    }
    kv::WriteFileAtomically(PathOf(answer->FileName),
                            BuildChartExport(series, title, Delimiter, DecimalSeparator, kv::LocalNow()));
}

void TFileCommands::MainMenuFileSaveMainChartAsTextClick() {
    // The user's decimal separator, as the other tab-separated texts.
    SaveChartValues(ChartTextFilter, "txt", '\t', UserDecimalSeparator());
}

void TFileCommands::MainMenuFileSaveMainChartAsCSVClick() {
    // "." always: a decimal comma would split the values.
    SaveChartValues(ChartCsvFilter, "csv", ',', '.');
}

void TFileCommands::MainMenuFileSaveMainChartAsbmpClick() {
    Chart *chart = S_.MainChart ? S_.MainChart() : nullptr;
    if (!chart) return;
    const auto answer = AskSaveName(BitmapFilter, "bmp");
    if (!answer) return;
    chart->SaveBmp(answer->FileName);
}

void TFileCommands::MainMenuFileSaveMainChartAspdfClick() {
    Chart *chart = S_.MainChart ? S_.MainChart() : nullptr;
    if (!chart) return;
    const auto answer = AskSaveName(PdfFilter, "pdf");
    if (!answer) return;
    chart->SavePdf(answer->FileName);
}

void TFileCommands::MainMenuFileSaveMainChartPrintClick() {
    Chart *chart = S_.MainChart ? S_.MainChart() : nullptr;
    if (!chart) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The preview keeps a pointer to the printer, so the printer is declared first and destroyed
    // last.
    QPrintPreviewDialog preview(&printer, chart->window());
    preview.setObjectName(QStringLiteral("ChartPreviewer"));
    // Runs again whenever the preview needs its pages, for example after a change of orientation,
    // so the page is measured inside. The chart pointer is borrowed and must stay valid until Exec
    // returns.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [chart](QPrinter *Printer) {
        QPainter painter(Printer);
        const QRectF page = Printer->pageLayout().paintRectPixels(Printer->resolution());
        // The chart's own proportions, as large as the page allows.
        QSizeF size = chart->size();
        // A chart of 800 x 400 on a page of 3000 x 2000 pixels grows by 3.75, the smaller of 3.75
        // and 5, to 3000 x 1500.
        size.scale(page.size(), Qt::KeepAspectRatio);
        chart->Paint(painter, QRectF(QPointF(0, 0), size));
    });
    S_.Dialogs.Exec(preview);
}

void TFileCommands::MainMenuFileImportParameterClick() {
    if (!G.Spectrometer) return;
    FileDialogRequest request;
    request.Save = false;
    request.Filters = Filters(ParameterFileFilter);
    request.DefaultSuffix = FromView(ParameterFileExt);
    request.Folder = OpenFolder_.isEmpty() ? QString::fromStdString(G.DataPath.string()) : OpenFolder_;
    const auto answer = S_.Files.Run(request);
    if (!answer) return;
    ImportParameterFile(PathOf(answer->FileName), *G.Spectrometer, S_.Messages, S_.AskYesNo);
}

} // namespace lumeris
