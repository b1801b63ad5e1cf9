// Pictures of charts: BMP and PDF files, painting for reports, and the
// background picture of the chromaticity charts.
#include "chart.h"
#include "chromaticity_chart.h"
#include "test_chart_support.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <set>
#include <vector>

namespace lumeris::test {
namespace {

// Two spectra with lines, titles and a legend.
void FillSpectra(Chart &C) {
    C.SetTitle("Calibrated Data,P0");
    C.SetAxisTitle(ChartAxis::Bottom, "Pixel");
    C.SetAxisTitle(ChartAxis::Left, "Rel");
    std::vector<double> X(3648), A(3648), B(3648);
    // The first spectrum stands on 800 and has narrow peaks at 1200 and 2500; at 1200 it reaches
    // 800 + 30000 = 30800, since the second term is practically zero there. The other is one broad
    // hump around 1800 with its top at 10500. Tests that look for a colour at a plot point depend
    // on these positions.
    for (std::size_t i = 0; i < X.size(); ++i) {
        const double P = static_cast<double>(i);
        X[i] = P;
        A[i] = 800 + 30000 * std::exp(-std::pow((P - 1200) / 40, 2)) + 12000 * std::exp(-std::pow((P - 2500) / 25, 2));
        B[i] = 1500 + 9000 * std::exp(-std::pow((P - 1800) / 300, 2));
    }
    C.AddSeries("S1");
    C.AddSeries("S2");
    // Series are addressed by the order in which they were added, so 0 is S1 and 1 is S2.
    C.SetSeriesData(0, X, A);
    C.SetSeriesData(1, X, B);
}

// Samples every third pixel both ways, so the result is a lower bound: a colour found solely
// between the samples is missed. A 640 by 400 picture gives 214 x 134 samples. That is enough to
// tell a drawn chart from a blank one.
int DistinctColours(const QImage &Picture) {
    std::set<QRgb> Seen;
    for (int y = 0; y < Picture.height(); y += 3) {
        for (int x = 0; x < Picture.width(); x += 3) {
            Seen.insert(Picture.pixel(x, y));
        }
    }
    return static_cast<int>(Seen.size());
}

// Does nothing unless a folder for pictures is set. A failing QVERIFY here records the failure but
// returns from this helper alone; the calling test goes on.
void Keep(const QImage &Picture, const QString &FileName) {
    const QString Path = ArtefactPath(FileName);
    if (!Path.isEmpty()) {
        QVERIFY(Picture.save(Path));
    }
}

// Whether a pixel of the first series' red lies within 3 pixels of Pixel.
bool RedNear(const QImage &Picture, QPointF Pixel) {
    // Searches a square of 7 by 7 pixels, because a thin line may land a pixel or two away in
    // another renderer and its edges are blended with the background. The limits accept such
    // weakened reds but refuse white and greys. The square has to lie inside the picture.
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor C = Picture.pixelColor(Pixel.toPoint() + QPoint(dx, dy));
            if (C.red() > 150 && C.green() < 110 && C.blue() < 110) {
                return true;
            }
        }
    }
    return false;
}

// Reads one pixel with no tolerance, so callers pick points well away from lines and colour
// boundaries.
QColor At(const QImage &Picture, QPointF Pixel) { return Picture.pixelColor(Pixel.toPoint()); }

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. The tests build their own charts and temporary folders, so their order
// does not matter. ShowChart comes before grabbing, saving or PixelOf, since those need a chart
// that has been laid out.
class ChartExportTest : public QObject {
    Q_OBJECT
  private slots:
    void bmpHoldsTheChartAtItsSize() {
        Chart C;
        FillSpectra(C);
        ShowChart(C, {640, 400});
        QTemporaryDir Dir;
        const QString Name = Dir.filePath("chart.bmp");
        C.SaveBmp(Name);
        QImageReader Reader(Name);
        QCOMPARE(Reader.format(), QByteArray("bmp"));
        const QImage Picture = Reader.read();
        QCOMPARE(Picture.size(), QSize(640, 400));
        // The size alone would also fit an empty picture; more than three sampled colours show
        // that something was drawn.
        QVERIFY(DistinctColours(Picture) > 3);
    }

