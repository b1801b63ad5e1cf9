// The chart settings dialog as the user works it, on the offscreen
// platform, against a display that records what it is asked to re-apply.
#include "artefacts.h"
#include "chart.h"
#include "chart_settings_view.h"
#include "event_log.h"
#include "frm_setting_chart.h"
#include "gui_fakes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace lumeris {
namespace {

using test::FakeUserMessages;

// Stands in for the main window's display. Each update or colour call appends its own name to
// Calls, and the two x axis calls add the Redraw flag, so a test can check what was re-applied and
// in which order. The charts are real Chart objects because the series colours are read back from
// them directly.
class RecordingDisplay final : public IChartSettingsView {
  public:
    RecordingDisplay() {
        // The series must exist before a colour button is clicked, as the buttons reach them by
        // index: BtnMainChartSeries3Color works on index 2, which is S3.
        for (int i = 0; i < 6; ++i) Main.AddSeries(QStringLiteral("S%1").arg(i + 1));
        Btm.AddSeries(QStringLiteral("RawData"));
    }
    void UpdateChartTitles() override { Calls.push_back("UpdateChartTitles"); }
    void UpdateMainChartXAxis(bool Redraw) override {
        Calls.push_back(std::string("UpdateMainChartXAxis ") + (Redraw ? "redraw" : "no redraw"));
    }
    void UpdateMainChartYAxis() override { Calls.push_back("UpdateMainChartYAxis"); }
    void ApplyMainChartColors() override { Calls.push_back("ApplyMainChartColors"); }
    void UpdateBtmChartXAxis(bool Redraw) override {
        Calls.push_back(std::string("UpdateBtmChartXAxis ") + (Redraw ? "redraw" : "no redraw"));
    }
    void UpdateBtmChartYAxis() override { Calls.push_back("UpdateBtmChartYAxis"); }
    void ApplyBtmChartColors() override { Calls.push_back("ApplyBtmChartColors"); }
    bool IsUnitButtonEnabled() const override { return UnitOffered; }
    Chart &MainChart() const override { return Main; }
    Chart &BtmChart() const override { return Btm; }

    // Clearing this after the dialog is built but before it is shown is early enough to lock the
    // wavelength unit.
    bool UnitOffered = true;
    std::vector<std::string> Calls;
    // Mutable because the const accessors above hand out non-const references.
    mutable Chart Main, Btm;
};

// Member order matters here: the messages, display and records are declared before Form, so they
// are built first and destroyed last, as the dialog requires of whatever it refers to.
struct Dialog {
    Dialog() : Form(Messages, &Display, {&Upper, &Lower, &UpperCustom, &LowerCustom}) {
        // Replaces the colour prompt: it notes the colour the dialog offers as a start and returns
        // Answer. Answer is empty until a test sets it, which counts as a cancel.
        Form.SetColorPicker([this](QWidget *, const QColor &Start) {
            Asked.push_back(Start);
            return Answer;
        });
    }
    // findChild gives null for an unknown name or a wrong type, and callers use the result
    // unchecked. Names must therefore match the form exactly, including spellings such as
    // EditLowerChartyAxisMin and BtnLowerChartSeires1Color.
    template <class T = QWidget> T *Get(const char *Name) { return Form.findChild<T *>(QLatin1String(Name)); }
    // click() works on a button whose page is not shown, but does nothing on a disabled one.
    void Click(const char *Name) { Get<QAbstractButton>(Name)->click(); }
    // Shown when its page is (a panel of a page not shown counts as well).
    bool Shown(const char *Name) { return !Get(Name)->isHidden(); }

    FakeUserMessages Messages;
    RecordingDisplay Display;
    TChartSetting Upper, Lower;
    TChartColorSet UpperCustom, LowerCustom;
    TFrmSettingChart Form;
    std::optional<QColor> Answer;
    std::vector<QColor> Asked;
};

} // namespace

