// The display's main chart as the user reads and moves it: zoom buttons and
// history, scroll and expand steps with their acceleration (the timer's
// tick driven directly), the cursor readout and annotation, the colour
// lines of P7; and the main window's pixel-mode and chart-settings commands
// around them. On the recording fake library with a 2048-pixel device whose
// pixel i looks at 350 + i nm.
#include "artefacts.h"
#include "app_globals.h"
#include "chart.h"
#include "dm_invisual.h"
#include "fake_quellan.h"
#include "form_pixel_monitor.h"
#include "chart_buttons.h"
#include "frame_display.h"
#include "frm_main.h"
#include "frm_pixel_p7.h"
#include "frm_setting_chart.h"
#include "gui_fakes.h"
#include "spectrometer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;

namespace {

// Plays each modal dialog as the user would (Play shows it, works its
// controls and returns what the dialog answered).
class PlayedDialogs final : public IDialogRunner {
  public:
    // Without a Play the dialog is never shown and the answer is 2, which is neither
    // QDialog::Accepted (1) nor QDialog::Rejected (0).
    int Exec(QDialog &Dialog) override { return Play ? Play(Dialog) : 2; }
    std::function<int(QDialog &)> Play;
};

struct Session {
    // In a working folder of its own, or in Earlier's, as a restart finds it.
    explicit Session(const Session *Earlier = nullptr) {
        // Folder is made in either case; with Earlier given, only the application path is taken
        // from it, while the fakes, the globals and the window are new.
        G.SetPaths(Earlier ? Earlier->G.AppPath : Folder.Work);
        std::filesystem::create_directories(G.AppDataPath);
        std::filesystem::create_directories(G.DataPath);
        // The device's properties and calibration are in place before the window is made, so that
        // anything it reads at start already has these values.
        Quellan.Property.PixelCount = 2048;
        Quellan.Property.MinExposureTime = 100;
        Quellan.Property.ExposureTimeStep = 100;
        Quellan.HasWavCal = true;
        // The first four coefficients turn a pixel into nm and the last four turn nm back into a
        // pixel: pixel 812 gives 350 + 812 = 1162 nm, and 546 nm gives -350 + 546 = pixel 196.
        Quellan.WavCoefs = {350, 1, 0, 0, -350, 1, 0, 0};
        W = std::make_unique<TFrmMain>(Ctx, G);
        // Delivers the events that the constructor queued for the window itself, so a test finds
        // it settled without showing it or running the event loop.
        QCoreApplication::sendPostedEvents(W.get());
    }
    TFrameDisplay &D() const { return *W->FrameDisplay(); }
    Chart &Main() const { return D().MainChart(); }
    // Gives null when no child has this name and type. The tests mostly use the result at once, so
    // a renamed control ends in a crash, not in a failed comparison.
    template <class T = QWidget> T *Get(const char *Name) const { return W->findChild<T *>(QLatin1String(Name)); }
    QString Pane(const char *Name) const { return D().Pane(Name).text(); }
    // The main chart's configured ranges, as the chart settings give them.
    void FixAxes(double X0, double X1, double Y0, double Y1) {
        G.ChartSetting.XAxisMode = 1;
        G.ChartSetting.XMin = X0;
        G.ChartSetting.XMax = X1;
        G.ChartSetting.YAxisMode = 1;
        G.ChartSetting.YMin = Y0;
        G.ChartSetting.YMax = Y1;
        // The reset takes the configured ranges onto the chart. They are then the ranges that the
        // zoom, scroll and expand steps start from, and that the last undo returns to.
        D().ResetMainChartZoom();
    }
    // The pixel-mode command, with the editor played by Play.
    void PixelModeCommand(std::function<int(QDialog &)> Play) {
        Dialogs.Play = std::move(Play);
        W->DMInvisual()->Item("MainMenuSetupPixelMonitor")->trigger();
        // The trigger has run the dialog by now. Clearing Play keeps a dialog opened later in the
        // test from being worked by this command's player.
        Dialogs.Play = nullptr;
    }