    void aFailedSaveThrowsAndKeepsTheEarlierFile() {
        Chart C;
        FillSpectra(C);
        ShowChart(C, {320, 200});
        QTemporaryDir Dir;
        // The folder "missing" does not exist, so the file cannot be opened for writing, and both
        // formats must report that with an exception.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, C.SaveBmp(Dir.filePath("missing/chart.bmp")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, C.SavePdf(Dir.filePath("missing/chart.pdf")));
        // An empty listing shows that neither call created the folder or left a partial file
        // beside it.
        QVERIFY(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void pdfIsOnePageThatRendersAsTheChart() {
        const QString Renderer = QStandardPaths::findExecutable("pdftoppm");
        if (Renderer.isEmpty()) {
            QSKIP("pdftoppm (poppler-utils) is not installed");
        }
        Chart C;
        FillSpectra(C);
        C.SetLegendVisible(true);
        ShowChart(C, {640, 400});
        QTemporaryDir Dir;
        const QString Name = Dir.filePath("chart.pdf");
        C.SavePdf(Name);
        QFile File(Name);
        QVERIFY(File.open(QIODevice::ReadOnly));
        QCOMPARE(File.read(5), QByteArray("%PDF-"));

        QProcess Render;
        // Rendering at the widget's own resolution turns the page back into widget pixels: at 96
        // dpi, 640 pixels are 480 points on paper and 640 pixels again in the picture. That lets
        // PixelOf serve for both. With -singlefile the output is named page.png, without a page
        // number.
        Render.start(Renderer,
                     {"-png", "-r", QString::number(C.logicalDpiX()), "-singlefile", Name, Dir.filePath("page")});
        // False also when the program could not start or took longer than 30 seconds, so the exit
        // code is read after this check.
        QVERIFY(Render.waitForFinished(30000));
        QCOMPARE(Render.exitCode(), 0);
        const QImage Page(Dir.filePath("page.png"));
        QVERIFY(!Page.isNull());
        // Page sizes pass through points and back, so two pixels of rounding are allowed.
        QVERIFY2(std::abs(Page.width() - 640) <= 2 && std::abs(Page.height() - 400) <= 2,
                 qPrintable(QString("%1 x %2").arg(Page.width()).arg(Page.height())));
        QVERIFY(DistinctColours(Page) > 3);
        // The first series' peak is drawn where the widget draws it.
        const QPointF Peak = PixelOf(C, 1200, 30000);
        // The widget is checked first: if this fails, the expected position is wrong and not the
        // PDF.
        QVERIFY(RedNear(C.grab().toImage(), Peak));
        QVERIFY(RedNear(Page, Peak));
        // At 600 both curves lie near their baselines, 800 and 1500, so red at 15000 would mean
        // that RedNear accepts too much.
        QVERIFY(!RedNear(Page, PixelOf(C, 600, 15000)));
        Keep(Page, "chart_pdf_page.png");
    }

    void paintScalesTheChartIntoATarget() {
        Chart C;
        FillSpectra(C);
        ShowChart(C, {400, 250});
        QImage Picture(800, 500, QImage::Format_RGB32);
        // Magenta marks what Paint leaves untouched; the two corner checks below then show that
        // the chart covers its whole target.
        Picture.fill(Qt::magenta);
        QPainter Painter(&Picture);
        C.Paint(Painter, QRectF(0, 0, 800, 500));
        // Painting has to be finished before the picture's pixels are read.
        Painter.end();
        QVERIFY(Picture.pixelColor(1, 1) != QColor(Qt::magenta));
        QVERIFY(Picture.pixelColor(798, 498) != QColor(Qt::magenta));
        // The plot area's middle is where the widget has it, twice as far.
        const QPoint Middle = C.PlotArea().center();
        const QImage Screen = C.grab().toImage();
        // At twice the size, one widget pixel becomes a block of 2 by 2. Widget pixel (210, 115)
        // covers 420..421 and 230..231, and adding (1, 1) picks the last pixel of that block,
        // (421, 231).
        QCOMPARE(Picture.pixelColor(Middle * 2 + QPoint(1, 1)), Screen.pixelColor(Middle));
        Keep(Picture, "chart_painted_2x.png");
    }

    void theBackgroundPictureIsAnchoredToPlotCoordinates() {
        // Quadrants of a picture spread over 0..0.8: the boundaries lie at
        // 0.4 whatever range the axes show.
        QImage Quadrants(100, 100, QImage::Format_RGB32);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 100; ++x) {
                // Each picture pixel spans 0.8 / 100 = 0.008, so column 50 starts at 0.4. Image
                // rows count downwards while the left axis grows upwards, hence the small y at the
                // top.
                const bool Right = x >= 50, Top = y < 50;
                Quadrants.setPixelColor(x, y, Top ? (Right ? Qt::blue : Qt::green) : (Right ? Qt::yellow : Qt::red));
            }
        }
        Chart C;
        // The axes end at 0.64, short of the picture's 0.8. Were the picture stretched over the
        // shown range instead, its boundaries would fall at 0.32 and the point (0.37, 0.37) would
        // be blue.
        C.SetAxisFixed(ChartAxis::Bottom, 0, 0.64);
        C.SetAxisFixed(ChartAxis::Left, 0, 0.64);
        C.SetAxisTicks(ChartAxis::Bottom, 0.1, 2);
        C.SetAxisTicks(ChartAxis::Left, 0.1, 2);
        C.SetBackgroundPicture(Quadrants, {0, 0.8}, {0, 0.8});
        ShowChart(C, {420, 420});
        const QImage Picture = C.grab().toImage();
        QCOMPARE(At(Picture, PixelOf(C, 0.37, 0.37)), QColor(Qt::red));
        QCOMPARE(At(Picture, PixelOf(C, 0.43, 0.37)), QColor(Qt::yellow));
        QCOMPARE(At(Picture, PixelOf(C, 0.37, 0.43)), QColor(Qt::green));
        QCOMPARE(At(Picture, PixelOf(C, 0.43, 0.43)), QColor(Qt::blue));
        // Close to the upper left corner of the plot: the quadrant goes on up to the edge of the
        // shown range.
        QCOMPARE(At(Picture, PixelOf(C, 0.05, 0.63)), QColor(Qt::green));
        // A null picture takes the background away, and the plot is white again after the next
        // replot.
        C.SetBackgroundPicture(QImage(), {}, {});
        C.ReplotNow();
        QCOMPARE(At(C.grab().toImage(), PixelOf(C, 0.37, 0.37)), QColor(Qt::white));
    }

