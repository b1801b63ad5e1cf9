/*
 * Edits the title, axis ranges and colours of the upper and lower chart in records handed in by
 * pointer. Showing the dialog fills the controls from the records. An Apply button goes the other
 * way: it reads the controls, changes the record and then has the display update its chart, so the
 * record must be right before that call. Theme colours are tried out on one working set shared by
 * both charts and reach a record only through Apply, whereas series colours go straight to the
 * chart. Without a record or a display, the Apply buttons do nothing.
 */
#include "frm_setting_chart.h"

#include "chart.h"
#include "chart_colors.h"
#include "chart_settings_view.h"
#include "event_log.h"
#include "seams.h"
#include "ui_FrmSettingChart.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace lumeris {

namespace {

// Position of the Color page in the tabs of both charts. It has to follow the page order in the
// form, because opening this page is what brings in the colour controls.
constexpr int ColorPageIndex = 2;

QString Text(const std::string &S) { return QString::fromStdString(S); }

// A whole-number edit's value for a stored real, kept inside the edit's range.
int Whole(double Value, const QSpinBox &Edit) {
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4. The limits are applied while the value is still a double, since casting one too large for
    // an int is undefined.
    const double r = std::nearbyint(Value);
    // NaN would pass through the clamp unchanged, so it is caught first. The 0 returned may lie
    // outside the range; the spin box then limits it itself.
    if (!std::isfinite(r)) return 0;
    return static_cast<int>(std::clamp(r, double(Edit.minimum()), double(Edit.maximum())));
}

void ShowSwatch(QAbstractButton &Button, const QColor &Color) {
    QPixmap swatch(14, 14);
    swatch.fill(Color);
    Button.setIcon(QIcon(swatch));
}

// Collects the radio buttons named Name + "Item0", "Item1" and so on. The number in the name
// becomes the button's id, and the ids are the values kept in the records, so renumbering buttons
// in the form changes what is stored. Owner deletes the group.
QButtonGroup *Group(QWidget &Owner, const QString &Name, int Items) {
    auto *group = new QButtonGroup(&Owner);
    for (int i = 0; i < Items; ++i)
        group->addButton(Owner.findChild<QAbstractButton *>(Name + QStringLiteral("Item%1").arg(i)), i);
    return group;
}

// The series buttons of each chart: six on the upper chart, one below.
std::vector<QAbstractButton *> SeriesButtons(const QWidget &Owner, int Chart) {
    // A button's place in the list is the index of its series: the button with 1 in its name edits
    // series 0. The names must match the form letter for letter, as a button not found would be a
    // null entry that the callers dereference.
    std::vector<QAbstractButton *> buttons;
    if (Chart == 0) {
        for (int i = 1; i <= 6; ++i)
            buttons.push_back(Owner.findChild<QAbstractButton *>(QStringLiteral("BtnMainChartSeries%1Color").arg(i)));
    } else {
        buttons.push_back(Owner.findChild<QAbstractButton *>(QStringLiteral("BtnLowerChartSeires1Color")));
    }
    return buttons;
}

// A cancelled colour dialog returns an invalid colour. It is turned into an empty result, on which
// the callers leave everything as it was.
std::optional<QColor> AskColor(QWidget *Over, const QColor &Start) {
    const QColor chosen = QColorDialog::getColor(Start, Over);
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

} // namespace

TFrmSettingChart::TFrmSettingChart(IUserMessages &Messages, IChartSettingsView *View, TChartSettingRecords Records,
                                   QWidget *Parent)
    : QDialog(Parent), Messages_(Messages), Display_(View), Ui_(std::make_unique<Ui::TFrmSettingChart>()),
      Pick_(AskColor) {
    Ui_->setupUi(this);
    Charts_[Upper] = FindControls("Upper", "EditUpperChartYAxisMin");
    // The minimum edit's name is passed in whole because the lower chart's has a small y and so
    // does not fit the pattern of the other names.
    Charts_[Lower] = FindControls("Lower", "EditLowerChartyAxisMin");
    // The records go in after FindControls, whose result replaces the whole entry and would wipe
    // them out.
    Charts_[Upper].Setting = Records.Upper;
    Charts_[Upper].Custom = Records.UpperCustom;
    Charts_[Lower].Setting = Records.Lower;
    Charts_[Lower].Custom = Records.LowerCustom;
    BindControls(Upper);
    BindControls(Lower);

    ChartSelect_ = Group(*this, QStringLiteral("RadioGroupChartSelect"), 2);
    // The radio groups act on the button checked, however it is checked.
    connect(ChartSelect_, &QButtonGroup::idToggled, this, [this](int Item, bool On) {
        // A change of choice signals twice, for the button released and for the one checked; only
        // the second one counts.
        if (On) ChartSelectClick(Item);
    });
    connect(Ui_->BtnTitle, &QPushButton::clicked, this, &TFrmSettingChart::BtnTitleClick);
    connect(Ui_->ComboBoxSpeedColor, &QComboBox::currentIndexChanged, this, &TFrmSettingChart::ThemeChange);
    connect(Ui_->ListBoxChartElement, &QListWidget::currentRowChanged, this, &TFrmSettingChart::ShowElementColor);
    connect(Ui_->ColorEditChart, &QPushButton::clicked, this, &TFrmSettingChart::ColorEditChartClick);
    connect(Ui_->BtnChartColor, &QPushButton::clicked, this, &TFrmSettingChart::BtnChartColorClick);
    connect(Ui_->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The row is chosen after the connection is made, so that the swatch of the first element can
    // be painted at once.
    Ui_->ListBoxChartElement->setCurrentRow(0);

    // The preview shows a curve, so that every colour has something to mark.
    Chart &preview = *Ui_->ChartPreview;
    preview.SetTitle(QStringLiteral("Example Chart"));
    preview.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("Pixel"));
    preview.SetAxisTitle(ChartAxis::Left, QStringLiteral("Rel"));
    preview.SetLegendVisible(false);
    std::vector<double> x(64), y(64);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i);
        // The curve swings between 20 and 180, and its 64 points cover about one and a quarter
        // periods, since 63 / 8 is 7.9 radians.
        y[i] = 100 + 80 * std::sin(static_cast<double>(i) / 8.0);
    }
    preview.SetSeriesData(preview.AddSeries(QStringLiteral("Example")), x, y);
    AddEvent("Create TFrmSettingChart");
}