    WorkFolder Folder;
    FakeQuellan Quellan;
    FakeUserMessages Messages;
    PlayedDialogs Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    AppGlobals G;
    // Members are initialised in the order of declaration, so the five objects named here must
    // stay above Ctx.
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
    // Declared last and so destroyed first, while the context and the globals it was built on
    // still exist.
    std::unique_ptr<TFrmMain> W;
};

// Chooses Mode in the shown editor and presses Button ("BtnOK", "BtnPixelP7").
int Choose(QDialog &Editor, int Mode, const char *Button = "BtnOK") {
    // The dialog is shown without exec(), so no nested event loop has to be left: each click is
    // handled before it returns, and the result is set by the time it is read. Mode must have a
    // radio button in the editor, as 5 has RadioGroupPixelModeItem5.
    Editor.show();
    Editor.findChild<QRadioButton *>(QStringLiteral("RadioGroupPixelModeItem%1").arg(Mode))->click();
    Editor.findChild<QPushButton *>(QLatin1String(Button))->click();
    return Editor.result();
}

// The colour at the top left corner of a chart: its background.
QColor Corner(QWidget &W) {
    QCoreApplication::processEvents(); // the queued redraw
    return W.grab().toImage().pixelColor(2, 2);
}

// What the user does in the chart settings dialog: a title, a fixed pixel
// range and y range on the upper chart, a custom colour set with a pale
// background and a dark green title there, and Twilight below.
int ChangeChartSettings(QDialog &D) {
    D.show();
    // The lookup gives a plain QWidget and the callers cast it statically, so both the name and
    // the cast must match the dialog's control; nothing checks them at run time.
    const auto get = [&D](const char *Name) { return D.findChild<QWidget *>(QLatin1String(Name)); };
    const auto click = [&](const char *Name) { static_cast<QAbstractButton *>(get(Name))->click(); };
    static_cast<QLineEdit *>(get("EditGraphTitle"))->setText(QStringLiteral("Lamp spectrum"));
    click("BtnTitle");
    click("RadioGroupUpperChartXAxisModeItem1");
    // The limits are entered the wrong way round, 1500 as minimum and 100 as maximum. The restart
    // test expects the axis to run from 100 to 1500, so they must be put in order on the way.
    static_cast<QSpinBox *>(get("EditUpperChartXAxisPixelMin"))->setValue(1500);
    static_cast<QSpinBox *>(get("EditUpperChartXAxisPixelMax"))->setValue(100);
    click("BtnUpperChartXAxis");
    click("RadioGroupUpperChartYAxisModeItem1");
    static_cast<QLineEdit *>(get("EditUpperChartYAxisMin"))->setText(QStringLiteral("0"));
    static_cast<QLineEdit *>(get("EditUpperChartYAxisMax"))->setText(QStringLiteral("5000"));
    click("BtnUpperChartYAxis");
    static_cast<QTabWidget *>(get("PgCtrlUpperChart"))->setCurrentIndex(2);
    static_cast<QComboBox *>(get("ComboBoxSpeedColor"))->setCurrentIndex(ThemeCustom);
    auto &form = static_cast<TFrmSettingChart &>(D);
    // Each pair is a row of the element list and its new colour: row 0 is the background, checked
    // later at the chart's corner, and row 2 is the title, checked in CustomColorSet.
    for (auto [element, colour] : {std::pair{0, QColor(255, 250, 205)}, std::pair{2, QColor(0, 100, 0)}}) {
        static_cast<QListWidget *>(get("ListBoxChartElement"))->setCurrentRow(element);
        // Stands in for the colour dialog, which would otherwise wait for a user. It must be set
        // before the click, and again in each round because it holds that round's colour.
        form.SetColorPicker([colour](QWidget *, const QColor &) { return std::optional<QColor>(colour); });
        click("ColorEditChart");
    }
    click("BtnChartColor");
    static_cast<QTabWidget *>(get("PgCtrlLowerChart"))->setCurrentIndex(2);
    // The same combo box and button now serve the lower chart. The upper chart's colours have to
    // be applied with BtnChartColor before this switch.
    click("RadioGroupChartSelectItem1");
    static_cast<QComboBox *>(get("ComboBoxSpeedColor"))->setCurrentIndex(ThemeTwilight);
    click("BtnChartColor");
    click("BtnClose");
    return D.result();
}

} // namespace

