/*
 * Runs the pixel-mode dialog as a thin layer over TPixelModeRules: widget values are gathered into
 * a TPixelModeFields, the rules judge them, and the verdict comes back as a message, an edit to
 * focus and, for OK, an acceptance. Showing the dialog goes the other way, from the stored setting
 * through the rules into the widgets. Widgets are found by object name, so the names in the tables
 * here must match those in the form. While a message is up, Checking_ keeps the focus change it
 * causes from starting another check.
 */
#include "form_pixel_monitor.h"

#include "event_log.h"
#include "qt_text.h"
#include "seams.h"
#include "spectrometer.h"
#include "ui_FormPixelMonitor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>

#include <array>
#include <utility>

namespace lumeris {

namespace {

using E = TPixelModeEdit;

// The edits that have checks, by name.
struct NamedEdit {
    TPixelModeEdit Edit;
    const char *Name;
};
// Serves both to find a widget from its enum value and to connect the checks made on leaving. The
// P4 and P5 pixels are not listed, because their names are put together by PixelEditName.
constexpr NamedEdit NamedEdits[] = {
    {E::P1, "EditP1"},
    {E::P2, "EditP2"},
    {E::P3Start, "EditP3StartPixel"},
    {E::P3End, "EditP3EndPixel"},
    {E::P3, "EditP3"},
    {E::P6Start, "EditP6StartPixel"},
    {E::P6End, "EditP6EndPixel"},
    {E::P7A, "EditP7VarA"},
    {E::P7B, "EditP7VarB"},
};
constexpr std::array<const char *, 6> PixelWords{"One", "Two", "Three", "Four", "Five", "Six"};

QString PixelEditName(int Mode, std::size_t I) {
    return QStringLiteral("EditP%1Pixel%2").arg(Mode).arg(QLatin1String(PixelWords[I]));
}

// The first edit of each page, which takes the focus when the page shows.
constexpr std::array<const char *, PixelModeCount> FirstEdits{"EditPixelNo",      "EditP1",         "EditP2",
                                                              "EditP3StartPixel", "EditP4PixelOne", "EditP5PixelOne",
                                                              "EditP6StartPixel", "EditP7VarA"};

} // namespace

// Carriage returns in the text become line feeds, so that the box breaks the lines there. exec
// runs its own event loop and returns only when the box is closed, so Show can clear Checking_
// right after it.
void ShowWarningBox(QWidget *Over, std::string_view Text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning!"), FromView(Text).replace(u'\r', u'\n'),
                    QMessageBox::Ok, Over);
    box.raise();
    box.activateWindow();
    box.exec();
}

TFormPixelMonitor::TFormPixelMonitor(IUserMessages &Messages, const TSpectrometer *Spectrometer,
                                     TPixelModeSetting &Setting, QWidget *Parent)
    : QDialog(Parent), Messages_(Messages), Spectrometer_(Spectrometer), Setting_(Setting),
      Ui_(std::make_unique<Ui::TFormPixelMonitor>()), Modes_(new QButtonGroup(this)),
      CalcModes_(new QButtonGroup(this)) {
    // Has to come first: the lookups by name below find nothing until the widgets exist.
    Ui_->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // The button ids are the mode numbers, so checkedId can be used directly as a mode and as a
    // page index.
    for (int i = 0; i < PixelModeCount; ++i)
        Modes_->addButton(findChild<QAbstractButton *>(QStringLiteral("RadioGroupPixelModeItem%1").arg(i)), i);
    for (int i = 0; i < 4; ++i)
        CalcModes_->addButton(findChild<QAbstractButton *>(QStringLiteral("RadioGroupCalcModeItem%1").arg(i)), i);
    // However a mode is chosen: a click, the keyboard or an assistive tool.
    connect(Modes_, &QButtonGroup::idToggled, this, [this](int Item, bool On) {
        // A change of mode toggles two buttons, the old one off and the new one on; only the
        // second is a choice.
        if (On) RadioGroupPixelModeClick(Item);
    });

    // Only digits and the point go into the wavelengths.
    for (QLineEdit *edit : {Ui_->EditP7VarA, Ui_->EditP7VarB})
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
    // Spin boxes and line edits share no base class with editingFinished, so the actual type
    // decides which signal is connected.
    for (const NamedEdit &e : NamedEdits) {
        QWidget *w = Edit(e.Edit);
        const TPixelModeEdit which = e.Edit;
        if (auto *spin = qobject_cast<QSpinBox *>(w))
            connect(spin, &QSpinBox::editingFinished, this, [this, which] { EditLeft(which); });
        else if (auto *line = qobject_cast<QLineEdit *>(w))
            connect(line, &QLineEdit::editingFinished, this, [this, which] { EditLeft(which); });
    }
    // The casts rely on these twelve edits being spin boxes, as ReadFields and ShowFields do.
    for (int i = 0; i < 6; ++i)
        for (TPixelModeEdit which : {P4PixelEdit(i), P5PixelEdit(i)})
            connect(static_cast<QSpinBox *>(Edit(which)), &QSpinBox::editingFinished, this,
                    [this, which] { EditLeft(which); });

    connect(Ui_->BtnOK, &QPushButton::clicked, this, &TFormPixelMonitor::BtnOKClick);
    connect(Ui_->BtnCancel, &QPushButton::clicked, this, &TFormPixelMonitor::reject);
    connect(Ui_->BtnPixelP7, &QPushButton::clicked, this, &TFormPixelMonitor::BtnPixelP7Click);
    AddEvent("Create TFormPixelMonitor");
}