TFrmSettingChart::~TFrmSettingChart() { AddEvent("Destroy TFrmSettingChart"); }

// Builds the object names from the prefix, so "Upper" gives "PgCtrlUpperChart". That lets the
// other methods serve both charts with the same code. The form keeps ownership of the widgets; the
// three button groups belong to the dialog.
TFrmSettingChart::ChartControls TFrmSettingChart::FindControls(const char *Prefix, const char *YMinName) {
    const QString p = QLatin1String(Prefix);
    const auto get = [&](const QString &Name) { return findChild<QWidget *>(Name); };
    ChartControls c;
    c.Pages = findChild<QTabWidget *>(QStringLiteral("PgCtrl%1Chart").arg(p));
    c.ColorPage = get(QStringLiteral("TabSht%1ChartColor").arg(p));
    // The layout is looked up below the Color page, so the page has to be found first and must
    // exist.
    c.ColorLayout = c.ColorPage->findChild<QVBoxLayout *>(QStringLiteral("Layout%1ChartColor").arg(p));
    c.XUnit = Group(*this, QStringLiteral("RadioGroup%1ChartXAxisUnit").arg(p), 2);
    c.XMode = Group(*this, QStringLiteral("RadioGroup%1ChartXAxisMode").arg(p), 2);
    c.YMode = Group(*this, QStringLiteral("RadioGroup%1ChartYAxisMode").arg(p), 2);
    c.XPixelPanel = get(QStringLiteral("Panel%1ChartXPixel").arg(p));
    c.XWavelengthPanel = get(QStringLiteral("Panel%1ChartXWavelength").arg(p));
    c.YPanel = get(QStringLiteral("Panel%1ChartY").arg(p));
    c.XPixelMin = findChild<QSpinBox *>(QStringLiteral("Edit%1ChartXAxisPixelMin").arg(p));
    c.XPixelMax = findChild<QSpinBox *>(QStringLiteral("Edit%1ChartXAxisPixelMax").arg(p));
    c.XMin = findChild<QLineEdit *>(QStringLiteral("Edit%1ChartXAxisMin").arg(p));
    c.XMax = findChild<QLineEdit *>(QStringLiteral("Edit%1ChartXAxisMax").arg(p));
    c.YMin = findChild<QLineEdit *>(QLatin1String(YMinName));
    c.YMax = findChild<QLineEdit *>(QStringLiteral("Edit%1ChartYAxisMax").arg(p));
    return c;
}