// Qt Test runs the private slots one by one, and a slot whose name ends in _data supplies the rows
// for its namesake. Every test makes its own Session, so settings changed in one do not reach the
// next.
class TestDisplayNavigation : public QObject {
    Q_OBJECT

  private slots:
    void buttonsAsTheUserFindsThem() {
        Session s;
        for (const char *name : {"TBZoomIn", "TBZoomOut", "BtnChartUp", "BtnChartDown", "BtnChartLeft", "BtnChartRight",
                                 "BtnChartExpandLeft", "BtnChartExpandRight"})
            QVERIFY2(s.Get<QToolButton>(name)->isEnabled(), name);
        for (const char *name : {"BtnChartUp", "BtnChartDown", "BtnChartLeft", "BtnChartRight", "BtnChartExpandLeft",
                                 "BtnChartExpandRight"}) {
            auto *b = s.Get<QToolButton>(name);
            QVERIFY2(b->autoRepeat() && b->autoRepeatDelay() == 400 && b->autoRepeatInterval() == 100, name);
        }
        QVERIFY(!s.Get<QToolButton>("TBZoomIn")->autoRepeat());
        QCOMPARE(s.Get<QToolButton>("BtnChartRight")->toolTip(), QStringLiteral("Scroll Right"));
        auto *timer = s.D().findChild<QTimer *>(QStringLiteral("TimerRapidFire"));
        QVERIFY(timer && !timer->isActive());
        // With repeats 100 ms apart, one tick of 1000 ms covers ten steps;
        // holdingScrollLeftAccelerates counts on this ratio.
        QCOMPARE(timer->interval(), 1000);
    }

    void zoomButtonsAndTheZoomHistory() {
        Session s;
        s.FixAxes(0, 1000, 0, 1000);
        QTest::mouseClick(s.Get<QToolButton>("TBZoomIn"), Qt::LeftButton);
        // One step in takes 5 % of the span off each end: 1000 * 0.05 = 50, so 0..1000 becomes
        // 50..950.
        QCOMPARE(s.Main().AxisRange(ChartAxis::Bottom), (ChartRange{50, 950}));
        QCOMPARE(s.Main().AxisRange(ChartAxis::Left), (ChartRange{50, 950}));
        // Without this reset the zoom out would start from 50..950, and the expected -50..1050,
        // which is 50 added at each end of 0..1000, would not come out.
        QTest::mouseClick(s.Get<QToolButton>("TBReset"), Qt::LeftButton);
        QCOMPARE(s.Main().ZoomHistory().Count(), 0);
        QTest::mouseClick(s.Get<QToolButton>("TBZoomOut"), Qt::LeftButton);
        QCOMPARE(s.Main().AxisRange(ChartAxis::Bottom), (ChartRange{-50, 1050}));

        // Two rectangles, two undos: the first rectangle, then the settings' ranges.
        s.D().ResetMainChartZoom();
        // The rectangle is given as the two x limits followed by the two y limits, so this one is
        // 100..900 across and 10..90 up.
        s.Main().ZoomTo(kv::MakeRealRect(100, 900, 10, 90));
        s.Main().ZoomTo(kv::MakeRealRect(200, 300, 20, 30));
        s.Main().UndoZoom();
        QCOMPARE(s.Main().AxisRange(ChartAxis::Bottom), (ChartRange{100, 900}));
        s.Main().UndoZoom();
        QCOMPARE(s.Main().AxisRange(ChartAxis::Bottom), (ChartRange{0, 1000}));
        QCOMPARE(s.Main().AxisRange(ChartAxis::Left), (ChartRange{0, 1000}));
        // An inverted rectangle does nothing.
        s.Main().ZoomTo(kv::MakeRealRect(300, 200, 10, 90));
        // Both undos are used up by now, so only the refused rectangle could make the chart count
        // as zoomed.
        QVERIFY(!s.Main().IsZoomed());
        QCOMPARE(s.Main().AxisRange(ChartAxis::Bottom), (ChartRange{0, 1000}));
    }

