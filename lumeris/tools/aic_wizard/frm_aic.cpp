/*
 * Shows the irradiance calibration wizard as a dialog and turns its controls into wizard commands.
 * Clicks pass through Guarded to Wizard_, which holds the calibration state; the window holds only
 * controls and copies of what it last drew. WizardChanged brings the state back to the screen,
 * redrawing reports, curves and the table only where they differ from those copies. Filling_ is
 * set while the code itself fills controls, so that their change signals do not come back as
 * commands.
 */
#include "frm_aic.h"

#include "chart.h"
#include "event_log.h"
#include "kv_real_text.h"
#include "qt_seams.h"
#include "tool_forms.h"
#include "table_keys.h"
#include "ui_FrmAIC.h"

#include <QHeaderView>
#include <QShowEvent>

#include <algorithm>

namespace lumeris {

namespace {

constexpr int First = TAicWizard::FirstLamp, Second = TAicWizard::SecondLamp;
using Capture = TAicWizard::TCapture;

QString FromStd(const std::string &Text) { return QString::fromStdString(Text); }

QString LeftAxisTitle(const QString &Unit) { return QStringLiteral("Optical Density [") + Unit + u']'; }

} // namespace

template <class F> void TFrmAIC::Guarded(F &&Command) { RunGuarded(Ctx_.Messages, std::forward<F>(Command)); }

TFrmAIC::TFrmAIC(const AppContext &Ctx, TSpectrometer *Spectrometer, IMeasureGrab &Grab, IFileDialogs &Files,
                 QWidget *Parent)
    : QDialog(Parent), Ctx_(Ctx), Ui_(std::make_unique<Ui::TFrmAIC>()), Tables_(Files, *this),
      Wizard_(Spectrometer, Grab, Timer, Ctx.Messages, Tables_, *this) {
    Ui_->setupUi(this);
    Ui::TFrmAIC &ui = *Ui_;
    // The entries are matched to the fields by position, so both lists must keep the order of
    // LampControls. Two buttons swapped here would still compile and run each other's command.
    Lamps_[First] = {ui.GroupFirstLamp, ui.LabelFirst,     ui.BtnLoadFirstLamp, ui.BtnPolyFitLamp1,
                     ui.BtnSetETFirst,  ui.BtnGetRawFirst, ui.BtnGetFirstDrk,   ui.BtnGPIOFirst,
                     ui.BtnCalc_f,      ui.PolyDegree1,    ui.EditTimeOutF,     ui.EditBoxSize1,
                     ui.EditETFirst,    ui.BtnSmooth1,     ui.BtnUnSmooth1,     ui.Memo_F};
    Lamps_[Second] = {ui.GroupSecondLamp, ui.LabelSecond,     ui.BtnLoadSecondLamp, ui.BtnPolyfitLamp2,
                      ui.BtnSetETSecond,  ui.BtnGetRawSecond, ui.BtnGetSecondDrk,   ui.BtnGPIOSecond,
                      ui.BtnCalc_S,       ui.PolyDegree2,     ui.EditTimeOutS,      ui.EditBoxSize2,
                      ui.EditETSecond,    ui.BtnSmooth2,      ui.BtnUnSmooth2,      ui.Memo_S};
    // A capture button is never narrower than its longest caption.
    for (QPushButton *capture : {ui.BtnGetRawFirst, ui.BtnGetFirstDrk, ui.BtnGetRawSecond, ui.BtnGetSecondDrk}) {
        // The timed-out caption is put on only to read the size hint it gives, then the button's
        // own caption returns.
        const QString caption = capture->text();
        capture->setText(FromStd(std::string(AicTimedOutCaption)));
        capture->setMinimumWidth(capture->sizeHint().width());
        capture->setText(caption);
    }
    // The steps' panel makes room for them.
    ui.PanelSteps->setMaximumWidth(std::max(ui.PanelSteps->maximumWidth(), ui.PanelSteps->minimumSizeHint().width()));
    SetupChart();
    ui.Grid->setColumnCount(2);
    ui.Grid->setHorizontalHeaderLabels({QStringLiteral("Wavelength"), QStringLiteral("Intensity")});
    ui.Grid->verticalHeader()->hide();
    // Row height and column width follow the font: a font 15 pixels high gives rows of 21.
    ui.Grid->verticalHeader()->setDefaultSectionSize(ui.Grid->fontMetrics().height() + 6);
    ui.Grid->setColumnWidth(0, ui.Grid->fontMetrics().horizontalAdvance(QStringLiteral("Wavelength")) + 16);
    ui.Grid->horizontalHeader()->setStretchLastSection(true);
    ui.Grid->setRowCount(4);
    ui.Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // One connection serves both radio buttons: choosing the standalone one unchecks this one,
    // which also emits toggled.
    connect(ui.RadioCombined, &QRadioButton::toggled, this, [this] {
        if (!Filling_) Guarded([&] { RGLightSourceClick(); });
    });
    connect(ui.BtnJointWavelength, &QPushButton::clicked, this, [this] { Guarded([&] { TakeJointWavelength(); }); });
    // Typing changes only the range labels. The wizard gets the number from the button above, from
    // a table load or from a change of light source.
    connect(ui.EditJointWavelength, &QDoubleSpinBox::textChanged, this, [this] { EditJointWavelengthChange(); });
    // The unit the combo shows is the one saved, OK or not.
    connect(ui.ComboBoxUnit, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (!Filling_) Guarded([&] { Wizard_.SetUnit(Index); });
    });
    // The combo emits nothing when its index stays the same, so this button is the way to set the
    // unit already on show.
    connect(ui.BtnUnit, &QPushButton::clicked, this,
            [this] { Guarded([&] { Wizard_.SetUnit(Ui_->ComboBoxUnit->currentIndex()); }); });
    connect(ui.BtnSave, &QPushButton::clicked, this, [this] { Guarded([&] { Wizard_.Save(); }); });
    BindLamp(First);
    BindLamp(Second);
    // The signal comes only with a change, so the labels are filled once by hand.
    EditJointWavelengthChange();
    NameTableCorners(*this);
    LetKeysLeaveTables(*this);
    AddEvent("Create TFrmAIC");
}

