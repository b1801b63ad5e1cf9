// Reports as the user gets them on paper: A4 PDF pages checked with the
// poppler tools for their texts per band choice, their chart pictures, page
// breaks of long texts, and comment text printed as typed.
#include "chart.h"
#include "chromaticity_chart.h"
#include "kvd_fixture.h"
#include "report_band_dialog.h"
#include "report_preview.h"
#include "report_runner.h"
#include "seams.h"
#include "spectrum_file_reader.h"
#include "viewer_colour.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <cmath>

namespace lumeris::test {
namespace {

// Runs a command line tool and gives back what it wrote to standard output. A tool that is
// missing, takes longer than 30 seconds or ends with a code other than 0 stops the whole test
// program through qFatal, so callers need no check of their own.
QString Run(const QString &Program, const QStringList &Arguments) {
    const QString path = QStandardPaths::findExecutable(Program);
    if (path.isEmpty()) qFatal("%s is missing: run scripts/setup (poppler-utils)", qPrintable(Program));
    QProcess p;
    p.start(path, Arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(Program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF page by page, blanks run together.
QStringList PdfPages(const QString &Pdf) {
    // pdftotext ends a page with a form feed, which makes the split one piece per page; "-" sends
    // the text to standard output.
    QStringList pages = Run("pdftotext", {"-layout", Pdf, "-"}).split(u'\f');
    // The form feed after the last page leaves an empty piece: "text\f" splits into "text" and "".
    // Without dropping it a report of one page would count as two.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    // Compatibility forms undo the fonts' ligatures ("ﬁ").
    for (QString &p : pages) p = p.normalized(QString::NormalizationForm_KC).simplified();
    return pages;
}

// Gives an empty string when the variable is unset or empty, which the callers take as the sign to
// write no picture.
QString ArtefactPath(const QString &FileName) {
    const QString dir = qEnvironmentVariable("KV_ARTEFACTS_DIR");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(FileName);
}

// A chart with a title and a spectrum, as the main chart shows one.
void FillChart(Chart &C, const QString &Title) {
    C.resize(800, 500);
    C.SetTitle(Title);
    C.SetAxisTitle(ChartAxis::Bottom, "PixelNo");
    C.SetAxisTitle(ChartAxis::Left, "Rel.");
    std::vector<double> x(512), y(512);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i);
        // A bell curve on a floor of 1000: 31000 at pixel 200, and about 12036 (1000 + 30000 / e)
        // at pixels 180 and 220.
        y[i] = 1000 + 30000 * std::exp(-std::pow((x[i] - 200) / 20, 2));
    }
    C.SetSeriesData(C.AddSeries("Calib_Data_1"), x, y);
    C.SetLegendVisible(true);
}

TReportContent GraphContent() {
    TSpectrumFileContent f = ParseSpectrumFile(KvdFile().Text(), "a.kvd").Content;
    TReportContent c = ViewerGraphReportContent(f);
    // A fixed print time in place of the real one, so that the graph test can look for an exact
    // stamp on the page.
    c.Printed = QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12));
    return c;
}

// Answers 0 without showing the dialog, so a test can't hang waiting for a user.
class NoDialogs : public IDialogRunner {
  public:
    int Exec(QDialog &) override { return 0; }
};
// Keeps the error texts so that a test can tell whether a failure was reported, and how often.
class NoMessages : public IUserMessages {
  public:
    void Error(std::string_view Text) override { Errors.emplace_back(Text); }
    void Information(std::string_view) override {}
    std::vector<std::string> Errors;
};
class NoFiles : public IFileDialogs {
  public:
    std::optional<FileDialogAnswer> Run(const FileDialogRequest &) override { return std::nullopt; }
};

// Answers each dialog with the next name and keeps the folders they started in.
class NamedFiles : public IFileDialogs {
  public:
    std::optional<FileDialogAnswer> Run(const FileDialogRequest &Request) override {
        // The folder is noted before the names are looked at, so a request that gets no answer is
        // still on record.
        StartFolders << Request.Folder;
        if (Names.isEmpty()) return std::nullopt;
        return FileDialogAnswer{Names.takeFirst(), 1};
    }
    QStringList Names, StartFolders;
};

} // namespace