    // From and To are the range before a single click, Min and Max the range after it, and
    // Vertical tells which axis the button moves.
    void scrollAndExpandSteps_data() {
        QTest::addColumn<QString>("Button");
        QTest::addColumn<double>("From");
        QTest::addColumn<double>("To");
        QTest::addColumn<bool>("Vertical");
        QTest::addColumn<double>("Min");
        QTest::addColumn<double>("Max");
        // The vertical step is a hundredth of the span, rounded, but at least 1: 40 / 100 = 0.4
        // would round to 0, so the range moves by 1 to -1..39.
        QTest::newRow("up 0..40") << "BtnChartUp" << 0.0 << 40.0 << true << -1.0 << 39.0;
        // 65535 / 100 = 655.35 rounds to 655. Down raises both limits, and so the curve sinks on
        // the screen.
        QTest::newRow("down 0..65535") << "BtnChartDown" << 0.0 << 65535.0 << true << 655.0 << 66190.0;
        QTest::newRow("up 0..250 (2.5 to even)") << "BtnChartUp" << 0.0 << 250.0 << true << -2.0 << 248.0;
        // The horizontal step is 10 whatever the span: it is 10 here for a span of 100, and also
        // for the span of 1000 in holdingScrollLeftAccelerates. Left raises the limits, right
        // lowers them.
        QTest::newRow("left") << "BtnChartLeft" << 100.0 << 200.0 << false << 110.0 << 210.0;
        QTest::newRow("right") << "BtnChartRight" << 100.0 << 200.0 << false << 90.0 << 190.0;
        // Expanding moves one end only: left raises the minimum by 2, right lowers the maximum by
        // 1.
        QTest::newRow("expand left") << "BtnChartExpandLeft" << 100.0 << 200.0 << false << 102.0 << 200.0;
        QTest::newRow("expand right") << "BtnChartExpandRight" << 100.0 << 200.0 << false << 100.0 << 199.0;
        // A step of 2 would bring the minimum up to 102 and leave an empty range, so nothing
        // changes. The next row is the same case at the other end, with its step of 1.
        QTest::newRow("expand left 100..102") << "BtnChartExpandLeft" << 100.0 << 102.0 << false << 100.0 << 102.0;
        QTest::newRow("expand right 100..101") << "BtnChartExpandRight" << 100.0 << 101.0 << false << 100.0 << 101.0;
    }

    void scrollAndExpandSteps() {
        QFETCH(QString, Button);
        QFETCH(double, From);
        QFETCH(double, To);
        QFETCH(bool, Vertical);
        QFETCH(double, Min);
        QFETCH(double, Max);
        Session s;
        if (Vertical)
            s.FixAxes(0, 1000, From, To);
        else
            s.FixAxes(From, To, 0, 1000);
        // A whole click is a press and a release with no timer tick between them, so the step is
        // the unaccelerated one.
        QTest::mouseClick(s.Get<QToolButton>(Button.toLatin1().constData()), Qt::LeftButton);
        const ChartAxis axis = Vertical ? ChartAxis::Left : ChartAxis::Bottom;
        QCOMPARE(s.Main().AxisRange(axis), (ChartRange{Min, Max}));
        QVERIFY(!s.Main().IsAxisAutomatic(axis));
        QCOMPARE(s.D().ChartButtons().RapidFireCount(), 0);
    }

