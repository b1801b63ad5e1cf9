#include "about_box.h"

#include "accessible_widgets.h"
#include "app_config.h"
#include "app_globals.h"
#include "event_log.h"
#include "ui_AboutBox.h"

#include <QKeyEvent>

namespace lumeris {

TAboutBox::TAboutBox(const AppContext &Ctx, QWidget *Parent)
    : QDialog(Parent), Shell_(Ctx.Shell), Ui_(std::make_unique<Ui::TAboutBox>()) {
    Ui_->setupUi(this);
    const QString address = QStringLiteral(LUMERIS_HOME_PAGE);
    Ui_->lblKorvaneWeb->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()));
    Ui_->lblKorvaneWeb->setToolTip(address);
    connect(Ui_->lblKorvaneWeb, &QLabel::linkActivated, this, &TAboutBox::lblKorvaneWebClick);
    Ui_->lblKorvaneWeb->installEventFilter(this);
    // A link for assistive tools, followed by their press as by Enter.
    SetAccessibleRole(*Ui_->lblKorvaneWeb, QAccessible::Link, [this] { lblKorvaneWebClick(); });
    // OK gives the form's result 1.
    connect(Ui_->BtnOK, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() { AddEvent("Destroy TAboutBox"); }

void TAboutBox::showEvent(QShowEvent *Event) {
    FormShow();
    QDialog::showEvent(Event);
}

void TAboutBox::FormShow() {
    QStringList lines = Ui_->MemoVer->toPlainText().split(u'\n');
    lines.first() = QString::fromStdString(AboutVersionLine(GetModuleVersion()));
    Ui_->MemoVer->setPlainText(lines.join(u'\n'));
}

// Shift+Tab leaves the link's label: Qt's label would keep the focus on its
// one link for every Shift+Tab. Enter on the label follows its link, as the
// label has no other.
bool TAboutBox::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == Ui_->lblKorvaneWeb && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Backtab) {
            focusPreviousChild();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lblKorvaneWebClick();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// A failure to open the page is not reported.
void TAboutBox::lblKorvaneWebClick() { Shell_.OpenUrl(LUMERIS_HOME_PAGE); }

} // namespace lumeris