TFrmAIC::~TFrmAIC() { AddEvent("Destroy TFrmAIC"); }

// The refresh lets the GPIO buttons follow the form: they are enabled only when there is one, and
// null disables them.
void TFrmAIC::SetGPIOForm(QDialog *Form) {
    GPIOForm_ = Form;
    WizardChanged();
}

void TFrmAIC::SetupChart() {
    Chart &chart = *Ui_->Chart;
    chart.SetLegendVisible(true);
    chart.SetAxisTitle(ChartAxis::Bottom, QStringLiteral("wavelength(nm)"));
    chart.SetAxisTitle(ChartAxis::Left, LeftAxisTitle(Ui_->ComboBoxUnit->itemText(0)));
    // Returns the index of the new series, which ShowLamp later needs to draw it and to show or
    // hide it.
    const auto add = [&](const char *Title, QColor Color) {
        const int s = chart.AddSeries(QString::fromLatin1(Title));
        chart.SetSeriesColor(s, Color);
        return s;
    };
    LampShown &first = Shown_[First];
    first.SeriesTable = add("First Lamp", QColor(255, 0, 0));
    first.SeriesMeasured = add("FirstMeasured Data", QColor(0, 128, 0));
    first.SeriesFit = add("FirstFit", QColor(0, 0, 255));
    LampShown &second = Shown_[Second];
    second.SeriesTable = add("Second Lamp", QColor(255, 128, 0));
    second.SeriesMeasured = add("SecondMeasuredData", QColor(0, 160, 160));
    second.SeriesFit = add("SecondFit", QColor(128, 0, 128));
    // The second lamp's curves stay hidden until ShowLamp finds the wizard in combined mode.
    for (int s : {second.SeriesTable, second.SeriesMeasured, second.SeriesFit}) chart.SetSeriesActive(s, false);
}