    // Held for 2.5 s: repeats of 10 in the first second, 20 in the second,
    // 30 after that; the release ends the acceleration.
    void holdingScrollLeftAccelerates() {
        Session s;
        s.FixAxes(0, 1000, 0, 100);
        auto *left = s.Get<QToolButton>("BtnChartLeft");
        auto *timer = s.D().findChild<QTimer *>(QStringLiteral("TimerRapidFire"));
        const auto x = [&] { return s.Main().AxisRange(ChartAxis::Bottom).Min; };
        QTest::mousePress(left, Qt::LeftButton);
        QVERIFY(timer->isActive());
        double expected = 0;
        for (int second = 0; second < 3; ++second) {
            const int repeats = second < 2 ? 10 : 5; // 100 ms apart
            for (int r = 0; r < repeats; ++r) {
                // The handler is called directly in place of the button's auto-repeat, so the test
                // need not wait 2.5 s and does not depend on timing.
                s.D().ChartButtons().BtnChartLeftClick();
                // The step is 10 times one more than the count of ticks: 10 before the first tick,
                // 20 after it and 30 after the second.
                expected += 10.0 * (second + 1);
                QCOMPARE(x(), expected);
            }
            // The last round is only half a second long, so no third tick comes and the count
            // stays at 2.
            if (second < 2) s.D().ChartButtons().TimerRapidFireTimer();
            // A repeat's own release and press keep the count.
            s.D().ChartButtons().BtnChartLeftMouseDown();
            QCOMPARE(s.D().ChartButtons().RapidFireCount(), second < 2 ? second + 1 : 2);
        }
        // 10 * 10 + 10 * 20 + 5 * 30 = 450.
        QCOMPARE(expected, 450.0);
        // Qt emits released before clicked. The handler of the release therefore resets the count
        // first, and the click adds 10 to reach 460; in the other order it would add 30.
        QTest::mouseRelease(left, Qt::LeftButton);
        QVERIFY(!timer->isActive());
        QCOMPARE(s.D().ChartButtons().RapidFireCount(), 0);
        // The release's click came after the count was reset: one base step.
        QCOMPARE(x(), expected + 10);
    }

    void cursorReadoutByModeAndUnit() {
        Session s;
        Chart &chart = s.Main();
        // Kept from before the first cursor move, to show at the end that no move touched the
        // text.
        const QString annotation = chart.AnnotationText();
        // With XUnit 0 the position is a pixel: 812.4 is shown as 812 and its wavelength as 350 +
        // 812 = 1162. The intensity is cut to six significant digits, 12345.7.
        emit chart.cursorChanged(812.4, 12345.67, QPoint(100, 100));
        QCOMPARE(s.Pane("PaneCursor"), QStringLiteral("Pixel: 812   Wavelength: 1162   Intensity: 12345.7"));
        s.G.ChartSetting.XUnit = 1;
        // With XUnit 1 the position is a wavelength and the pixel is worked back from it: 546.0743
        // - 350 = 196.07, shown as 196. The tiny intensity shows the exponent written with three
        // digits.
        emit chart.cursorChanged(546.0743, 0.0000015, QPoint(100, 100));
        QCOMPARE(s.Pane("PaneCursor"), QStringLiteral("Pixel: 196   Wavelength: 546.074   Intensity: 1.5E-006"));
        s.G.ChartSetting.XUnit = 0;
        s.G.PixelModeSetting.Mode = 5;
        s.D().ApplyPixelMode();
        // In mode 5 the pixel and wavelength parts drop out and only the intensity is left, still
        // behind its three leading spaces.
        emit chart.cursorChanged(12, 3000.5, QPoint(100, 100));
        QCOMPARE(s.Pane("PaneCursor"), QStringLiteral("   Intensity: 3000.5"));
        QVERIFY(!chart.IsAnnotationActive());
        QCOMPARE(chart.AnnotationText(), annotation); // off: left alone
    }