// Connects one chart's controls. The lambdas keep only the side and look up Charts_ when they run,
// but the senders are taken from it now, so FindControls must have filled the entry before.
void TFrmSettingChart::BindControls(Side Chart) {
    ChartControls &c = Charts_[Chart];
    const QString p = Chart == Upper ? QStringLiteral("Upper") : QStringLiteral("Lower");
    // This runs twice for each change, which does no harm: ShowXPanels reads the state of the
    // buttons afresh, and the last call sees the final one.
    connect(c.XUnit, &QButtonGroup::idToggled, this, [this, Chart] { ShowXPanels(Chart); });
    connect(c.XMode, &QButtonGroup::idToggled, this, [this, Chart] { ShowXPanels(Chart); });
    connect(c.YMode, &QButtonGroup::idToggled, this, [this, Chart] { ShowYPanel(Chart); });
    connect(findChild<QPushButton *>(QStringLiteral("Btn%1ChartXAxis").arg(p)), &QPushButton::clicked, this,
            [this, Chart] { ApplyX(Chart); });
    connect(findChild<QPushButton *>(QStringLiteral("Btn%1ChartYAxis").arg(p)), &QPushButton::clicked, this,
            [this, Chart] { ApplyY(Chart); });
    connect(c.Pages, &QTabWidget::currentChanged, this, [this, Chart](int Page) {
        if (Page == ColorPageIndex) ShowColorPage(Chart);
    });
    // A real edit left without a number keeps the focus, without a message.
    for (QLineEdit *edit : {c.XMin, c.XMax, c.YMin, c.YMax}) {
        connect(edit, &QLineEdit::editingFinished, this, [edit] {
            // The focus is still on its way to another control when the signal comes, so it is
            // taken back only once the event loop runs again. Naming the edit as context drops the
            // call if the edit is gone by then.
            if (!ParseAxisReal(edit->text().toStdString())) QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
        });
    }
    const auto buttons = SeriesButtons(*this, Chart);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        QAbstractButton *button = buttons[i];
        // The index is captured by value, so each button keeps the number of its own series after
        // the loop has moved on.
        connect(button, &QAbstractButton::clicked, this,
                [this, Chart, i, button] { SeriesColorClick(Chart, static_cast<int>(i), button); });
    }
}

void TFrmSettingChart::showEvent(QShowEvent *Event) {
    // Filled before the base class handles the event, and again at each show, so a reopened dialog
    // starts from the records.
    FormShow();
    QDialog::showEvent(Event);
}

void TFrmSettingChart::FormShow() {
    ChartSelect_->button(Upper)->setChecked(true);
    // Set explicitly, because checking a button that is checked already sends no signal and would
    // leave the page as it was.
    Ui_->PgCtrlChartSelect->setCurrentIndex(Upper);
    for (ChartControls &c : Charts_) {
        const QSignalBlocker blocker(c.Pages);
        c.Pages->setCurrentIndex(0);
    }
    if (Charts_[Upper].Setting) Ui_->EditGraphTitle->setText(Text(Charts_[Upper].Setting->ChartTitle));
    // No display counts as no wavelength unit on offer.
    const bool offered = Display_ && Display_->IsUnitButtonEnabled();
    for (Side chart : {Upper, Lower}) {
        ChartControls &c = Charts_[chart];
        c.XUnit->button(1)->setEnabled(offered);
        // Comes before ShowAxes, which checks the unit button from the record; a record left on
        // wavelength could otherwise select the button just disabled.
        if (c.Setting) FitUnitToOffer(offered, *c.Setting);
        ShowAxes(chart);
    }
    ShowSeriesColors();
}

void TFrmSettingChart::ShowAxes(Side Chart) {
    ChartControls &c = Charts_[Chart];
    if (!c.Setting) return;
    const TChartSetting &s = *c.Setting;
    // Whatever is not exactly 1 is shown as item 0, so a stray stored value such as 7 never asks
    // for a button that does not exist.
    c.XUnit->button(s.XUnit == 1 ? 1 : 0)->setChecked(true);
    c.XMode->button(s.XAxisMode == 1 ? 1 : 0)->setChecked(true);
    // Limits are shown in manual mode only; in automatic mode the edits keep their earlier
    // contents. The record has one pair of X limits, which is in nanometres or pixels depending on
    // XUnit, so just the matching pair of edits is filled.
    if (s.XAxisMode == 1) {
        if (s.XUnit == 1) {
            c.XMin->setText(Text(AxisRealText(s.XMin)));
            c.XMax->setText(Text(AxisRealText(s.XMax)));
        } else {
            c.XPixelMin->setValue(Whole(s.XMin, *c.XPixelMin));
            c.XPixelMax->setValue(Whole(s.XMax, *c.XPixelMax));
        }
    }
    // Needed even though the buttons are connected to it: if none of them changed state above, no
    // signal came.
    ShowXPanels(Chart);
    c.YMode->button(s.YAxisMode == 1 ? 1 : 0)->setChecked(true);
    if (s.YAxisMode == 1) {
        c.YMin->setText(Text(AxisRealText(s.YMin)));
        c.YMax->setText(Text(AxisRealText(s.YMax)));
    }
    ShowYPanel(Chart);
}