    void chromaticityDiagramsRegisterWithTheirAxes_data() {
        QTest::addColumn<int>("System");
        QTest::addColumn<double>("AxisMax");
        QTest::addColumn<QPointF>("Green");   // inside the locus, green
        QTest::addColumn<QPointF>("Red");     // inside the locus, red
        QTest::addColumn<QPointF>("Outside"); // beyond the locus
        QTest::newRow("CIE 1931 on 0..0.8") << 0 << 0.8 << QPointF(0.2, 0.6) << QPointF(0.6, 0.35) << QPointF(0.6, 0.6);
        QTest::newRow("CIE 1976 on 0..0.64")
            << 2 << 0.64 << QPointF(0.1, 0.5) << QPointF(0.45, 0.5) << QPointF(0.5, 0.1);
    }

    void chromaticityDiagramsRegisterWithTheirAxes() {
        QFETCH(int, System);
        QFETCH(double, AxisMax);
        QFETCH(QPointF, Green);
        QFETCH(QPointF, Red);
        QFETCH(QPointF, Outside);
        Chart C;
        // The returned series index belongs to the marker, which starts without points; the caller
        // supplies its data later.
        const int Marker = SetupChromaticityChart(C, System, AxisMax, System == 0 ? 1 : 2, "Coord");
        ShowChart(C, {400, 400});
        QCOMPARE(C.AxisRange(ChartAxis::Bottom), (ChartRange{0, AxisMax}));
        QCOMPARE(C.PointCount(Marker), 0);
        const QImage Picture = C.grab().toImage();
        const QColor G = At(Picture, PixelOf(C, Green.x(), Green.y()));
        const QColor R = At(Picture, PixelOf(C, Red.x(), Red.y()));
        const QColor W = At(Picture, PixelOf(C, Outside.x(), Outside.y()));
        // The margins test the hue and not an exact colour: a point in the locus must lean clearly
        // to green or red, and one beyond it must be nearly white.
        QVERIFY2(G.green() > G.red() + 40 && G.green() > G.blue(), qPrintable(G.name()));
        QVERIFY2(R.red() > R.green() + 40 && R.red() > R.blue() + 40, qPrintable(R.name()));
        QVERIFY2(W.red() > 240 && W.green() > 240 && W.blue() > 240, qPrintable(W.name()));
    }