    void annotationSitsAboveTheMouse() {
        Session s;
        s.W->resize(1200, 800);
        s.W->show();
        Chart &chart = s.Main();
        chart.SetAnnotationActive(true);
        emit chart.cursorChanged(812.25, 12345.67, QPoint(300, 200));
        // Unlike the pane, the annotation keeps the fraction of a pixel position.
        QCOMPARE(chart.AnnotationText(), QStringLiteral("812.25,12345.7"));
        const QSize box = chart.AnnotationSize();
        QVERIFY(box.height() > 0);
        // The box starts 2 pixels right of the mouse, and its lower edge is 2 above it: a box 20
        // high would have its top at 200 - 20 - 2 = 178.
        QCOMPARE(chart.AnnotationTopLeft(), QPoint(302, 200 - box.height() - 2));
        s.G.ChartSetting.XUnit = 1;
        emit chart.cursorChanged(546.0743, 0.5, QPoint(300, 200));
        QCOMPARE(chart.AnnotationText(), QStringLiteral("546.074,0.5"));
    }

    void unitButtonWithoutCalibrationKeepsPixels() {
        Session s;
        // The session starts with a calibration from the fake device, so it is marked invalid
        // here, after the window is made.
        s.G.Spectrometer->WavCalPara.Valid = 0;
        s.G.ChartSetting.XUnit = 1;
        s.G.ChartSetting1.XUnit = 1;
        s.D().TBUnitClick();
        QCOMPARE(s.G.ChartSetting.XUnit, std::uint8_t(0));
        QCOMPARE(s.G.ChartSetting1.XUnit, std::uint8_t(0));
    }

    void pixelModeCommandSetsTheGrabModeAndTheDisplay() {
        Session s;
        s.PixelModeCommand([](QDialog &D) { return Choose(D, 5); });
        QCOMPARE(s.G.PixelModeSetting.Mode, std::uint8_t(5));
        QCOMPARE(s.G.GrabMode, TGrabMode::PixelModeTime);
        QCOMPARE(s.Pane("PaneMode"), QStringLiteral("P5"));
        QVERIFY(s.W->findChild<QAction *>(QStringLiteral("TBtnGrabPixelModeTime"))->isEnabled());
        QVERIFY(!s.W->findChild<QAction *>(QStringLiteral("TBtnGrabOnce"))->isEnabled());
        QVERIFY(s.Main().IsLegendVisible());

        // Cancel keeps the mode and the grab mode.
        s.PixelModeCommand([](QDialog &D) { return Choose(D, 1, "BtnCancel"); });
        // Mode 1 was clicked before Cancel, so the editor's choice must be dropped and the 5 from
        // the first command must remain.
        QCOMPARE(s.G.PixelModeSetting.Mode, std::uint8_t(5));
        QCOMPARE(s.G.GrabMode, TGrabMode::PixelModeTime);

        s.PixelModeCommand([](QDialog &D) { return Choose(D, 2); });
        // Mode 2 is grabbed as single frames, whereas 4, 5 and 7 bring PixelModeTime. Coming from
        // mode 5, this also shows the way back.
        QCOMPARE(s.G.GrabMode, TGrabMode::Single);
        QCOMPARE(s.Pane("PaneMode"), QStringLiteral("P2"));
    }