TFormPixelMonitor::~TFormPixelMonitor() { AddEvent("Destroy TFormPixelMonitor"); }

// Made anew at each call, so the device is read at the time of the check and not when the dialog
// was built. Without a spectrometer the rules work on a default device.
TPixelModeRules TFormPixelMonitor::Rules() const {
    return TPixelModeRules(Spectrometer_ ? TPixelModeDevice::Of(*Spectrometer_) : TPixelModeDevice{});
}

// Gives null for a value that is neither in the table nor one of the P4 or P5 pixels; Show takes
// that as no focus to set.
QWidget *TFormPixelMonitor::Edit(TPixelModeEdit Which) const {
    for (const NamedEdit &e : NamedEdits)
        if (e.Edit == Which) return findChild<QWidget *>(QLatin1String(e.Name));
    for (int i = 0; i < 6; ++i) {
        if (Which == P4PixelEdit(i)) return findChild<QWidget *>(PixelEditName(4, static_cast<std::size_t>(i)));
        if (Which == P5PixelEdit(i)) return findChild<QWidget *>(PixelEditName(5, static_cast<std::size_t>(i)));
    }
    return nullptr;
}

void TFormPixelMonitor::showEvent(QShowEvent *Event) {
    FormShow();
    QDialog::showEvent(Event);
}

void TFormPixelMonitor::FormShow() {
    if (!Spectrometer_) return;
    const TPixelModeRules rules = Rules();
    Ui_->EditPixelNo->setText(QString::fromStdString(rules.PixelRangeText()));
    // A stored mode beyond the last page is shown as P0; the setting itself stays as it is.
    const int mode = Setting_.Mode < PixelModeCount ? Setting_.Mode : 0;
    {
        // The stored mode is shown, not chosen again.
        const QSignalBlocker quiet(Modes_);
        // Unblocked, this would run RadioGroupPixelModeClick, which could put up a warning while
        // the dialog is still opening.
        Modes_->button(mode)->setChecked(true);
    }
    // Starts from what the widgets hold, so fields that LoadFields leaves alone are written back
    // unchanged. With mode 4 stored, the P4 pixels come from the setting while those of P5 keep
    // the form's values.
    TPixelModeFields fields = ReadFields();
    rules.LoadFields(Setting_, fields);
    ShowFields(fields);
    ShowPage(mode);
}

// A refused mode falls back to the one in the setting, not to the button checked before. With 2
// stored and 4 checked, a refused 7 returns to 2. Checking that button comes back into this method
// through idToggled, so the page is taken from checkedId at the end and not from Item, which would
// still be 7.
void TFormPixelMonitor::RadioGroupPixelModeClick(int Item) {
    const TPixelModeVerdict verdict = Rules().ChooseMode(static_cast<std::uint8_t>(Item));
    if (verdict.Message) {
        Show(verdict);
        if (QAbstractButton *current = Modes_->button(Setting_.Mode)) current->setChecked(true);
    }
    ShowPage(Modes_->checkedId());
}

void TFormPixelMonitor::ShowPage(int Item) {
    // checkedId is -1 when no button is checked.
    if (Item < 0 || Item >= PixelModeCount) return;
    Ui_->PgCtrlPixelMode->setCurrentIndex(Item);
    if (auto *first = findChild<QWidget *>(QLatin1String(FirstEdits[static_cast<std::size_t>(Item)])))
        first->setFocus();
}

