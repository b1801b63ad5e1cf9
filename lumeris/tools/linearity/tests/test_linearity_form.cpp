// The linearity test's window as the user works it, on the offscreen
// platform: frames come through the real dispatch from a programmed
// response, the delay before each grab runs for real with a short interval.
#include "chart.h"
#include "frm_et_linear_test.h"
#include "kv_text_files.h"
#include "tool_session.h"

#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace lumeris {

using namespace test;
namespace fs = std::filesystem;

namespace {

// Puts the window between a session's frame source and a frame timer: the source gets the form's
// request and the callback for a finished measurement, so a test only has to click and let the
// event loop run. The form and the source keep references into the session, so each test makes the
// ToolSession first and the Tool after it.
struct Tool {
    explicit Tool(ToolSession &S) : Form(S.Ctx, &S.S(), S.Source, S.Files, S.G.DataPath) {
        S.Source.Grab.Requesters.Linearity = &Form.Request();
        S.Source.Grab.Requesters.ProcessLinearityMeasurement = [this] { Form.ProcessMeasurement(); };
        Form.Test().Wait = std::chrono::milliseconds(5);
        // Each tick delivers at most one frame, and only when one is pending. Frames thus arrive
        // from the event loop, after the call that asked for them has returned.
        QObject::connect(&Frames, &QTimer::timeout, [&S] {
            if (S.Source.Pending > 0) S.Source.Deliver();
        });
        Frames.start(2);
        Form.show();
    }
    // Row counts from 1, as the row in the error message does, while the widget counts from 0:
    // Cell(15, 0) reads item(14, 0). A missing item reads as an empty text, which the tests take
    // as a row not yet measured.
    QString Cell(int Row, int Column) const {
        const QTableWidgetItem *item = Child<QTableWidget>(Form, "StrGridETLinearTest")->item(Row - 1, Column);
        return item ? item->text() : QString();
    }
    // Column 2 takes the exposure times and column 1 the measured values. With Step 1000 the rows
    // run from 1000 to 15000. The items must already exist, since only their text is set.
    void List(int Step) {
        auto *grid = Child<QTableWidget>(Form, "StrGridETLinearTest");
        for (int r = 1; r <= 15; ++r) grid->item(r - 1, 2)->setText(QString::number(r * Step));
    }
    QString Caption() const { return Child<QPushButton>(Form, "btnStart")->text(); }
    void Click() { QTest::mouseClick(Child<QPushButton>(Form, "btnStart"), Qt::LeftButton); }

    // Declared before Frames, so the timer is destroyed first and no tick can deliver into a form
    // that is gone.
    TFrmETLinearTest Form;
    QTimer Frames;
};

} // namespace

class TestLinearityForm : public QObject {
    Q_OBJECT

  private slots:
    void controlsAndCaptions();
    void fifteenRowsRunWithoutBlockingAndSaveTheTable();
    void stopMidRunLeavesAConsistentTable();
    void invalidRowIsReported();
    void chartExportsToBmp();
};

void TestLinearityForm::controlsAndCaptions() {
    ToolSession s;
    Tool t(s);
    QCOMPARE(t.Form.windowTitle(), QStringLiteral("Korvane ET linear Test Tool"));
    QCOMPARE(t.Caption(), QStringLiteral("Start Test"));
    QCOMPARE(Child<QSpinBox>(t.Form, "edtStartPixel")->value(), 10);
    QCOMPARE(Child<QSpinBox>(t.Form, "edtEndPixel")->value(), 20);
    QCOMPARE(Child<QTableWidget>(t.Form, "StrGridETLinearTest")->rowCount(), 15);
    QCOMPARE(t.Cell(15, 0), QStringLiteral("15"));
    const Chart &chart = *Child<Chart>(t.Form, "ChartETLinear");
    QCOMPARE(chart.Title(), QStringLiteral("Exposure Time Linear Test"));
    QCOMPARE(chart.AxisTitle(ChartAxis::Bottom), QStringLiteral("e.t"));
    QCOMPARE(chart.AxisTitle(ChartAxis::Left), QStringLiteral("data"));
    QStringList grid, chartMenu;
    for (const QAction *a : Child<QMenu>(t.Form, "PopMenuGrid")->actions()) grid << a->text();
    for (const QAction *a : Child<QMenu>(t.Form, "PopMenuChart")->actions()) chartMenu << a->text();
    // The trailing blanks belong to the captions, and the empty entry is an action without text.
    QCOMPARE(grid, (QStringList{"Set E.T. with MinET and MaxET ", "Set E.T. with maxET", "", "Clear "}));
    QCOMPARE(chartMenu, (QStringList{"Export to BMP", "", "Save to Text File"}));
    QCOMPARE(UnnamedControls(t.Form), QStringList());
}