    // Changing the mode while grabbing continuously stops that grab first:
    // the new grab mode never runs under it.
    void aRunningGrabStopsWhenTheModeChanges() {
        Session s;
        s.W->findChild<QAction *>(QStringLiteral("TBtnGrabContinue"))->trigger();
        QCOMPARE(s.G.GrabMode, TGrabMode::Continuous);
        // Forgets the calls made by starting the grab, so the count below covers the mode change
        // alone.
        s.Quellan.Calls.clear();
        s.PixelModeCommand([](QDialog &D) { return Choose(D, 4); });
        QCOMPARE(s.Quellan.CallCount("StopFrameGrab"), std::size_t(1));
        QCOMPARE(s.G.GrabMode, TGrabMode::PixelModeTime);
        auto *pixel = s.W->findChild<QAction *>(QStringLiteral("TBtnGrabPixelModeTime"));
        QVERIFY(pixel->isEnabled());
        QCOMPARE(pixel->property("imageIndex").toInt(), 24); // ready to start
    }

    void p7AnswerShowsTheCompanionAndTheColourLines() {
        Session s;
        // A start from a mode other than 0 shows that the editor's P7 answer itself sets 0. The
        // mode becomes 7 only when the companion window is confirmed.
        s.G.PixelModeSetting.Mode = 3;
        s.W->show();
        s.PixelModeCommand([](QDialog &D) { return Choose(D, 7, "BtnPixelP7"); });
        QCOMPARE(s.G.PixelModeSetting.Mode, std::uint8_t(0));
        QCOMPARE(s.G.GrabMode, TGrabMode::Single);
        QCOMPARE(s.G.ChartSetting.XUnit, std::uint8_t(1));
        QCOMPARE(s.G.ChartSetting.XAxisMode, std::uint8_t(0));
        QCOMPARE(s.Main().AxisTitle(ChartAxis::Bottom), QStringLiteral("Wavelength(nm)"));
        auto *p7 = s.W->findChild<TFrmPixelP7 *>();
        QVERIFY(p7 && p7->isVisible());
        QVERIFY(p7->windowFlags() & Qt::WindowStaysOnTopHint);
        Chart &chart = s.Main();
        QVERIFY(chart.IsColorLineActive(0) && chart.IsColorLineActive(1));
        // The defaults 500 and 600 nm lie on the axis 350..2397 nm.
        QCOMPARE(chart.ColorLinePosition(0), 500.0);
        QCOMPARE(chart.ColorLinePosition(1), 600.0);

        // The signal is emitted as a drag would emit it. The edit box holds three decimals, so
        // 546.07432 reads back as 546.074.
        emit chart.colorLineDragged(0, 546.07432);
        emit chart.colorLineDragged(1, 640.5);
        QCOMPARE(p7->findChild<QDoubleSpinBox *>("EditP7VarA")->value(), 546.074);
        QCOMPARE(p7->findChild<QDoubleSpinBox *>("EditP7VarB")->value(), 640.5);
        QTest::mouseClick(p7->findChild<QPushButton *>("BtnOK"), Qt::LeftButton);
        QVERIFY(!p7->isVisible());
        QCOMPARE(s.G.PixelModeSetting.Mode, std::uint8_t(7));
        // 546.074 - 350 = 196.074, stored as the whole pixel 196.
        QCOMPARE(s.G.PixelModeSetting.PixelA, 196);
        QCOMPARE(s.G.GrabMode, TGrabMode::PixelModeTime);
        QCOMPARE(s.Pane("PaneMode"), QStringLiteral("P7"));
        QVERIFY(!chart.IsColorLineActive(0) && !chart.IsColorLineActive(1));

        // While the window is hidden a dragged line only moves.
        emit chart.colorLineDragged(0, 700);
        QCOMPARE(p7->findChild<QDoubleSpinBox *>("EditP7VarA")->value(), 546.074);
    }

    void cancellingTheCompanionAfterTheEditorSetP0LeavesGrabModeZero() {
        Session s;
        s.W->show();
        s.PixelModeCommand([](QDialog &D) { return Choose(D, 7, "BtnPixelP7"); });
        auto *p7 = s.W->findChild<TFrmPixelP7 *>();
        QTest::mouseClick(p7->findChild<QPushButton *>("BtnCancel"), Qt::LeftButton);
        // The editor's answer had already set 0, so cancelling leaves P0 and single grabs and
        // takes the colour lines away.
        QCOMPARE(s.G.PixelModeSetting.Mode, std::uint8_t(0));
        QCOMPARE(s.G.GrabMode, TGrabMode::Single);
        QVERIFY(!s.Main().IsColorLineActive(0));
    }