// Connects the buttons of one lamp's group to the wizard. The handlers refer to the entry in
// Lamps_, not to a local copy, so entries must not move once bound. Degree, delay, exposure and
// box size are read at the click, not here.
void TFrmAIC::BindLamp(int Lamp) {
    LampControls &c = Lamps_[static_cast<std::size_t>(Lamp)];
    c.Smooth->setIcon(QIcon(QStringLiteral(":/aic/smooth.svg")));
    c.UnSmooth->setIcon(QIcon(QStringLiteral(":/aic/undo_smooth.svg")));
    const auto on = [this](QAbstractButton *Button, auto Command) {
        connect(Button, &QAbstractButton::clicked, this, [this, Command] { Guarded(Command); });
    };
    on(c.Load, [this, Lamp] {
        // The wizard takes the joint wavelength on show before it loads, even if the user never
        // pressed the button for it.
        TakeJointWavelength();
        Wizard_.LoadLamp(Lamp);
    });
    on(c.Fit, [this, Lamp, &c] { Wizard_.FitLamp(Lamp, c.Degree->value()); });
    on(c.SetET, [this, Lamp, &c] { Wizard_.SetExposure(Lamp, c.ET->value()); });
    // This button stays enabled during its own capture, and a second click makes the same call;
    // telling start from stop is left to the wizard.
    on(c.Raw, [this, Lamp, &c] { Wizard_.StartRaw(Lamp, c.Delay->value()); });
    on(c.Dark, [this, Lamp] { Wizard_.StartDark(Lamp); });
    on(c.GPIO, [this] {
        if (GPIOForm_) ExecOver(Ctx_.Dialogs, *GPIOForm_, *this);
    });
    on(c.Smooth, [this, Lamp, &c] { Wizard_.Smooth(Lamp, c.Box->value()); });
    on(c.UnSmooth, [this, Lamp] { Wizard_.UnSmooth(Lamp); });
    on(c.Calc, [this, Lamp] { Wizard_.Calculate(Lamp); });
}

// ---- Show and close ------------------------------------------------------------

void TFrmAIC::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    // A window brought back from the task bar is not shown anew.
    if (Event->spontaneous()) return;
    // Without the flag, unchecking the combined button would send SetCombined to the wizard before
    // Show has run. The range labels still follow the reset, as their handler does not look at
    // Filling_.
    Filling_ = true;
    Ui_->RadioStandalone->setChecked(true);
    Ui_->EditJointWavelength->setValue(TAicWizard::DefaultJointWavelength);
    Filling_ = false;
    // Starts as false, so a Show that does not run to its end also closes the dialog.
    bool shown = false;
    Guarded([&] { shown = Wizard_.Show(); });
    // The reject is queued because the dialog is still in the middle of being shown; it runs when
    // the event loop is reached, and passes through done like any other way out.
    if (!shown) {
        // The wizard has said what is missing.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    WizardChanged();
}

// Accept, reject, Escape and the title bar's close button all end here, so the wizard is closed
// whichever way the user leaves, and before the dialog is hidden.
void TFrmAIC::done(int Result) {
    Guarded([&] { Wizard_.Close(); });
    WizardChanged();
    QDialog::done(Result);
}

// ---- Commands ------------------------------------------------------------------

void TFrmAIC::TakeJointWavelength() { Wizard_.SetJointWavelength(Ui_->EditJointWavelength->value()); }

void TFrmAIC::RGLightSourceClick() {
    // The wavelength goes first, so that combined mode starts with the number on show.
    TakeJointWavelength();
    Wizard_.SetCombined(Ui_->RadioCombined->isChecked());
}

// With 800 in the box the labels read "( < 800nm)" and "( >=800nm)": the joint wavelength itself
// belongs to the second lamp.
void TFrmAIC::EditJointWavelengthChange() {
    const QString text = Ui_->EditJointWavelength->text();
    Ui_->LabelFirst->setText(QStringLiteral("( < ") + text + QStringLiteral("nm)"));
    Ui_->LabelSecond->setText(QStringLiteral("( >=") + text + QStringLiteral("nm)"));
}

// ---- What the wizard shows -------------------------------------------------------

void TFrmAIC::WizardChanged() {
    // The setters below emit toggled and currentIndexChanged, whose handlers would otherwise
    // command the wizard to take what it has just reported. Filling_ is a plain flag that the end
    // of this method clears, so one filling must not run inside another.
    Filling_ = true;
    Ui::TFrmAIC &ui = *Ui_;
    const bool busy = Wizard_.Busy();
    const bool combined = Wizard_.Combined();
    // Both calls are needed: Qt refuses to uncheck the checked button of an exclusive group, so
    // going back to standalone takes effect only through the second one.
    ui.RadioCombined->setChecked(combined);
    ui.RadioStandalone->setChecked(!combined);
    ui.RGLightSource->setEnabled(!busy);
    ui.PanelJointWavlength->setEnabled(combined);
    ui.LabelFirst->setVisible(combined);
    ui.GroupUnit->setEnabled(!busy);
    ui.BtnSave->setEnabled(!busy);
    ShowUnit();
    ShowLamp(First);
    ShowLamp(Second);
    ShowGrid();
    Filling_ = false;
}