// Each slot builds its own Dialog, so settings and recorded calls do not carry over between tests.
class TestChartSettingsForm : public QObject {
    Q_OBJECT
  private slots:
    void showLoadsBothCharts() {
        Dialog d;
        d.Upper.ChartTitle = "Lamp";
        d.Upper.XAxisMode = 1;
        // The spin box holds whole numbers, so 10.4 is shown as 10.
        d.Upper.XMin = 10.4;
        d.Upper.XMax = 2000;
        d.Lower.YAxisMode = 1;
        d.Lower.YMin = -5;
        d.Lower.YMax = 60000.5;
        d.Form.show();
        QCOMPARE(d.Form.windowTitle(), QStringLiteral("Chart Settings"));
        QCOMPARE(d.Get<QLineEdit>("EditGraphTitle")->text(), QStringLiteral("Lamp"));
        QVERIFY(d.Get<QRadioButton>("RadioGroupChartSelectItem0")->isChecked());
        QCOMPARE(d.Get<QTabWidget>("PgCtrlUpperChart")->currentIndex(), 0);
        QVERIFY(d.Get<QRadioButton>("RadioGroupUpperChartXAxisModeItem1")->isChecked());
        QVERIFY(d.Shown("PanelUpperChartXPixel"));
        QVERIFY(!d.Shown("PanelUpperChartXWavelength"));
        QCOMPARE(d.Get<QSpinBox>("EditUpperChartXAxisPixelMin")->value(), 10);
        QCOMPARE(d.Get<QSpinBox>("EditUpperChartXAxisPixelMax")->value(), 2000);
        QVERIFY(!d.Shown("PanelUpperChartY"));
        QVERIFY(d.Shown("PanelLowerChartY"));
        QCOMPARE(d.Get<QLineEdit>("EditLowerChartyAxisMin")->text(), QStringLiteral("-5"));
        QCOMPARE(d.Get<QLineEdit>("EditLowerChartYAxisMax")->text(), QStringLiteral("60000.5"));
        // The tab at the end belongs to the caption and is compared with it.
        QCOMPARE(d.Get<QRadioButton>("RadioGroupUpperChartXAxisModeItem0")->text(), QStringLiteral("Automatic\t"));
        QVERIFY(d.Display.Calls.empty()); // showing applies nothing
    }

    // Without the unit button's wavelengths a stored wavelength unit becomes
    // pixels with an automatic range.
    void wavelengthUnitOnlyWhenOffered() {
        Dialog d;
        d.Display.UnitOffered = false;
        d.Upper.XUnit = 1;
        d.Upper.XAxisMode = 1;
        d.Lower.XUnit = 1;
        d.Form.show();
        QVERIFY(!d.Get("RadioGroupUpperChartXAxisUnitItem1")->isEnabled());
        QVERIFY(!d.Get("RadioGroupLowerChartXAxisUnitItem1")->isEnabled());
        // Showing the form already rewrites the records, with no Apply clicked: the upper unit and
        // mode both go from 1 to 0, and mode 0 is what keeps the pixel panel hidden below.
        QCOMPARE(d.Upper.XUnit, std::uint8_t(0));
        QCOMPARE(d.Upper.XAxisMode, std::uint8_t(0));
        QCOMPARE(d.Lower.XUnit, std::uint8_t(0));
        QVERIFY(d.Get<QRadioButton>("RadioGroupUpperChartXAxisUnitItem0")->isChecked());
        QVERIFY(!d.Shown("PanelUpperChartXPixel"));
    }

    void xApplyOrdersTheRangeAndRedrawsOnAUnitChange() {
        Dialog d;
        d.Form.show();
        d.Click("RadioGroupUpperChartXAxisModeItem1");
        QVERIFY(d.Shown("PanelUpperChartXPixel"));
        // The limits are entered the wrong way round. Apply swaps them, and both the boxes and the
        // record end up with 100 to 900.
        d.Get<QSpinBox>("EditUpperChartXAxisPixelMin")->setValue(900);
        d.Get<QSpinBox>("EditUpperChartXAxisPixelMax")->setValue(100);
        d.Click("BtnUpperChartXAxis");
        QCOMPARE(d.Get<QSpinBox>("EditUpperChartXAxisPixelMin")->value(), 100);
        QCOMPARE(d.Get<QSpinBox>("EditUpperChartXAxisPixelMax")->value(), 900);
        QCOMPARE(d.Upper.XMin, 100.0);
        QCOMPARE(d.Upper.XMax, 900.0);
        // The unit was 0 before and after this Apply, so no redraw is asked for.
        QCOMPARE(d.Display.Calls.back(), std::string("UpdateMainChartXAxis no redraw"));

        // The panels follow the unit button at once, and the mode chosen earlier stays manual; the
        // record changes only at the next Apply.
        d.Click("RadioGroupUpperChartXAxisUnitItem1");
        QVERIFY(d.Shown("PanelUpperChartXWavelength"));
        QVERIFY(!d.Shown("PanelUpperChartXPixel"));
        d.Get<QLineEdit>("EditUpperChartXAxisMin")->setText(QStringLiteral("800.25"));
        d.Get<QLineEdit>("EditUpperChartXAxisMax")->setText(QStringLiteral("400"));
        d.Click("BtnUpperChartXAxis");
        QCOMPARE(d.Get<QLineEdit>("EditUpperChartXAxisMin")->text(), QStringLiteral("400"));
        QCOMPARE(d.Upper.XUnit, std::uint8_t(1));
        QCOMPARE(d.Upper.XMax, 800.25);
        // This Apply took the stored unit from 0 to 1, which is what turns the flag to redraw.
        QCOMPARE(d.Display.Calls.back(), std::string("UpdateMainChartXAxis redraw"));
    }