// Shows one pair of X limits at most: the pixel or the wavelength panel in manual mode, neither in
// automatic mode.
void TFrmSettingChart::ShowXPanels(Side Chart) {
    ChartControls &c = Charts_[Chart];
    const bool manual = c.XMode->checkedId() == 1;
    const bool wavelength = c.XUnit->checkedId() == 1;
    c.XPixelPanel->setVisible(manual && !wavelength);
    c.XWavelengthPanel->setVisible(manual && wavelength);
}

void TFrmSettingChart::ShowYPanel(Side Chart) {
    ChartControls &c = Charts_[Chart];
    c.YPanel->setVisible(c.YMode->checkedId() == 1);
}

void TFrmSettingChart::ApplyX(Side Chart) {
    ChartControls &c = Charts_[Chart];
    if (!c.Setting || !Display_) return;
    TAxisChoice choice;
    // With no button checked the id is -1, which would become 255 in the unsigned byte; the lower
    // limit makes it 0.
    choice.Unit = static_cast<std::uint8_t>(std::max(c.XUnit->checkedId(), 0));
    choice.Mode = static_cast<std::uint8_t>(std::max(c.XMode->checkedId(), 0));
    choice.PixelMin = c.XPixelMin->value();
    choice.PixelMax = c.XPixelMax->value();
    choice.Min = c.XMin->text().toStdString();
    choice.Max = c.XMax->text().toStdString();
    bool unitChanged = false;
    try {
        unitChanged = ApplyXAxis(choice, *c.Setting);
    } catch (const std::invalid_argument &e) {
        // A refused entry ends here with a message. The user's text stays in the edits for
        // correction, and the display is not asked to update.
        Messages_.Error(e.what());
        return;
    }
    // The choice goes back into the edits, so that the user sees any value ApplyXAxis changed in
    // it.
    c.XPixelMin->setValue(choice.PixelMin);
    c.XPixelMax->setValue(choice.PixelMax);
    c.XMin->setText(Text(choice.Min));
    c.XMax->setText(Text(choice.Max));
    if (Chart == Upper)
        Display_->UpdateMainChartXAxis(unitChanged);
    else
        Display_->UpdateBtmChartXAxis(unitChanged);
}

// Works like ApplyX, but has no unit to choose, so there is no pixel pair and no redraw flag to
// pass on.
void TFrmSettingChart::ApplyY(Side Chart) {
    ChartControls &c = Charts_[Chart];
    if (!c.Setting || !Display_) return;
    TAxisChoice choice;
    choice.Mode = static_cast<std::uint8_t>(std::max(c.YMode->checkedId(), 0));
    choice.Min = c.YMin->text().toStdString();
    choice.Max = c.YMax->text().toStdString();
    try {
        ApplyYAxis(choice, *c.Setting);
    } catch (const std::invalid_argument &e) {
        Messages_.Error(e.what());
        return;
    }
    c.YMin->setText(Text(choice.Min));
    c.YMax->setText(Text(choice.Max));
    if (Chart == Upper)
        Display_->UpdateMainChartYAxis();
    else
        Display_->UpdateBtmChartYAxis();
}

void TFrmSettingChart::BtnTitleClick() {
    // The title is kept in the upper chart's record alone. The text is taken as typed, and an
    // empty one is accepted.
    TChartSetting *upper = Charts_[Upper].Setting;
    if (!upper || !Display_) return;
    upper->ChartTitle = Ui_->EditGraphTitle->text().toStdString();
    Display_->UpdateChartTitles();
}

void TFrmSettingChart::ChartSelectClick(int Item) {
    const Side chart = Item == Lower ? Lower : Upper;
    Ui_->PgCtrlChartSelect->setCurrentIndex(chart);
    // Switching charts does not change the tab inside the chart's own pages, so currentChanged
    // stays silent. If both charts stand on their Color page, the controls would stay behind on
    // the page just left.
    if (Charts_[chart].Pages->currentIndex() == ColorPageIndex) ShowColorPage(chart);
}