void TFrmAIC::ShowUnit() {
    // The index is set before the axis title, which takes its unit from the combo's current text.
    Ui_->ComboBoxUnit->setCurrentIndex(Wizard_.UnitIndex());
    Ui_->Chart->SetAxisTitle(ChartAxis::Left, LeftAxisTitle(Ui_->ComboBoxUnit->currentText()));
}

// The second lamp is usable only in combined mode, and either lamp is idle only while nothing
// runs. During a raw capture of the first lamp, idle is false for both, and of all their step
// buttons only the first lamp's raw button stays enabled.
void TFrmAIC::ShowLamp(int Lamp) {
    LampControls &c = Lamps_[static_cast<std::size_t>(Lamp)];
    const bool usable = Lamp == First || Wizard_.Combined();
    const bool idle = usable && !Wizard_.Busy();
    for (QWidget *w : std::initializer_list<QWidget *>{c.Load, c.Fit, c.Degree, c.SetET, c.ET, c.Delay, c.Box, c.Smooth,
                                                       c.UnSmooth, c.Calc})
        w->setEnabled(idle);
    // The step that runs keeps its button: a click stops it.
    c.Raw->setEnabled(idle || Wizard_.Running(Lamp, Capture::Raw));
    c.Dark->setEnabled(idle || Wizard_.Running(Lamp, Capture::Dark));
    c.Raw->setText(FromStd(Wizard_.Caption(Lamp, Capture::Raw)));
    c.Dark->setText(FromStd(Wizard_.Caption(Lamp, Capture::Dark)));
    // The shutter stays as it is while a capture runs.
    c.GPIO->setEnabled(idle && GPIOForm_);
    c.Group->setEnabled(usable);

    LampShown &shown = Shown_[static_cast<std::size_t>(Lamp)];
    // An unchanged report is left alone, since setting the text again would throw away the
    // reader's scroll position.
    if (Wizard_.FitReport(Lamp) != shown.Report) {
        shown.Report = Wizard_.FitReport(Lamp);
        QStringList lines;
        for (const std::string &line : shown.Report) lines << FromStd(line);
        c.Memo->setPlainText(lines.join(u'\n'));
    }
    Chart &chart = *Ui_->Chart;
    // Shown is the copy kept in Shown_, updated along with the drawing; if the two came apart, a
    // later change could be taken for one already drawn.
    const auto draw = [&](int Series, TChartPoints &Shown, const TChartPoints &Now) {
        if (Shown == Now) return;
        Shown = Now;
        DrawPoints(chart, Series, Shown);
    };
    draw(shown.SeriesTable, shown.Table, Wizard_.TableSeries(Lamp));
    draw(shown.SeriesMeasured, shown.Measured, Wizard_.MeasuredSeries(Lamp));
    draw(shown.SeriesFit, shown.Fit, Wizard_.FitSeries(Lamp));
    if (Lamp == Second)
        for (int s : {shown.SeriesTable, shown.SeriesMeasured, shown.SeriesFit}) chart.SetSeriesActive(s, usable);
}

// The tables of both lamps, the first lamp's rows first.
void TFrmAIC::ShowGrid() {
    // The first lamp's points are copied because the second lamp's are appended to them; the
    // wizard's own table must stay as it is.
    std::vector<TLampPoint> points = Wizard_.Lamp(First).Points;
    const auto &second = Wizard_.Lamp(Second).Points;
    points.insert(points.end(), second.begin(), second.end());
    if (points == GridPoints_) return;
    GridPoints_ = std::move(points);
    QTableWidget &grid = *Ui_->Grid;
    // Two tables of 3 and 5 points give 8 rows; with no points, 4 empty rows remain, as at the
    // start.
    grid.setRowCount(std::max<int>(static_cast<int>(GridPoints_.size()), 4));
    // Shrinking the grid drops only the rows past the new end. Going from 10 points to 2 leaves 4
    // rows, and the last two would still show old values.
    grid.clearContents();
    for (std::size_t i = 0; i < GridPoints_.size(); ++i) {
        SetCellText(grid, static_cast<int>(i), 0, FromStd(kv::FormatGeneral15(GridPoints_[i].Wavelength)));
        SetCellText(grid, static_cast<int>(i), 1, FromStd(kv::FormatGeneral15(GridPoints_[i].Irradiance)));
    }
}

} // namespace lumeris