// Qt Test runs the private slots as tests, initTestCase before the others, and a slot with a
// "_data" twin once per row of it. The tests share one temporary folder, so a file name used
// again, such as bands.pdf in each row, is written over.
class ReportTest : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    // Exports into the temporary folder and returns the full path; an exception from the export
    // goes on to the test.
    QString Pdf(const TReportDocument &Doc, const QString &Name) {
        const QString file = Dir.filePath(Name);
        Doc.ExportPdf(file);
        return file;
    }

  private slots:
    void initTestCase() {
        // Dates and numbers formatted through a default QLocale must not depend on the machine's
        // settings. This has to come before the tests, which build their expected texts from the
        // same default.
        QLocale::setDefault(QLocale::c());
        QVERIFY(Dir.isValid());
    }

    void graphReportIsOneA4PageWithItsTextsAndChart() {
        Chart chart;
        FillChart(chart, "Calibrated Data");
        const TReportDocument doc(GraphContent(), GraphReportPictures(chart), TReportBands{});
        const QString file = Pdf(doc, "graph.pdf");
        const QString info = Run("pdfinfo", {file});
        // A4 is 210 x 297 mm, or about 595.28 x 841.89 points; the pattern takes a height of 841
        // or 842, with or without decimals.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        const QStringList pages = PdfPages(file);
        QCOMPARE(pages.size(), 1);
        // PdfPages has reduced runs of blanks to one, so the expected texts hold single blanks
        // however wide the gaps on the page are.
        for (const char *text : {"Korvane Spectrometer", "LYN-3648E_21-0042", "Working Parameters:",
                                 "ExpTime: 1.5 ms ; Avg Num: ; Comp Flag:", "Notes:", "first comment", "p1",
                                 // The chart picture: its title, axis titles and legend.
                                 "Calibrated Data", "PixelNo", "Rel.", "Calib_Data_1"})
            QVERIFY2(pages[0].contains(QLatin1String(text)), qPrintable(text + (" in: " + pages[0])));
        const QLocale locale;
        // The date goes through the locale set in initTestCase, while the time after the hyphen
        // has a fixed form.
        const QString stamp = locale.toString(QDate(2024, 5, 6), QLocale::ShortFormat) + "-10:11:12";
        QVERIFY2(pages[0].contains(stamp), qPrintable(stamp));
        // The name has no suffix because pdftoppm adds ".png" itself, and with -singlefile it adds
        // no page number.
        const QString png = ArtefactPath("report_graph");
        if (!png.isEmpty()) Run("pdftoppm", {"-png", "-r", "60", "-singlefile", file, png});
    }

    void commentsPrintAsTyped() {
        Chart chart;
        FillChart(chart, "Calibrated Data");
        // The pictures are left empty since the test looks at text alone. A comment taken for rich
        // text would lose its "<b>", and the search below would fail.
        const QString pages =
            PdfPages(Pdf(TReportDocument(GraphContent(), TReportPictures(), TReportBands{}), "typed.pdf")).join(" ");
        QVERIFY2(pages.contains("second <b>& comment"), qPrintable(pages));
    }

    void bandChoicesOfTheGraphReport_data() {
        QTest::addColumn<bool>("WorkPara");
        // The column names must be the same as those in the QFETCH lines of the test, which looks
        // them up by name.
        QTest::addColumn<bool>("Chart");
        QTest::addColumn<bool>("Comment");
        QTest::newRow("all") << true << true << true;
        QTest::newRow("parameters only") << true << false << false;
        QTest::newRow("chart only") << false << true << false;
        QTest::newRow("comments only") << false << false << true;
        QTest::newRow("none") << false << false << false;
    }
    void bandChoicesOfTheGraphReport() {
        QFETCH(bool, WorkPara);
        QFETCH(bool, Chart);
        QFETCH(bool, Comment);
        // The fetched bool named Chart hides the class of that name here, so the class needs its
        // namespace.
        lumeris::Chart chart;
        FillChart(chart, "Main Chart Title");
        TReportBands bands;
        bands.WorkPara = WorkPara;
        bands.Chart = Chart;
        bands.Comment = Comment;
        const QStringList pages =
            PdfPages(Pdf(TReportDocument(GraphContent(), GraphReportPictures(chart), bands), "bands.pdf"));
        // A report with all bands off still has its one page, which carries the header and footer.
        QCOMPARE(pages.size(), 1);
        const QString &page = pages[0];
        // Header and footer whatever is chosen.
        QVERIFY(page.contains("Korvane Spectrometer"));
        QVERIFY(page.contains("LYN-3648E_21-0042"));
        QVERIFY(page.contains("p1"));
        // Comparing with the flag checks both ways: the text must be there when its band is chosen
        // and must be missing when it is not.
        QCOMPARE(page.contains("Working Parameters:"), WorkPara);
        QCOMPARE(page.contains("ExpTime:"), WorkPara);
        QCOMPARE(page.contains("Main Chart Title"), Chart);
        QCOMPARE(page.contains("Notes:"), Comment);
        QCOMPARE(page.contains("first comment"), Comment);
    }

    void bandChoicesOfTheColourReport_data() {
        // The number is an index into the flags array of the test, so the rows and that array must
        // keep the same order: 2 leaves out the spectrum.
        QTest::addColumn<int>("Off"); // the band left out, -1 none
        QTest::newRow("all") << -1;
        QTest::newRow("no parameters") << 0;
        QTest::newRow("no CIE charts") << 1;
        QTest::newRow("no spectrum") << 2;
        QTest::newRow("no colour values") << 3;
        QTest::newRow("no comments") << 4;
    }
    void bandChoicesOfTheColourReport() {
        QFETCH(int, Off);
        Chart c1931, c1976, spectrum;
        for (Chart *c : {&c1931, &c1976}) c->resize(300, 300);
        SetupChromaticityChart(c1931, 0, 0.8, 1, "Series1931");
        SetupChromaticityChart(c1976, 2, 0.8, 1, "Series1976");
        // The axis titles give each CIE chart a text of its own, by which its picture can be found
        // in the PDF.
        c1931.SetAxisTitle(ChartAxis::Bottom, "Chart 1931 x");
        c1976.SetAxisTitle(ChartAxis::Bottom, "Chart 1976 u");
        FillChart(spectrum, "Relative Spectrum");
        TSpectrumFileContent f = ParseSpectrumFile(KvdFile().Text(), "a.kvd").Content;
        TColourResults values;
        // Values picked to be recognised on the page: 82.46 prints as 82.5, and Ri[4] as CRI5,
        // since the index counts from 0. The y coordinate and CRI10 are not set and print as 0 and
        // 0.0.
        values.AbsIrradX = 0.4476;
        values.Ra = 82.46;
        values.Ri[4] = 75;
        TReportBands bands;
        // In the order of the rows above; a flag not switched off keeps its default, which is on.
        bool *flags[] = {&bands.WorkPara, &bands.ColorChart, &bands.Spectrum, &bands.CIEPara, &bands.Comment};
        if (Off >= 0) *flags[Off] = false;
        const TReportDocument doc(ViewerColourReportContent(f, values, cvAbsIrradiance),
                                  ColourReportPictures(c1931, c1976, spectrum), bands);
        const QString file = Pdf(doc, "colour.pdf");
        const QStringList pages = PdfPages(file);
        // The number of pages may differ with the bands, so it is compared with the document's own
        // count, and the texts are looked for in all pages joined.
        QCOMPARE(pages.size(), doc.PageCount());
        const QString page = pages.join(" ");
        QVERIFY(page.contains("Korvane Spectrometer"));
        // This title comes from the view kind given to the content, not from a band, so it is
        // expected in each row.
        QVERIFY(page.contains("Absolute Irradiance Data"));
        QCOMPARE(page.contains("ExpTime:"), Off != 0);
        QCOMPARE(page.contains("Chart 1931 x"), Off != 1);
        QCOMPARE(page.contains("Chart 1976 u"), Off != 1);
        QCOMPARE(page.contains("Relative Spectrum"), Off != 2);
        QCOMPARE(page.contains("CIE 1931 Colorimetery Coordinates(x , y): ( 0.4476 , 0 )"), Off != 3);
        QCOMPARE(page.contains("CRIa : 82.5 CRI5 : 75.0 CRI10 : 0.0"), Off != 3);
        QCOMPARE(page.contains("first comment"), Off != 4);
        if (Off == -1) {
            const QString png = ArtefactPath("report_colour");
            if (!png.isEmpty()) Run("pdftoppm", {"-png", "-r", "60", "-singlefile", file, png});
        }
    }

    void longCommentsFlowOntoTheNextPage() {
        TReportContent c = GraphContent();
        std::vector<std::string> lines;
        // 200 lines are far more than the first page can take below the chart, so the text has to
        // break more than once.
        for (int i = 1; i <= 200; ++i) lines.push_back("comment line " + std::to_string(i));
        c.Comments = CommentBlock(lines);
        Chart chart;
        FillChart(chart, "Calibrated Data");
        const TReportDocument doc(std::move(c), GraphReportPictures(chart), {});
        QVERIFY(doc.PageCount() >= 3);
        const QStringList pages = PdfPages(Pdf(doc, "long.pdf"));
        QCOMPARE(pages.size(), doc.PageCount());
        const QString all = pages.join(" ");
        // Every line once, none cut, and in order.
        int at = 0;
        for (int i = 1; i <= 200; ++i) {
            const QString line = "comment line " + QString::number(i) + " ";
            QCOMPARE(all.count(line), 1);
            const int next = all.indexOf(line);
            // Strictly rising positions prove the order. Starting from 0 works for the first line
            // too, as the page header stands before it.
            QVERIFY(next > at);
            at = next;
        }
        // Pages that only carry on the comments need the header, the footer and their own number
        // as well, counted from 1.
        for (int p = 0; p < pages.size(); ++p) {
            QVERIFY2(pages[p].contains("Korvane Spectrometer"), qPrintable(pages[p]));
            QVERIFY(pages[p].contains("LYN-3648E_21-0042"));
            QVERIFY(pages[p].contains("p" + QString::number(p + 1)));
        }
        const QString png = ArtefactPath("report_long_page2");
        if (!png.isEmpty())
            Run("pdftoppm", {"-png", "-r", "60", "-f", "2", "-singlefile", Dir.filePath("long.pdf"), png});
    }

    void chartPicturesAreDrawn() {
        Chart chart;
        FillChart(chart, "Calibrated Data");
        TReportBands noChart;
        noChart.Chart = false;
        // Exports with the given bands and turns the page into a picture. pdftoppm writes Name.png
        // next to the PDF, which is itself saved under Name without a suffix. At 40 dpi an A4 page
        // is about 331 x 468 pixels, enough to count colours quickly.
        const auto render = [&](const TReportBands &Bands, const QString &Name) {
            const QString file = Pdf(TReportDocument(GraphContent(), GraphReportPictures(chart), Bands), Name);
            Run("pdftoppm", {"-png", "-r", "40", "-singlefile", file, Dir.filePath(Name)});
            return QImage(Dir.filePath(Name + ".png"));
        };
        const QImage with = render({}, "with"), without = render(noChart, "without");
        QVERIFY(!with.isNull());
        // The band of the chart: the red of its spectrum is there only with it.
        const auto reds = [](const QImage &Page) {
            int n = 0;
            for (int y = 0; y < Page.height(); ++y)
                for (int x = 0; x < Page.width(); ++x) {
                    const QColor c = Page.pixelColor(x, y);
                    // Adds 1 for a clearly red pixel. Pure red (255, 0, 0) counts; a half blend
                    // with white at the edge of a line, about (255, 128, 128), does not.
                    n += c.red() > 150 && c.green() < 100 && c.blue() < 100;
                }
            return n;
        };
        QVERIFY2(reds(with) > 20, qPrintable(QString::number(reds(with))));
        // Shows that the reds counted above come from the chart and not from another part of the
        // page.
        QCOMPARE(reds(without), 0);
    }

    void picturesAreSnapshots() {
        Chart chart;
        FillChart(chart, "Before");
        const TReportDocument doc(GraphContent(), GraphReportPictures(chart), {});
        // The picture was drawn when GraphReportPictures ran, so a later change of the chart must
        // not reach the page. A report that went back to the live chart while exporting would show
        // "After".
        chart.SetTitle("After");
        const QString page = PdfPages(Pdf(doc, "snap.pdf"))[0];
        QVERIFY(page.contains("Before"));
        QVERIFY(!page.contains("After"));
    }

    void exportFailureLeavesNoFile() {
        const TReportDocument doc(GraphContent(), TReportPictures(), TReportBands());
        // The parent folder does not exist, so the file can't be opened. The document reports this
        // by an exception, which the preview turns into a message; the last test covers that side.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, doc.ExportPdf(Dir.filePath("missing/folder/r.pdf")));
        QVERIFY(!QFile::exists(Dir.filePath("missing/folder/r.pdf")));
    }

    void bandPageOfEachReport() {
        TReportBandDialog graph(ReportKind::Graph);
        // isHidden tells whether a widget was hidden on purpose, and so works before the dialog is
        // shown; isVisible would be false for all of them at this point.
        for (const char *name : {"CheckWorkPara", "CheckChart", "CheckComment", "BtnOK", "BtnCancel"})
            QVERIFY2(!graph.findChild<QWidget *>(name)->isHidden(), name);
        for (const char *name : {"CheckColorChart", "CheckSpectrum", "CheckCIEPara"})
            QVERIFY2(graph.findChild<QWidget *>(name)->isHidden(), name);
        QCOMPARE(graph.windowTitle(), QString("Korvane Spectrometer"));
        QCOMPARE(graph.findChild<QCheckBox *>("CheckComment")->text(), QString("Print User Commnets"));
        graph.findChild<QCheckBox *>("CheckChart")->setChecked(false);
        QVERIFY(!graph.Bands().Chart);
        QVERIFY(graph.Bands().WorkPara);
        graph.findChild<QPushButton *>("BtnCancel")->click();
        // RunReport goes on only for a result of 1, so 2 ends the report before a preview is made.
        QCOMPARE(graph.result(), 2);

        TReportBandDialog colour(ReportKind::Colour);
        for (const char *name :
             {"CheckWorkPara", "CheckColorChart", "CheckSpectrum", "CheckCIEPara", "CheckComment", "BtnOK"})
            QVERIFY2(!colour.findChild<QWidget *>(name)->isHidden(), name);
        // The colour report's page offers no Cancel button.
        QVERIFY(colour.findChild<QWidget *>("BtnCancel")->isHidden());
        QVERIFY(colour.findChild<QWidget *>("CheckChart")->isHidden());
        colour.show();
        QVERIFY(QTest::qWaitForWindowExposed(&colour));
        const QString png = ArtefactPath("report_band_page.png");
        if (!png.isEmpty()) QVERIFY(colour.grab().save(png));
        colour.findChild<QPushButton *>("BtnOK")->click();
        QCOMPARE(colour.result(), 1);
    }

    // "Export PDF..." starts in the data folder, then where the last PDF
    // went, from one preview to the next; never in no folder at all.
    void exportPdfStartsInTheDataFolderOrTheLastOne() {
        NoDialogs dialogs;
        NoMessages messages;
        NamedFiles files;
        QString pdfFolder;
        const QString data = Dir.filePath("Data"), elsewhere = Dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(elsewhere));
        // Names for two of the three rounds. In the third the dialog gives no answer and nothing
        // is written, but its start folder is still noted.
        files.Names = {elsewhere + "/first.pdf", data + "/second.pdf"};
        Chart chart;
        FillChart(chart, "Calibrated Data");
        for (int round = 0; round < 3; ++round) {
            // A new preview each round, while pdfFolder lives outside the loop and is passed by
            // reference; it is what carries the folder from one preview to the next.
            TReportPreview preview(
                std::make_unique<TReportDocument>(GraphContent(), GraphReportPictures(chart), TReportBands{}),
                {dialogs, messages, files, pdfFolder, data.toStdString()});
            preview.findChild<QToolButton *>("BtnExportPdf")->click();
        }
        // Round one starts in data and writes to elsewhere, round two starts in elsewhere and
        // writes to data, so round three starts in data again.
        QCOMPARE(files.StartFolders, (QStringList{data, elsewhere, data}));
        QVERIFY(QFile::exists(elsewhere + "/first.pdf"));
        QVERIFY(QFile::exists(data + "/second.pdf"));
        QVERIFY(messages.Errors.empty());
    }

    void previewShowsThePages() {
        NoDialogs dialogs;
        NoMessages messages;
        NoFiles files;
        QString pdfFolder;
        Chart chart;
        FillChart(chart, "Calibrated Data");
        TReportPreview preview(
            std::make_unique<TReportDocument>(GraphContent(), GraphReportPictures(chart), TReportBands{}),
            {dialogs, messages, files, pdfFolder, Dir.path().toStdString()});
        preview.resize(700, 900);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The page label is filled once the event loop has let the preview lay out its pages, so
        // the test polls for up to five seconds instead of reading it at once.
        QTRY_VERIFY_WITH_TIMEOUT(!preview.findChild<QLabel *>("LabelPage")->text().isEmpty(), 5000);
        QCOMPARE(preview.findChild<QLabel *>("LabelPage")->text(), QString("1 / 1"));
        const QString png = ArtefactPath("report_preview.png");
        if (!png.isEmpty()) QVERIFY(preview.grab().save(png));
        // Exporting to a missing folder must not throw out of the preview; it has to end as
        // exactly one error message.
        preview.ExportPdf(Dir.filePath("nofolder/x.pdf"));
        QCOMPARE(messages.Errors.size(), 1u);
    }
};

} // namespace lumeris::test

// Makes the main function with a QApplication, which the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(lumeris::test::ReportTest)
#include "test_reports.moc"