    // Pictures for people: the display's kind of chart with its tools, and
    // both chromaticity charts with a marker.
    void keepPicturesOfTheCharts() {
        // The file name is immaterial here; the path is empty for every name when no folder is
        // set.
        if (ArtefactPath("x").isEmpty()) {
            QSKIP("KV_ARTEFACTS_DIR is not set");
        }
        Chart Main;
        FillSpectra(Main);
        Main.SetLegendVisible(true);
        Main.SetSeriesTitle(0, "S1:1200");
        Main.SetSeriesTitle(1, "S2:1800");
        ShowChart(Main, {900, 520});
        // The cursor has to be active before the mouse moves, since an inactive one ignores the
        // move and the annotation would show no reading.
        Main.SetCursorActive(true);
        Main.SetCursorColor(Main.SeriesColor(0));
        SendMouse(Main, QEvent::MouseMove, PixelOf(Main, 1203, 15000), Qt::NoButton, Qt::NoButton);
        const QPoint Mouse = PixelOf(Main, 1203, 15000).toPoint();
        Main.SetAnnotationActive(true);
        Main.SetAnnotationText(QString("%1,%2").arg(Main.CursorX()).arg(Main.CursorY(), 0, 'g', 6));
        // The text is set first because the box is measured from it. The box then sits 2 pixels
        // right of the mouse and ends 2 pixels above it: with the mouse at (300, 200) and a height
        // of 20, its top left is (302, 178).
        Main.SetAnnotationTopLeft({Mouse.x() + 2, Mouse.y() - Main.AnnotationSize().height() - 2});
        Main.SetColorLineActive(0, true);
        Main.SetColorLineActive(1, true);
        Main.SetColorLinePosition(0, 1000);
        Main.SetColorLinePosition(1, 2200);
        Main.ReplotNow();
        Keep(Main.grab().toImage(), "chart_main.png");
        Main.ApplyColorSet(TwilightColorSet);
        Main.ReplotNow();
        Keep(Main.grab().toImage(), "chart_main_twilight.png");

        for (int System : {0, 2}) {
            Chart Cie;
            const int Marker =
                SetupChromaticityChart(Cie, System, System == 0 ? 0.8 : 0.64, System == 0 ? 1 : 2, "Coord");
            // One white point in the coordinates of both diagrams. From x = 0.3127 and y = 0.3290
            // the divisor -2x + 12y + 3 is 6.3226, which gives u' = 4x / 6.3226 = 0.1978 and v' =
            // 9y / 6.3226 = 0.4683.
            const double D65[2][2] = {{0.3127, 0.3290}, {0.1978, 0.4683}};
            const double *Point = D65[System == 0 ? 0 : 1];
            Cie.SetSeriesData(Marker, std::vector<double>{Point[0]}, std::vector<double>{Point[1]});
            ShowChart(Cie, {380, 380});
            Keep(Cie.grab().toImage(), System == 0 ? "chart_cie1931.png" : "chart_cie1976.png");
        }
    }
};

// Returns Qt Test's result, which is 0 when no test failed, so that main can add it to the other
// runs.
int RunExportTests(int Argc, char **Argv) {
    ChartExportTest T;
    return QTest::qExec(&T, Argc, Argv);
}

} // namespace lumeris::test

#include "test_chart_export.moc"