void TestLinearityForm::fifteenRowsRunWithoutBlockingAndSaveTheTable() {
    ToolSession s;
    Tool t(s);
    t.List(1000);
    // The second before each grab is a timer, not a sleep: the event loop
    // goes on (a heartbeat fires) and no grab starts before it runs out.
    t.Form.Test().Wait = std::chrono::milliseconds(1000);
    int beats = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
    beat.start(1);
    t.Click();
    // The caption changes within the click itself, before the event loop has run again.
    QCOMPARE(t.Caption(), QStringLiteral("Stop Test"));
    QTRY_VERIFY_WITH_TIMEOUT(beats > 0, 10000);
    // SubModes grows with the grabs, so an empty list shows that the beats fired while the first
    // grab was still waiting.
    QVERIFY(s.Source.SubModes.empty());
    beat.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!s.Source.SubModes.empty(), 10000); // after the second
    // Shortened once the first grab has begun: fourteen more waits of a second would outlast the
    // 10 seconds allowed below.
    t.Form.Test().Wait = std::chrono::milliseconds(5);
    QTRY_COMPARE_WITH_TIMEOUT(t.Caption(), QStringLiteral("Start Test"), 10000);
    // The programmed response is a tenth of the exposure time, so 15000 in the last row gives
    // 1500.
    QCOMPARE(t.Cell(15, 1), QStringLiteral("1500"));
    QCOMPARE(Child<Chart>(t.Form, "ChartETLinear")->PointCount(0), 15);
    KeepPicture(t.Form, QStringLiteral("linearity_test.png"));

    const fs::path file = s.Folder.Work / "table.txt";
    s.Files.Answer = file;
    Child<QAction>(t.Form, "SavetoTextFile1")->trigger();
    QCOMPARE(s.Files.Requests.size(), std::size_t{1});
    QCOMPARE(s.Files.Requests[0].Filters, (QStringList{"Bitmaps (*.bmp)", "Text File(*.txt)"}));
    // The index counts from 1: 2 is the text filter here, and the bitmap export expects 1.
    QCOMPARE(s.Files.Requests[0].FilterIndex, 2); // text preselected
    const std::string text = kv::ReadFileBytes(file);
    const auto lines = kv::SplitLines(text);
    // One heading and fifteen rows; the sixteen carriage returns show that the last row is ended
    // too.
    QCOMPARE(lines.size(), std::size_t{16});
    QCOMPARE(std::count(text.begin(), text.end(), '\r'), 16);
    QVERIFY(text.ends_with("\r\n"));
    QCOMPARE(lines[0], std::string_view("expTime,CCD Value"));
    QCOMPARE(lines[1], std::string_view(" 1.00000000000000E+0003 1.00000000000000E+0002"));
}

void TestLinearityForm::stopMidRunLeavesAConsistentTable() {
    ToolSession s;
    Tool t(s);
    t.List(1000);
    t.Click();
    // A value in the third row puts the second click in the middle of the run.
    QTRY_VERIFY_WITH_TIMEOUT(!t.Cell(3, 1).isEmpty(), 10000);
    t.Click();
    QCOMPARE(t.Caption(), QStringLiteral("Start Test"));
    QTest::qWait(50); // a frame still on its way is ignored
    const int points = Child<Chart>(t.Form, "ChartETLinear")->PointCount(0);
    int filled = 0;
    for (int r = 1; r <= 15; ++r) filled += !t.Cell(r, 1).isEmpty();
    QCOMPARE(filled, points);
    // The filled rows must be the first ones, without a gap, each holding a tenth of its exposure
    // time: row 3 has 3000 and reads 300.
    for (int r = 1; r <= points; ++r) QCOMPARE(t.Cell(r, 1), QString::number(r * 100));
    const int grabs = static_cast<int>(s.Source.SubModes.size());
    // Ten times the 5 ms wait, long enough for a grab that was still scheduled to show up in the
    // count.
    QTest::qWait(50); // the wait was stopped: no grab follows
    QCOMPARE(static_cast<int>(s.Source.SubModes.size()), grabs);
    QCOMPARE(s.Source.Pending, 0);
}

void TestLinearityForm::invalidRowIsReported() {
    ToolSession s;
    Tool t(s);
    t.List(1000);
    // Item 5 is the sixth row, where 150 now stands between 5000 and 7000. The message names it as
    // row 6, while currentRow gives 5.
    Child<QTableWidget>(t.Form, "StrGridETLinearTest")->item(5, 2)->setText(QStringLiteral("150"));
    t.Click();
    QCOMPARE(t.Caption(), QStringLiteral("Start Test"));
    QCOMPARE(s.Messages.Errors, std::vector<std::string>{"Exposure Time you entered at Row:6 is invalid."});
    QCOMPARE(Child<QTableWidget>(t.Form, "StrGridETLinearTest")->currentRow(), 5);
}

void TestLinearityForm::chartExportsToBmp() {
    ToolSession s;
    Tool t(s);
    const fs::path file = s.Folder.Work / "chart.bmp";
    s.Files.Answer = file;
    Child<QAction>(t.Form, "ExporttoBMP1")->trigger();
    QCOMPARE(s.Files.Requests[0].FilterIndex, 1);
    QVERIFY(fs::file_size(file) > 1000);
    // A bitmap file starts with the two letters BM.
    QCOMPARE(kv::ReadFileBytes(file).substr(0, 2), std::string("BM"));
}

} // namespace lumeris

// The moc output is included below because the Q_OBJECT class is defined in this source and not in
// a header.
QTEST_MAIN(lumeris::TestLinearityForm)
#include "test_linearity_form.moc"