    void aRealThatIsNoNumberStoresNothing() {
        Dialog d;
        d.Form.show();
        d.Click("RadioGroupChartSelectItem1");
        QCOMPARE(d.Get<QStackedWidget>("PgCtrlChartSelect")->currentIndex(), 1);
        d.Get<QTabWidget>("PgCtrlLowerChart")->setCurrentIndex(1);
        d.Click("RadioGroupLowerChartYAxisModeItem1");
        d.Get<QLineEdit>("EditLowerChartyAxisMin")->setText(QStringLiteral("abc"));
        d.Get<QLineEdit>("EditLowerChartYAxisMax")->setText(QStringLiteral("100"));
        d.Click("BtnLowerChartYAxis");
        QCOMPARE(d.Messages.Errors, std::vector<std::string>{"'abc' is not a valid floating point value"});
        // The mode button is already on item 1, yet the record still holds 0: a bad limit stops
        // the Apply before any part of it is stored.
        QCOMPARE(d.Lower.YAxisMode, std::uint8_t(0));
        QVERIFY(d.Display.Calls.empty());
        // Well formed, but too large for a double, so it is refused like a text that is no number.
        d.Get<QLineEdit>("EditLowerChartyAxisMin")->setText(QStringLiteral("1e999"));
        d.Click("BtnLowerChartYAxis");
        QCOMPARE(d.Messages.Errors.size(), std::size_t(2));
        // With 100 still in the maximum box the pair is reversed again, and 100 to 250 is stored.
        d.Get<QLineEdit>("EditLowerChartyAxisMin")->setText(QStringLiteral("250"));
        d.Click("BtnLowerChartYAxis");
        QCOMPARE(d.Lower.YAxisMode, std::uint8_t(1));
        QCOMPARE(d.Lower.YMin, 100.0);
        QCOMPARE(d.Lower.YMax, 250.0);
        // Comparing the whole list shows that the two refused clicks never reached the display.
        QCOMPARE(d.Display.Calls, std::vector<std::string>{"UpdateBtmChartYAxis"});
    }

    void titleApply() {
        Dialog d;
        d.Form.show();
        d.Get<QLineEdit>("EditGraphTitle")->setText(QStringLiteral("Lamp 2"));
        d.Click("BtnTitle");
        QCOMPARE(d.Upper.ChartTitle, std::string("Lamp 2"));
        QCOMPARE(d.Display.Calls, std::vector<std::string>{"UpdateChartTitles"});
        // The title is kept in the upper record alone.
        QCOMPARE(d.Lower.ChartTitle, std::string());
    }