    // Changed in the dialog, the settings show at once, and again after a
    // restart; the picture of the window is kept.
    void chartSettingsShowAtOnceAndAfterARestart() {
        // A failed comparison returns from this lambda only; the test is marked as failed but goes
        // on after the call.
        const auto check = [](Session &S) {
            Chart &main = S.Main();
            QCOMPARE(main.Title(), QStringLiteral("Lamp spectrum,Calibrated Data,P0"));
            QCOMPARE(S.D().BtmChart().Title(), QStringLiteral("Lamp spectrum,CCD Raw Data"));
            QCOMPARE(main.AxisRange(ChartAxis::Bottom), (ChartRange{100, 1500}));
            QCOMPARE(main.AxisRange(ChartAxis::Left), (ChartRange{0, 5000}));
            QVERIFY(!main.IsAxisAutomatic(ChartAxis::Bottom) && !main.IsAxisAutomatic(ChartAxis::Left));
            QCOMPARE(Corner(main), QColor(255, 250, 205));
            QCOMPARE(Corner(S.D().BtmChart()), QColor(Qt::black));
        };
        Session s;
        s.W->resize(1400, 900);
        s.W->show();
        QVERIFY(s.W->findChild<QAction *>(QStringLiteral("TBtnChartSetting"))->isEnabled());
        // A bell curve centred on pixel 700, rising from 2500 to 4500, so the whole curve fits the
        // y range 0..5000 and its peak lies within pixels 100..1500.
        std::vector<double> spectrum(2048);
        for (std::size_t i = 0; i < spectrum.size(); ++i)
            spectrum[i] = 2500 + 2000 * std::exp(-std::pow((static_cast<double>(i) - 700) / 120, 2));
        s.G.Spectrometer->SetCalibratedData(spectrum);
        s.G.Spectrometer->SetRawData(spectrum);
        s.Dialogs.Play = ChangeChartSettings;
        s.W->findChild<QAction *>(QStringLiteral("TBtnChartSetting"))->trigger();
        s.D().RefreshDisplay(nullptr);
        check(s);
        QCOMPARE(s.G.CustomColorSet.Title, MakeColor(0, 100, 0));
        QVERIFY(s.Messages.Errors.empty());
        QVERIFY(KeepPicture(*s.W, QStringLiteral("chart_settings_applied.png")));
        s.W->close();

        // This session shares only the application path with the first, so the settings that check
        // finds in it must have come through the files there.
        Session again(&s);
        again.W->resize(1400, 900);
        again.W->show();
        check(again);
        // The upper chart comes back with the custom colour set and the lower one with Twilight,
        // each under its own number.
        QCOMPARE(again.G.ChartSetting.ColorSetNo, std::uint8_t(3));
        QCOMPARE(again.G.ChartSetting1.ColorSetNo, std::uint8_t(2));
    }

    void setupChartMenuOpensTheDialog() {
        Session s;
        int shown = 0;
        s.Dialogs.Play = [&shown](QDialog &D) {
            // Adds 1 only for the chart settings dialog, so the final count of 1 means that the
            // right dialog ran exactly once. Play answers without showing it.
            shown += D.objectName() == QStringLiteral("FrmSettingChart");
            return 1;
        };
        QAction *item = s.W->DMInvisual()->Item("MainMenuSetupChart");
        QVERIFY(item->isEnabled());
        item->trigger();
        QCOMPARE(shown, 1);
    }
};

// Supplies main(), which creates the application object and runs the tests. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDisplayNavigation)
#include "test_display_navigation.moc"