// Reads all the pages, not just the one in view. The wavelengths stay text here; turning them into
// numbers is left to the rules.
TPixelModeFields TFormPixelMonitor::ReadFields() const {
    TPixelModeFields f;
    // Raised to 0 before the cast, since -1 would turn into 255.
    f.Mode = static_cast<std::uint8_t>(std::max(Modes_->checkedId(), 0));
    f.P1 = Ui_->EditP1->value();
    f.P2 = Ui_->EditP2->value();
    f.P3Start = Ui_->EditP3StartPixel->value();
    f.P3End = Ui_->EditP3EndPixel->value();
    f.P3 = Ui_->EditP3->value();
    for (std::size_t i = 0; i < 6; ++i) {
        f.P4[i] = static_cast<QSpinBox *>(Edit(P4PixelEdit(static_cast<int>(i))))->value();
        f.P5[i] = static_cast<QSpinBox *>(Edit(P5PixelEdit(static_cast<int>(i))))->value();
    }
    f.P6Start = Ui_->EditP6StartPixel->value();
    f.P6End = Ui_->EditP6EndPixel->value();
    f.P7A = Ui_->EditP7VarA->text().toStdString();
    f.P7B = Ui_->EditP7VarB->text().toStdString();
    f.CalcMode = static_cast<std::uint8_t>(std::max(CalcModes_->checkedId(), 0));
    return f;
}

// Setting values from code does not emit editingFinished, so filling the widgets starts no checks.
void TFormPixelMonitor::ShowFields(const TPixelModeFields &f) {
    Ui_->EditP1->setValue(f.P1);
    Ui_->EditP2->setValue(f.P2);
    Ui_->EditP3StartPixel->setValue(f.P3Start);
    Ui_->EditP3EndPixel->setValue(f.P3End);
    Ui_->EditP3->setValue(f.P3);
    for (std::size_t i = 0; i < 6; ++i) {
        static_cast<QSpinBox *>(Edit(P4PixelEdit(static_cast<int>(i))))->setValue(f.P4[i]);
        static_cast<QSpinBox *>(Edit(P5PixelEdit(static_cast<int>(i))))->setValue(f.P5[i]);
    }
    Ui_->EditP6StartPixel->setValue(f.P6Start);
    Ui_->EditP6EndPixel->setValue(f.P6End);
    Ui_->EditP7VarA->setText(QString::fromStdString(f.P7A));
    Ui_->EditP7VarB->setText(QString::fromStdString(f.P7B));
    if (QAbstractButton *calc = CalcModes_->button(f.CalcMode)) calc->setChecked(true);
}

void TFormPixelMonitor::EditLeft(TPixelModeEdit Which) {
    // A message box takes the focus from the edit: that is not the user
    // leaving it again.
    if (Checking_ || !Spectrometer_) return;
    // The edit that has the focus now. The rules are told when it is a start or end edit, as when
    // the user goes from the P3 start straight to its end.
    TPixelModeEdit partner = TPixelModeEdit::None;
    if (QWidget *now = QApplication::focusWidget()) {
        for (TPixelModeEdit e : {E::P3Start, E::P3End, E::P6Start, E::P6End})
            if (Edit(e) == now || Edit(e)->isAncestorOf(now)) partner = e;
    }
    Show(Rules().LeaveEdit(Which, ReadFields(), partner));
}

// Both ways of showing a message must return only after it is closed, or Checking_ would be
// cleared too early.
void TFormPixelMonitor::Show(const TPixelModeVerdict &Verdict) {
    if (Verdict.Message) {
        Checking_ = true;
        if (Verdict.Message->Warning)
            Warn_(this, Verdict.Message->Text);
        else
            Messages_.Information(Verdict.Message->Text);
        Checking_ = false;
    }
    if (QWidget *target = Edit(Verdict.Focus)) {
        // After the focus change under way, which would take it again.
        QTimer::singleShot(0, target, [target] { target->setFocus(); });
    }
}

// Accept writes the setting itself when the fields pass. After a refusal the dialog stays open,
// with the message shown and the focus on the edit at fault.
void TFormPixelMonitor::BtnOKClick() {
    const TPixelModeVerdict verdict = Rules().Accept(ReadFields(), Setting_);
    Show(verdict);
    if (verdict.Accepted) done(PixelModeResultOK);
}

// Asks no rules and reads no fields: only the mode is reset, and the rest of the setting keeps its
// values.
void TFormPixelMonitor::BtnPixelP7Click() {
    Setting_.Mode = 0;
    done(PixelModeResultP7);
}

void TFormPixelMonitor::reject() { done(PixelModeResultCancel); }

} // namespace lumeris