    // Custom colours edited on the upper chart leave the lower chart's own
    // set alone; the colour controls follow the Color page shown.
    void colourThemesPerChart() {
        Dialog d;
        d.Form.show();
        auto *panel = d.Get("PanelChartColor");
        // Page 2 is the Color page. Both charts share one panel of colour controls, which is moved
        // to the page being shown, so its parent tells which chart it edits.
        d.Get<QTabWidget>("PgCtrlUpperChart")->setCurrentIndex(2);
        QCOMPARE(panel->parentWidget(), d.Get("TabShtUpperChartColor"));
        auto *theme = d.Get<QComboBox>("ComboBoxSpeedColor");
        QCOMPARE(theme->currentText(), QStringLiteral("Default"));
        QVERIFY(!d.Get("ColorEditChart")->isEnabled());
        theme->setCurrentIndex(ThemeCustom);
        QVERIFY(d.Get("ColorEditChart")->isEnabled());
        d.Get<QListWidget>("ListBoxChartElement")->setCurrentRow(2); // Title
        d.Answer = QColor(0, 128, 0);
        d.Click("ColorEditChart");
        QCOMPARE(d.Asked.back(), QColor(0, 0, 255)); // the custom set's title: blue
        // A picked colour changes only the working set; the custom record gets it at Apply.
        QCOMPARE(d.Form.WorkingColors().Title, MakeColor(0, 128, 0));
        const TChartColorSet lowerBefore = d.LowerCustom;
        d.Click("BtnChartColor");
        QCOMPARE(d.Upper.ColorSetNo, std::uint8_t(3));
        // The setting points at the dialog's custom record instead of holding a copy, so that
        // record must live as long as the setting uses it.
        QCOMPARE(d.Upper.ColorSet, &d.UpperCustom);
        QCOMPARE(d.UpperCustom.Title, MakeColor(0, 128, 0));
        QVERIFY(d.LowerCustom == lowerBefore);
        QCOMPARE(d.Display.Calls.back(), std::string("ApplyMainChartColors"));

        // The lower chart is turned to its Color page while the upper one is still selected;
        // selecting it then has to bring the panel over and load the lower chart's own theme.
        d.Get<QTabWidget>("PgCtrlLowerChart")->setCurrentIndex(2);
        d.Click("RadioGroupChartSelectItem1");
        QCOMPARE(panel->parentWidget(), d.Get("TabShtLowerChartColor"));
        QCOMPARE(theme->currentText(), QStringLiteral("Default"));
        theme->setCurrentIndex(ThemeTwilight);
        // Choosing a theme fills the working set before anything is applied.
        QCOMPARE(d.Form.WorkingColors().BackGround, ColorBlack);
        d.Click("BtnChartColor");
        QCOMPARE(d.Lower.ColorSetNo, std::uint8_t(2));
        QCOMPARE(d.Upper.ColorSetNo, std::uint8_t(3));
        QCOMPARE(d.Display.Calls.back(), std::string("ApplyBtmChartColors"));

        // Back on the upper page: its stored theme again.
        d.Click("RadioGroupChartSelectItem0");
        QCOMPARE(panel->parentWidget(), d.Get("TabShtUpperChartColor"));
        QCOMPARE(theme->currentText(), QStringLiteral("Custom"));
        QCOMPARE(d.Form.WorkingColors().Title, MakeColor(0, 128, 0));
    }

    void seriesButtonsColourTheSeriesDirectly() {
        Dialog d;
        d.Form.show();
        d.Answer = QColor(10, 20, 30);
        // Button numbers start at 1 and series indexes at 0.
        d.Click("BtnMainChartSeries3Color");
        QCOMPARE(d.Display.Main.SeriesColor(2), QColor(10, 20, 30));
        d.Answer = std::nullopt;
        d.Click("BtnLowerChartSeires1Color");
        // Asked.back() is the colour offered as the start, so equality means the cancel left the
        // series as it was.
        QCOMPARE(d.Display.Btm.SeriesColor(0), d.Asked.back()); // cancelled: unchanged
        QVERIFY(d.Display.Calls.empty());
        QCOMPARE(d.Upper.ColorSetNo, std::uint8_t(1)); // not stored
    }

    void createAndDestroyAreLogged() {
        // The watch starts before the dialog exists, and the inner block ends the dialog's life
        // before the lines are read; otherwise the destroy line would be absent.
        test::LogWatch log;
        { Dialog d; }
        QCOMPARE(log.Lines(), (std::vector<std::string>{"Create TFrmSettingChart", "Destroy TFrmSettingChart"}));
    }

    void pictures() {
        Dialog d;
        // Manual mode makes the pixel range panel appear in the first picture.
        d.Upper.XAxisMode = 1;
        d.Form.show();
        QVERIFY(test::KeepPicture(d.Form, QStringLiteral("chart_settings_x_axis.png")));
        d.Get<QTabWidget>("PgCtrlUpperChart")->setCurrentIndex(2);
        d.Get<QComboBox>("ComboBoxSpeedColor")->setCurrentIndex(ThemeTwilight);
        QVERIFY(test::KeepPicture(d.Form, QStringLiteral("chart_settings_color.png")));
        QVERIFY(d.Form.width() > 0);
    }
};

} // namespace lumeris

// Q_OBJECT is used in this .cpp, so the generated .moc has to be included after the class.
QTEST_MAIN(lumeris::TestChartSettingsForm)
#include "test_chart_settings_form.moc"
