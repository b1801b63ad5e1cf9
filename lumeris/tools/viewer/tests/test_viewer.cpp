// The data viewer as the user works with it: files opened from the load
// dialog, by dropping and by name, several at once; refused files; the
// chart views, cursor, peak label, grid copy, CIE tab, spectrum export,
// reports and comments.
#include "accessible_actions.h"
#include "chart.h"
#include "data_viewers.h"
#include "event_log.h"
#include "frm_view_data.h"
#include "kvd_fixture.h"
#include "report_preview.h"
#include "value_label.h"
#include "viewer_colour.h"

#include "kv_test_folders.h"
#include "kv_text_files.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sys/resource.h>

namespace lumeris::test {
namespace {

// Both kinds of message end up in one list. An empty Errors therefore proves that the viewer said
// nothing at all, not merely that nothing failed.
class FakeMessages : public IUserMessages {
  public:
    void Error(std::string_view Text) override { Errors.emplace_back(Text); }
    void Information(std::string_view Text) override { Errors.emplace_back(Text); }
    std::vector<std::string> Errors;
};

// Band pages are confirmed as they are; a preview exports its report to
// PdfName and closes.
class FakeDialogs : public IDialogRunner {
  public:
    // The name is recorded before anything else, so Shown also gives the order of the dialogs. The
    // export runs inside Exec, so the PDF is written by the time the click that opened the preview
    // returns. An empty PdfName skips the export.
    int Exec(QDialog &Dialog) override {
        Shown << Dialog.objectName();
        if (auto *preview = qobject_cast<TReportPreview *>(&Dialog)) {
            if (!PdfName.isEmpty()) preview->ExportPdf(PdfName);
            return 1;
        }
        return 1;
    }
    QStringList Shown;
    QString PdfName;
};

// Answers each dialog with the next name; an empty name cancels.
class FakeFiles : public IFileDialogs {
  public:
    // The request is stored before the answer is chosen, so cancelled dialogs count in Requests
    // too. When the answers run out, each further dialog is cancelled, just as with an empty name.
    std::optional<FileDialogAnswer> Run(const FileDialogRequest &Request) override {
        Requests.push_back(Request);
        if (Answers.isEmpty()) return std::nullopt;
        const QString name = Answers.takeFirst();
        if (name.isEmpty()) return std::nullopt;
        return FileDialogAnswer{name, 1};
    }
    QStringList Answers;
    std::vector<FileDialogRequest> Requests;
};

// Returns an empty string when KV_ARTEFACTS_DIR is unset or empty. Callers take that as "save no
// picture", so the tests also run without the folder.
QString ArtefactPath(const QString &FileName) {
    const QString dir = qEnvironmentVariable("KV_ARTEFACTS_DIR");
    return dir.isEmpty() ? QString() : QDir(dir).filePath(FileName);
}

// Ends the test run when the tool is missing or takes more than 30 seconds. The KC normalisation
// turns ligatures back into plain letters, and simplified() makes one space of each run of blanks
// and line ends, so a text can be found however the page was laid out.
QString PdfText(const QString &Pdf) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) qFatal("pdftotext is missing: run scripts/setup (poppler-utils)");
    QProcess p;
    p.start(tool, {"-layout", Pdf, "-"});
    if (!p.waitForFinished(30000)) qFatal("pdftotext did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

// A triangle peak in Calib_1 at pixel 100 of 200; every other column as
// the fixture has it.
double PeakCell(std::size_t Column, std::size_t Pixel) {
    // Pixel 100 gives 1000, pixel 97 gives 973 and pixel 199 gives 109. The slope never reaches
    // zero on 200 pixels, so pixel 100 is the single maximum.
    if (Column == 5) return 1000.0 - 9.0 * std::abs(static_cast<double>(Pixel) - 100.0);
    return KvdCell(Column, Pixel);
}

// The process's peak resident memory so far.
long PeakKiB() {
    // On Linux ru_maxrss is in KiB. It is a high-water mark that never falls, so the difference of
    // two readings shows just the growth beyond the earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Searches the whole tree below W by type and object name. A missing child ends the run with its
// name, so callers may use the pointer unchecked. Renaming a widget in the form breaks the tests
// here, not at compile time.
template <class T> T *Child(QWidget &W, const char *Name) {
    T *c = W.findChild<T *>(QString::fromLatin1(Name));
    if (!c) qFatal("no %s", Name);
    return c;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test and each data row. The fakes and the
// folder live as long as the whole run, while the TDataViewers is made anew each time. Viewers is
// declared last, so it is destroyed before the fakes it reports to.
class ViewerTest : public QObject {
    Q_OBJECT

    kv::test::TempFolder Dir;
    FakeMessages Messages;
    FakeDialogs Dialogs;
    FakeFiles Files;
    std::vector<std::pair<QString, std::vector<std::string>>> CommentsShown;
    std::unique_ptr<TDataViewers> Viewers;

    // Takes raw bytes, so line ends and zero bytes reach the file unchanged. The folder is shared
    // by the tests, and several of them write the same name, such as a.kvd, again.
    QString Write(const std::string &Name, const std::string &Bytes) {
        kv::test::write_bytes(Dir / Name, Bytes);
        return QString::fromStdString((Dir / Name).string());
    }

    // For tests that need the file to open: a refusal ends the run with the last message. The
    // reference holds until the window is closed or cleanup() deletes it.
    TFrmViewData &Open(const std::string &Name, const KvdFile &F = KvdFile()) {
        TFrmViewData *v = Viewers->OpenDataFile(Write(Name, F.Text()));
        if (!v)
            qFatal("%s was refused: %s", Name.c_str(), Messages.Errors.empty() ? "" : Messages.Errors.back().c_str());
        return *v;
    }

  private slots:
    void init() {
        // The C locale keeps number texts such as "502.25" the same whatever the settings of the
        // machine.
        QLocale::setDefault(QLocale::c());
        Messages.Errors.clear();
        Dialogs.Shown.clear();
        Dialogs.PdfName.clear();
        CommentsShown.clear();
        Files.Requests.clear();
        // Succeeds as well when the folder is left from the test before. It is the folder in which
        // the first export dialog has to start.
        std::filesystem::create_directories(Dir / "Data");
        // The callback takes the place of the comments window: it stores caption and lines, so a
        // test can check them without anything opening.
        Viewers = std::make_unique<TDataViewers>(
            ViewerContext{Messages, Dialogs, Files,
                          [this](QWidget *, const QString &Caption, const std::vector<std::string> &Lines) {
                              CommentsShown.emplace_back(Caption, Lines);
                          },
                          Dir / "Data"});
    }
    void cleanup() {
        // The windows go first because each holds a reference to its TDataViewers. Deleting acts
        // at once, whereas a closed window is freed later, when events run.
        for (TFrmViewData *w : Viewers->Windows()) delete w;
        Viewers.reset();
    }

    void opensAFileAndShowsIt() {
        // The event log belongs to the application and still holds the records of earlier tests.
        // The count taken here marks where the records of this window begin.
        const std::size_t before = AppEventLog().Counter();
        TFrmViewData &v = Open("a.kvd");
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(v.windowTitle(), QString("Korvane Spectrometer Data Viewer"));
        QVERIFY(Child<QLabel>(v, "LabelFileName")->text().endsWith("a.kvd"));
        QCOMPARE(Child<QLabel>(v, "LabelModule")->text(), QString("LYN-3648E_21-0042 @2024-05-06 10:11:12"));
        QCOMPARE(Child<QLabel>(v, "lblExpTime")->text(), QString("1500"));
        QCOMPARE(Child<QLabel>(v, "lblAvgNum")->text(), QString("3"));
        QCOMPARE(Child<QLabel>(v, "lblDrkStatus")->text(), QString("ON"));
        QCOMPARE(Child<QLabel>(v, "lblETCStatus")->text(), QString("OFF"));
        for (const char *name : {"lblAvgNumDescpt", "lblAvgNum", "LabelDrkStatusDscpt", "lblDrkStatus",
                                 "LabelETCStatusDscpt", "lblETCStatus"})
            QVERIFY2(Child<QWidget>(v, name)->isVisible(), name);
        Chart &chart = *Child<Chart>(v, "Chart1");
        QCOMPARE(chart.Title(), QString("Calibrated Data"));
        QCOMPARE(chart.AxisTitle(ChartAxis::Bottom), QString("PixelNo"));
        QCOMPARE(chart.SeriesTitle(0), QString("Calib_Data_1"));
        // The default fixture has values for both overlays, so the main series and the two others
        // are active.
        for (int s = 0; s < 3; ++s) QVERIFY(chart.IsSeriesActive(s));
        QCOMPARE(chart.SeriesY(1), v.File().Series[1].Calib);
        QVERIFY(Child<QRadioButton>(v, "GroupViewItem1")->isChecked());
        // One row for each pixel: the default fixture has four.
        QCOMPARE(Child<QTableView>(v, "MainGrid")->model()->rowCount(), 4);
        QCOMPARE(Child<QTabWidget>(v, "PageControl")->tabPosition(), QTabWidget::South);
        QCOMPARE(Viewers->Windows().size(), 1);
        QVERIFY(AppEventLog().Counter() > before);
        const auto &events = AppEventLog().Records();
        // The count serves as an index here, so a "Create" record of an earlier test cannot
        // satisfy the check.
        QVERIFY(std::any_of(events.begin() + static_cast<std::ptrdiff_t>(before), events.end(),
                            [](const tEvntRecord &R) { return R.Msg == "Create TFrmViewdata"; }));
        const char *pages[] = {"viewer_chart.png", "viewer_grid.png", "viewer_cie.png"};
        for (int tab = 0; tab < 3; ++tab) {
            Child<QTabWidget>(v, "PageControl")->setCurrentIndex(tab);
            // The page just chosen has to be laid out and painted before it is grabbed.
            QApplication::processEvents();
            const QString png = ArtefactPath(pages[tab]);
            if (!png.isEmpty()) QVERIFY(v.grab().save(png));
        }
    }

    void olderVersionsHideTheStatusLines() {
        KvdFile f;
        f.Lines[0] = "@korvane_spectrum_save\t2\t1\t0";
        f.Lines[KvdFile::At(17)] = "mWcmnm";
        f.Lines.erase(f.Lines.begin() + KvdFile::At(18), f.Lines.begin() + KvdFile::At(21));
        TFrmViewData &v = Open("old.kvd", f);
        for (const char *name : {"lblAvgNumDescpt", "lblAvgNum", "LabelDrkStatusDscpt", "lblDrkStatus",
                                 "LabelETCStatusDscpt", "lblETCStatus"})
            QVERIFY2(Child<QWidget>(v, name)->isHidden(), name);
        // The exposure time is there in both versions. That it is visible shows that the labels
        // above were hidden one by one and not along with their page.
        QVERIFY(Child<QWidget>(v, "lblExpTime")->isVisible());
    }

    // Qt Test calls this first and then runs the test once for each row. Each row is a file's
    // bytes and the line that the message must name.
    void refusedFilesOpenNothing_data() {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::addColumn<QString>("Where");
        // Starts from a valid fixture and applies one change, so that change alone can be the
        // reason for the refusal.
        const auto file = [](const std::function<void(KvdFile &)> &Change) {
            KvdFile f;
            Change(f);
            return QByteArray::fromStdString(f.Text());
        };
        // Twelve lines are left, so the reader fails on the thirteenth, the first it cannot get.
        QTest::newRow("truncated header") << file([](KvdFile &f) { f.Lines.resize(12); }) << "line 13:";
        QTest::newRow("wrong pixel count") << file([](KvdFile &f) { f.Lines[KvdFile::At(7)] = "6"; }) << "line 26:";
        QTest::newRow("non-numeric value")
            << file([](KvdFile &f) { f.Lines[KvdFile::At(KvdFile::RowLine(2))].replace(30, 4, "x.yz"); }) << "line 24:";
        // The length is given because the data holds zero bytes; without it the array would end at
        // the first of them.
        QTest::newRow("binary data") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "line 1:";
        QTest::newRow("a pixel count of 10^9")
            << file([](KvdFile &f) { f.Lines[KvdFile::At(7)] = "1000000000"; }) << "line 7:";
        QTest::newRow("comma-separated export") << QByteArray("@korvane_spectrum_save,2,3,0\r\n") << "line 1:";
    }
    void refusedFilesOpenNothing() {
        QFETCH(QByteArray, Bytes);
        QFETCH(QString, Where);
        const QString name = Write("bad.kvd", Bytes.toStdString());
        QVERIFY(!Viewers->OpenDataFile(name));
        QVERIFY(Viewers->Windows().isEmpty());
        // Exactly one message: a refusal is neither silent nor reported twice.
        QCOMPARE(Messages.Errors.size(), 1u);
        const QString shown = QString::fromStdString(Messages.Errors[0]);
        QVERIFY2(shown.contains(name + ", " + Where), qPrintable(shown));
    }

    // The failure here is in reading and not in the format. It has to reach the user the same way,
    // as one message that names the file and not as an exception.
    void aMissingFileIsReported() {
        QVERIFY(!Viewers->OpenDataFile(QString::fromStdString((Dir / "missing.kvd").string())));
        QCOMPARE(Messages.Errors.size(), 1u);
        QVERIFY(QString::fromStdString(Messages.Errors[0]).contains("missing.kvd"));
    }

    void severalWindowsAtOnceFromTheLoadDialog() {
        // The two dialogs take these names in order. The second file has six pixels in place of
        // four, so the windows can be told apart below.
        Files.Answers = {Write("one.kvd", KvdFile().Text()), Write("two.kvd", KvdFile(6).Text())};
        Viewers->ChooseAndOpen();
        Viewers->ChooseAndOpen();
        QVERIFY(!Files.Requests.back().Save);
        QCOMPARE(Files.Requests.back().Filters, QStringList{"Korvane Spectro-Data Files(*.kvd) (*.kvd *.KVD)"});
        const auto windows = Viewers->Windows();
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows[0]->File().PixelCount, 4);
        QCOMPARE(windows[1]->File().PixelCount, 6);
        QVERIFY(windows[0]->isVisible() && windows[1]->isVisible());
        // Closing one frees it and leaves the other.
        QPointer<TFrmViewData> first = windows[0];
        first->close();
        // The window goes once the event loop runs, not inside close(). The macro keeps processing
        // events for up to five seconds until the QPointer turns null.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);
        QCOMPARE(Viewers->Windows().size(), 1);
        QCOMPARE(AppEventLog().Records().back().Msg, std::string("Destroy TFrmViewData"));
    }

    void droppedDataFilesOpenOthersAreIgnored() {
        TFrmViewData &v = Open("a.kvd");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(Write("b.kvd", KvdFile().Text())), QUrl::fromLocalFile(Write("c.csv", "x")),
                      QUrl::fromLocalFile(Write("D.KVD", KvdFile().Text()))});
        // Two of three: the CSV file is left out, and D.KVD counts because the case of the
        // extension does not matter.
        QCOMPARE(TDataViewers::DroppedDataFiles(data).size(), 2);
        // The events are sent straight to the window, without a real drag. They point to the mime
        // data, which therefore has to live until both are handled.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&v, &drop);
        // The window dropped on keeps its own file; the two data files open in windows of their
        // own, which makes three.
        QCOMPARE(Viewers->Windows().size(), 3);
        QVERIFY(Messages.Errors.empty());
        QMimeData other;
        other.setUrls({QUrl::fromLocalFile(Write("e.csv", "x"))});
        QDragEnterEvent refuse(QPoint(5, 5), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        // Starts out refused, so the event would end accepted only if the handler accepted it.
        refuse.setAccepted(false);
        QApplication::sendEvent(&v, &refuse);
        QVERIFY(!refuse.isAccepted());
    }

    void viewsAndUnitsOfTheMainChart() {
        TFrmViewData &v = Open("a.kvd");
        Chart &chart = *Child<Chart>(v, "Chart1");
        Child<QRadioButton>(v, "GroupViewItem2")->click(); // Dark Data
        QCOMPARE(chart.Title(), QString("Dark Data"));
        QCOMPARE(chart.SeriesTitle(0), QString("Dark_Data"));
        QCOMPARE(chart.SeriesY(0), v.File().Dark);
        // The dark data is a single series. The overlays have to be switched off, or the curves of
        // the view before would stay on the chart.
        QVERIFY(!chart.IsSeriesActive(1));
        QVERIFY(!chart.IsSeriesActive(2));
        Child<QRadioButton>(v, "GroupViewItem4")->click(); // Dark Subtracted: the overlays come back
        QVERIFY(chart.IsSeriesActive(1) && chart.IsSeriesActive(2));
        QCOMPARE(chart.SeriesY(2), v.File().Series[2].DarkSub);
        QCOMPARE(chart.AxisTitle(ChartAxis::Left), QString("Rel."));
        Child<QRadioButton>(v, "GroupViewItem7")->click();
        QCOMPARE(chart.Title(), QString("Absolute Irradiance Data"));
        QCOMPARE(chart.AxisTitle(ChartAxis::Left), QString("mW/(cm^2*nm)"));
        Child<QToolButton>(v, "TBXUnit")->click();
        QCOMPARE(v.XUnit(), XUnitWavelength);
        QCOMPARE(chart.AxisTitle(ChartAxis::Bottom), QString("Wavelength (nm)"));
        QCOMPARE(chart.SeriesX(0), v.File().Wavelengths);
        // The button switches back and forth, so a second click returns to pixels while the view
        // stays the same.
        Child<QToolButton>(v, "TBXUnit")->click();
        QCOMPARE(chart.SeriesX(0), v.File().PixelIndex);
    }

    // Just columns 3 and 4 are zero here; the others keep the fixture's values. Each view must
    // still drop both overlays, including views whose own overlay columns are not zero.
    void filesWithoutOverlaysShowOneSeries() {
        TFrmViewData &v =
            Open("single.kvd",
                 KvdFile(4, [](std::size_t C, std::size_t P) { return C == 3 || C == 4 ? 0.0 : KvdCell(C, P); }));
        Chart &chart = *Child<Chart>(v, "Chart1");
        for (int item = 0; item < ViewerViewCount; ++item) {
            Child<QRadioButton>(v, qPrintable(QString("GroupViewItem%1").arg(item)))->click();
            QVERIFY(chart.IsSeriesActive(0));
            QVERIFY(!chart.IsSeriesActive(1) && !chart.IsSeriesActive(2));
        }
    }

    void cursorSwitchesAndSeries() {
        TFrmViewData &v = Open("a.kvd");
        Chart &chart = *Child<Chart>(v, "Chart1");
        auto *check = Child<QCheckBox>(v, "CheckCursor");
        auto *button = Child<QToolButton>(v, "TBCursor");
        QVERIFY(!button->isEnabled());
        check->click();
        QVERIFY(chart.IsCursorActive() && chart.IsAnnotationActive() && button->isEnabled());
        // The menu counts the series from 1 and the chart from 0, so the second entry gives ":2"
        // on the button and series 1 in the chart.
        Child<QAction>(v, "CursorOnSeries2")->trigger();
        QCOMPARE(button->text(), QString(":2"));
        QCOMPARE(chart.CursorSeries(), 1);
        // Snapping is on at the start, so one trigger turns it off.
        Child<QAction>(v, "CursorSnapToPoint")->trigger();
        QVERIFY(!chart.CursorSnaps());
        check->click();
        QVERIFY(!chart.IsCursorActive() && !button->isEnabled());
    }

    void cursorAnnotationFollowsThePoint() {
        TFrmViewData &v = Open("a.kvd");
        v.resize(990, 611);
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        Chart &chart = *Child<Chart>(v, "Chart1");
        // The axes must have their final scale before XToPixel and YToPixel are used, or the point
        // below would be worked out from old scales.
        chart.ReplotNow();
        Child<QCheckBox>(v, "CheckCursor")->click();
        // The signal is emitted directly, so no mouse position is involved. 502.25 is the
        // fixture's value in column 5 at pixel 2: 5 * 100 + 2 + 0.25.
        emit chart.cursorChanged(2, 502.25, QPoint());
        QCOMPARE(chart.AnnotationText(), QString("2 , 502.25"));
        const QPoint at(qRound(chart.XToPixel(2)), qRound(chart.YToPixel(502.25)));
        const QPoint box = chart.AnnotationTopLeft();
        // The box normally stands 10 pixels to the right of and below the point. Near an edge it
        // may go to the left or above instead, and the check allows for that.
        QVERIFY2(box == at + QPoint(10, 10) || box.x() < at.x() || box.y() < at.y(),
                 qPrintable(QString("%1,%2 at %3,%4").arg(box.x()).arg(box.y()).arg(at.x()).arg(at.y())));
    }

    void doubleClickLabelsThePeak() {
        TFrmViewData &v = Open("peak.kvd", KvdFile(200, PeakCell));
        v.resize(990, 611);
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        Chart &chart = *Child<Chart>(v, "Chart1");
        chart.ReplotNow();
        // The click falls at pixel 97, three short of the peak. The label has to name pixel 100,
        // the maximum nearby, and not the pixel clicked. The 50 is a height in screen pixels.
        emit chart.doubleClicked(QPoint(qRound(chart.XToPixel(97)), 50));
        QCOMPARE(Child<QLabel>(v, "lbltst")->text(), QString("Max:100"));
        // In wavelengths the click's wavelength is turned into its pixel.
        Child<QLabel>(v, "lbltst")->clear();
        Child<QToolButton>(v, "TBXUnit")->click();
        // The bottom axis now runs in nanometres, so the chart has to be redrawn before a
        // wavelength can be turned into a screen position.
        chart.ReplotNow();
        // The fixture's wavelengths are 400 plus the pixel number, so 497 nm is pixel 97 again.
        // The label was cleared before, so the text checked next comes from this click.
        emit chart.doubleClicked(QPoint(qRound(chart.XToPixel(400 + 97)), 50));
        QCOMPARE(Child<QLabel>(v, "lbltst")->text(), QString("Max:100"));
    }

    void gridCopyPutsTheSelectionOnTheClipboard() {
        TFrmViewData &v = Open("a.kvd");
        auto *grid = Child<QTableView>(v, "MainGrid");
        QCOMPARE(grid->model()->headerData(15, Qt::Horizontal).toString(), QString("Ref Data"));
        // Both corners belong to the selection: rows 0 and 1 of columns 2 and 3, four cells.
        grid->selectionModel()->select(QItemSelection(grid->model()->index(0, 2), grid->model()->index(1, 3)),
                                       QItemSelectionModel::Select);
        Child<QAction>(v, "MainGridCopy")->trigger();
        // A fixture cell here is 100 * column + pixel + 0.25, so row 1 of column 3 is 301.25. Each
        // line begins with the row's number, although it was not selected. Tabs part the cells,
        // and no line end follows the last row.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("0\t200.25\t300.25\r\n1\t201.25\t301.25"));
        QCOMPARE(Child<QAction>(v, "MainGridCopy")->shortcut(), QKeySequence(QKeySequence::Copy));
    }

    void cieTabShowsTheViewTheViewerHolds() {
        TFrmViewData &v = Open("a.kvd");
        QCOMPARE(v.CIEView(), int(cvDarkSubtracted));
        QVERIFY(Child<QRadioButton>(v, "RadioCIEFrameOptionItem0")->isChecked());
        auto *memo = Child<QPlainTextEdit>(v, "MemoCIEInfo");
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->toPlainText().split('\n').first(), QString("CIE 1931 Colorimetry Coordinates (x,y): "));
        // The dark-subtracted view gives no colour temperature.
        QVERIFY(!memo->toPlainText().contains("CCT"));
        Child<QRadioButton>(v, "RadioCIEFrameOptionItem2")->click();
        QCOMPARE(v.CIEView(), int(cvAbsIrradiance));
        QVERIFY(memo->toPlainText().contains("Total Irradiance = "));
        QCOMPARE(Child<Chart>(v, "ChartSpectrum")->SeriesY(0),
                 std::vector<double>(v.Colour().AbsIrradSpectrum.begin(), v.Colour().AbsIrradSpectrum.end()));
        // A chromaticity chart holds a single point, the colour of the view shown, so its series
        // has one value.
        QCOMPARE(Child<Chart>(v, "Chart1931")->SeriesX(0), std::vector<double>{v.Colour().AbsIrradX});
        QCOMPARE(Child<Chart>(v, "Chart1976")->SeriesY(0), std::vector<double>{v.Colour().AbsIrradV});
    }

    // The note its writer put in the comments stands above the values.
    void cieTabShowsTheOffsetNoteTheFileCarries() {
        KvdFile f;
        // The fixture ends with its comments, so a line added at the end becomes one more comment.
        f.Lines.push_back(IrradianceOffsetNotice);
        TFrmViewData &v = Open("offset.kvd", f);
        v.resize(900, 700);
        auto *memo = Child<QPlainTextEdit>(v, "MemoCIEInfo");
        // The file carries the note, but it belongs to the absolute irradiance view and must not
        // appear in this one.
        QVERIFY(!memo->toPlainText().contains(IrradianceOffsetNotice)); // the dark-subtracted view
        Child<QRadioButton>(v, "RadioCIEFrameOptionItem2")->click();
        const QStringList lines = memo->toPlainText().split('\n');
        QCOMPARE(lines.front(), QString(IrradianceOffsetNotice));
        // The note stands once, not a second time among the values.
        QCOMPARE(lines.count(IrradianceOffsetNotice), 1);
        Child<QTabWidget>(v, "PageControl")->setCurrentIndex(2);
        QApplication::processEvents();
        if (const QString png = ArtefactPath("viewer_cie_offset_note.png"); !png.isEmpty()) QVERIFY(v.grab().save(png));
    }

    void colourValuesAreTheFilesOwn() {
        // A 2856 K spectrum on 200 pixels over 400..599 nm.
        TFrmViewData &v = Open("lamp.kvd", KvdFile(200, [](std::size_t C, std::size_t P) {
                                   // The wavelength is in metres, as the formula below needs it:
                                   // pixel 0 is 400e-9 and pixel 199 is 599e-9.
                                   const double l = (400.0 + static_cast<double>(P)) * 1e-9;
                                   const double planck =
                                       1e-14 / (std::pow(l, 5) * (std::exp(1.4388e-2 / (l * 2856)) - 1));
                                   // Columns from 19 on get the lamp's spectrum and the others
                                   // keep the fixture's values. The constant factor in the formula
                                   // does not matter for x, which is a ratio.
                                   return C >= 19 ? planck : KvdCell(C, P);
                               }));
        // Computed again from what the window read, so equal values show that the viewer adds
        // nothing from elsewhere.
        const TColourResults expected = ComputeViewerColour(v.File());
        QCOMPARE(v.Colour().AbsIrradX, expected.AbsIrradX);
        // Without this, two results that are both zero would pass as equal.
        QVERIFY(v.Colour().AbsIrradX > 0);
        QCOMPARE(v.Colour().Irradiance, expected.Irradiance);
    }

    void spectrumExportWritesTheChosenView() {
        TFrmViewData &v = Open("a.kvd");
        Child<QRadioButton>(v, "RadioCIEFrameOptionItem1")->click();
        // A single answer for three exports: the first is written, and the two later dialogs find
        // the list empty and are cancelled.
        Files.Answers = {QString::fromStdString((Dir / "spectrum.csv").string())};
        Child<QToolButton>(v, "TBViewDataSaveSpectrumData")->click();
        QVERIFY(Files.Requests.back().Save);
        QCOMPARE(Files.Requests.back().Filters, QStringList{"CSV File(*.csv) (*.csv *.CSV)"});
        QCOMPARE(Files.Requests.back().DefaultSuffix, QString("csv"));
        QCOMPARE(kv::ReadFileBytes(Dir / "spectrum.csv"), SpectrumCsvText(v.Colour().TvRSpectrum));
        QCOMPARE(Child<QToolButton>(v, "TBViewDataSaveSpectrumData")->toolTip(), QString("Save Spectrum Data"));
        // Cancelled: nothing written, nothing said.
        Child<QToolButton>(v, "TBViewDataSaveSpectrumData")->click();
        QVERIFY(Messages.Errors.empty());
        // The first export started in the data folder, the next where the
        // first went, in another viewer too.
        TFrmViewData &other = Open("b.kvd");
        // This export is cancelled as well. It is made for its request alone, which shows the
        // folder that a second window offers.
        Child<QToolButton>(other, "TBViewDataSaveSpectrumData")->click();
        QCOMPARE(Files.Requests.size(), 3u);
        QCOMPARE(Files.Requests[0].Folder, QString::fromStdString((Dir / "Data").string()));
        QCOMPARE(Files.Requests[1].Folder, QString::fromStdString(Dir.path().string()));
        QCOMPARE(Files.Requests[2].Folder, QString::fromStdString(Dir.path().string()));
    }

    void reportsPrintTheFileAndTheViewShown() {
        TFrmViewData &v = Open("a.kvd");
        v.resize(990, 611);
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        // Has to be set before the click, since the preview exports while the click is still being
        // handled.
        Dialogs.PdfName = QString::fromStdString((Dir / "graph.pdf").string());
        Child<QToolButton>(v, "TBtnViewDataPrint")->click();
        // The graph report asks for a comment first and then shows the preview. The list holds
        // nothing else because init() cleared it.
        QCOMPARE(Dialogs.Shown, (QStringList{"DialogComment", "FrmReportPreview"}));
        const QString graph = PdfText(Dialogs.PdfName);
        // The file's 1500, as the label shows it, is printed as 1.5 ms. The comment with "<b>&"
        // has to come out letter by letter: taken as markup, the tag would vanish from the page.
        for (const char *text : {"LYN-3648E_21-0042", "ExpTime: 1.5 ms", "Calibrated Data", "Calib_Data_1",
                                 "first comment", "second <b>& comment"})
            QVERIFY2(graph.contains(QLatin1String(text)), qPrintable(text + (" in " + graph)));

        Dialogs.PdfName = QString::fromStdString((Dir / "colour.pdf").string());
        Child<QToolButton>(v, "TBViewDataPrintCIE")->click();
        const QString colour = PdfText(Dialogs.PdfName);
        // The kind on the tab is the kind in the report.
        QVERIFY2(colour.contains("Dark Subtracted Data"), qPrintable(colour));
        QVERIFY(colour.contains("CIE 1931 Colorimetery Coordinates(x , y): ("));
        QVERIFY(Messages.Errors.empty());
    }

    // A header line of a megabyte costs what a normal file costs: it is
    // refused, naming the file and line; the longest the file may hold and
    // a long file name leave the window as a normal file's.
    void aLongHeaderLineNeverSizesTheWindow() {
        TFrmViewData &normal = Open("normal.kvd");
        QVERIFY(QTest::qWaitForWindowExposed(&normal));
        const QSize size = normal.size();
        const QSize least = normal.minimumSizeHint();
        // Read after a normal window is on the screen, so the cost of the first window is not
        // counted. The last check allows 64 MiB above this mark.
        const long peak = PeakKiB();

        KvdFile huge;
        huge.Lines[KvdFile::At(3)] = std::string(1 << 20, 'M');
        const QString name = Write("huge.kvd", huge.Text());
        QVERIFY(!Viewers->OpenDataFile(name));
        QCOMPARE(Messages.Errors.size(), 1u);
        const QString shown = QString::fromStdString(Messages.Errors[0]);
        QVERIFY2(shown.contains(name + ", line 3: module number"), qPrintable(shown));
        // The message has room for the path and the reason but must not repeat the megabyte it
        // refuses.
        QVERIFY(shown.size() < 1000);

        KvdFile longest;
        // 256 characters is the longest that is still accepted, so this file must open and put the
        // layout under the greatest strain.
        longest.Lines[KvdFile::At(3)] = std::string(256, 'M');
        longest.Lines[KvdFile::At(4)] = std::string(256, 'S');
        TFrmViewData &v = Open(std::string(200, 'n') + ".kvd", longest);
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(v.size(), size);
        // The smallest size counts as well: a label that asked for room for its whole text would
        // keep the user from making the window narrower.
        QCOMPARE(v.minimumSizeHint(), least);
        auto *module = Child<TValueLabel>(v, "LabelModule");
        // The text is cut on the screen only. text() and the accessible name, checked below, still
        // hold all of it.
        QVERIFY(module->Elided());
        QVERIFY(module->text().startsWith(QString(256, u'M') + u'_'));
        QCOMPARE(test::Accessible(*module).text(QAccessible::Name),
                 QStringLiteral("Module and save time: ") + module->text());
        // A few megabytes at most for a window that took gigabytes.
        QVERIFY2(PeakKiB() - peak < 64 * 1024, qPrintable(QString::number(PeakKiB() - peak)));
    }

    // The radio groups and the cursor's check box act on their state, as
    // the accessibility interface's "Toggle" sets it.
    void accessibleTogglesDoWhatClicksDo() {
        TFrmViewData &v = Open("a.kvd");
        QVERIFY(test::AccessibleToggle(*Child<QRadioButton>(v, "GroupViewItem3")));
        QCOMPARE(v.View(), 3);
        // The expected title comes from the viewer's own table of views, so the check follows a
        // change of the wording.
        QCOMPARE(Child<Chart>(v, "Chart1")->Title(), QString::fromLatin1(ViewerView(3).ChartTitle));
        QVERIFY(test::AccessibleToggle(*Child<QCheckBox>(v, "CheckCursor")));
        QVERIFY(Child<Chart>(v, "Chart1")->IsCursorActive());
        QVERIFY(Child<QToolButton>(v, "TBCursor")->isEnabled());
        QVERIFY(test::AccessibleToggle(*Child<QRadioButton>(v, "RadioCIEFrameOptionItem2")));
        QCOMPARE(v.CIEView(), int(cvAbsIrradiance));
        QVERIFY(Child<QPlainTextEdit>(v, "MemoCIEInfo")->toPlainText().contains("Total Irradiance = "));
        // "Save" exports the kind shown.
        Files.Answers = {QString::fromStdString((Dir / "shown.csv").string())};
        // The export goes by the view the window holds, so it must follow a toggle that came
        // without a mouse click.
        Child<QToolButton>(v, "TBViewDataSaveSpectrumData")->click();
        QCOMPARE(kv::ReadFileBytes(Dir / "shown.csv"), SpectrumCsvText(v.Colour().AbsIrradSpectrum));
    }

    void commentsShowReadOnlyUnderTheModuleCaption() {
        TFrmViewData &v = Open("a.kvd");
        Child<QToolButton>(v, "TBtnViewComment")->click();
        QCOMPARE(CommentsShown.size(), 1u);
        QCOMPARE(CommentsShown[0].first, Child<QLabel>(v, "LabelModule")->text());
        QCOMPARE(CommentsShown[0].second, (std::vector<std::string>{"first comment", "second <b>& comment"}));
        KvdFile none;
        // The last three lines are the heading and the two comments. The line added next stands
        // for a file without any.
        none.Lines.resize(none.Lines.size() - 3);
        none.Lines.push_back("Comments Blank");
        Child<QToolButton>(Open("none.kvd", none), "TBtnViewComment")->click();
        // Still the one call from before: a file without comments opens nothing when the button is
        // clicked.
        QCOMPARE(CommentsShown.size(), 1u);
    }
};

} // namespace lumeris::test

// The macro makes the application object that widgets need and runs the tests. The class has to be
// reachable by name here, so it stands outside the unnamed namespace. The moc file is included
// below because a Q_OBJECT class in a source file needs its generated code in the same file.
QTEST_MAIN(lumeris::test::ViewerTest)
#include "test_viewer.moc"