// The colour controls exist once and move to the Color page shown.
void TFrmSettingChart::ShowColorPage(Side Chart) {
    ChartControls &c = Charts_[Chart];
    // Must be set before ThemeChange runs, which takes the custom colours of the chart named here;
    // Apply uses it later to choose the record.
    ColorChart_ = Chart;
    // Inserting the panel into this layout takes it out of the other chart's page. A change of
    // parent can leave a widget hidden, hence the explicit show.
    c.ColorLayout->insertWidget(0, Ui_->PanelChartColor);
    Ui_->PanelChartColor->show();
    Ui_->BtnChartColor->setAccessibleName(Chart == Lower ? QStringLiteral("Apply lower chart colours")
                                                         : QStringLiteral("Apply upper chart colours"));
    if (!c.Setting || !c.Custom || !Charts_[Upper].Setting || !Charts_[Lower].Setting) return;
    Working_ = c.Setting->ColorSet ? *c.Setting->ColorSet : DefaultColorSet;
    {
        // Selecting the theme would signal only if the index really changes. Silencing it and
        // calling ThemeChange below makes that run exactly once in both cases.
        const QSignalBlocker blocker(Ui_->ComboBoxSpeedColor);
        Ui_->ComboBoxSpeedColor->setCurrentIndex(ThemeOf(c.Setting->ColorSetNo));
    }
    ThemeChange();
}

// Loads the working set anew from the chosen theme, which discards colour edits not yet applied:
// going from the custom theme to another and back shows the stored custom colours again. Elements
// can be edited in the custom theme only.
void TFrmSettingChart::ThemeChange() {
    const int theme = Ui_->ComboBoxSpeedColor->currentIndex();
    const TChartColorSet *custom = Charts_[ColorChart_].Custom;
    Working_ = ThemeColors(theme, custom ? *custom : DefaultColorSet);
    Ui_->ColorEditChart->setEnabled(theme == ThemeCustom);
    ShowElementColor();
    PreviewColors();
}

void TFrmSettingChart::ShowElementColor() {
    // With no row selected the current row is -1, which is treated as the first element.
    const int element = std::max(Ui_->ListBoxChartElement->currentRow(), 0);
    ShowSwatch(*Ui_->ColorEditChart, ToQColor(ColorElement(Working_, element), palette()));
}

void TFrmSettingChart::ColorEditChartClick() {
    const int element = std::max(Ui_->ListBoxChartElement->currentRow(), 0);
    // A reference into the working set, so the assignment below changes the set that the preview
    // shows and Apply stores. Only red, green and blue are taken over.
    TColor &colour = ColorElement(Working_, element);
    const auto chosen = Pick_(this, ToQColor(colour, palette()));
    if (!chosen) return;
    colour = MakeColor(chosen->red(), chosen->green(), chosen->blue());
    ShowElementColor();
    PreviewColors();
}

void TFrmSettingChart::PreviewColors() { Ui_->ChartPreview->ApplyColorSet(Working_); }

void TFrmSettingChart::BtnChartColorClick() {
    ChartControls &c = Charts_[ColorChart_];
    if (!Charts_[Upper].Setting || !Charts_[Lower].Setting || !c.Custom || !Display_) return;
    // The record and the custom set are written first, because the display is then told to apply
    // its colours without being handed any.
    ApplyTheme(Ui_->ComboBoxSpeedColor->currentIndex(), Working_, *c.Setting, *c.Custom);
    if (ColorChart_ == Upper)
        Display_->ApplyMainChartColors();
    else
        Display_->ApplyBtmChartColors();
}

// The series buttons edit the charts' series directly; nothing is stored.
void TFrmSettingChart::SeriesColorClick(Side Chart, int Series, QAbstractButton *Button) {
    if (!Display_) return;
    // The class name is qualified because the parameter Chart hides it here.
    lumeris::Chart &target = Chart == Upper ? Display_->MainChart() : Display_->BtmChart();
    const auto chosen = Pick_(this, target.SeriesColor(Series));
    if (!chosen) return;
    target.SetSeriesColor(Series, *chosen);
    ShowSwatch(*Button, *chosen);
}

// Series colours are in no record, so the swatches are read from the charts themselves each time
// the dialog is shown.
void TFrmSettingChart::ShowSeriesColors() {
    if (!Display_) return;
    for (Side chart : {Upper, Lower}) {
        lumeris::Chart &target = chart == Upper ? Display_->MainChart() : Display_->BtmChart();
        const auto buttons = SeriesButtons(*this, chart);
        for (std::size_t i = 0; i < buttons.size(); ++i)
            ShowSwatch(*buttons[i], target.SeriesColor(static_cast<int>(i)));
    }
}

} // namespace lumeris
