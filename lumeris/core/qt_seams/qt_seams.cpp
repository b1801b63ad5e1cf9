/*
 * Puts the program's messages and dialogs on screen with Qt and passes documents and web addresses
 * to the desktop. ExecOver and the file dialog both execute through an IDialogRunner, so the code
 * that runs a dialog can be exchanged. Both also hold a FocusReturn for the length of the call:
 * its constructor notes the focused control before the dialog opens, and its destructor restores
 * it on the way out.
 */
#include "qt_seams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace lumeris {
namespace {

// The texts break lines with "\r" (or "\r\n") as the message boxes of the
// system they come from did.
QString MessageText(std::string_view Text) {
    QString s = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    // The pair has to go first: replacing single "\r" before it would turn "a\r\nb" into "a\n\nb",
    // with an empty line between.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

void ShowBox(QMessageBox::Icon Icon, std::string_view Text) {
    QMessageBox box(Icon, QApplication::applicationName(), MessageText(Text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

} // namespace

void QtUserMessages::Error(std::string_view Text) { ShowBox(QMessageBox::Critical, Text); }

void QtUserMessages::Information(std::string_view Text) { ShowBox(QMessageBox::Information, Text); }

FocusReturn::FocusReturn() : Control_(QApplication::focusWidget()) {}

FocusReturn::~FocusReturn() {
    // Control_ is null when nothing had the focus or when the control was destroyed in the
    // meantime; a hidden control is left alone too.
    if (!Control_ || !Control_->isVisible()) return;
    Control_->window()->activateWindow();
    Control_->setFocus(Qt::ActiveWindowFocusReason);
}

int ExecOver(IDialogRunner &Dialogs, QDialog &Dialog, QWidget &Caller) {
    // setParent resets the flags of a widget: the dialog keeps its own.
    const auto adopt = [&Dialog](QWidget *Parent) {
        // setParent also hides the widget, so it is skipped when the parent is already the right
        // one.
        if (Dialog.parentWidget() != Parent) Dialog.setParent(Parent, Dialog.windowFlags());
    };
    // A QPointer, so that an owner destroyed while the dialog runs reads as null instead of
    // dangling.
    const QPointer<QWidget> owner = Dialog.parentWidget();
    const FocusReturn keyboard;
    adopt(Caller.window());
    // If the runner returns with the dialog still visible, the parent is put back on the finished
    // signal instead. That connection fires once, and because the dialog is its context object it
    // ends with the dialog that adopt refers to.
    const int result = Dialogs.Exec(Dialog);
    // Back with its owner once closed; a runner may have left it open.
    if (!Dialog.isVisible())
        adopt(owner);
    else
        QObject::connect(
            &Dialog, &QDialog::finished, &Dialog, [adopt, owner] { adopt(owner); }, Qt::SingleShotConnection);
    return result;
}

int QtDialogRunner::Exec(QDialog &Dialog) { return Dialog.exec(); }

std::optional<FileDialogAnswer> QtFileDialogs::Run(const FileDialogRequest &Request) {
    const FocusReturn keyboard;
    QFileDialog dialog(Request.Parent ? Request.Parent->window() : Parent_);
    dialog.setObjectName(Request.Save ? QStringLiteral("DialogSaveData") : QStringLiteral("DialogOpen"));
    dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(Request.Filters);
    // FilterIndex counts from 1: with three filters, 2 selects Filters[1], while 0 or 4 leaves the
    // dialog's own choice.
    if (Request.FilterIndex >= 1 && Request.FilterIndex <= Request.Filters.size()) {
        dialog.selectNameFilter(Request.Filters[Request.FilterIndex - 1]);
    }
    dialog.setDefaultSuffix(Request.DefaultSuffix);
    // The Qt option is worded the other way round, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Request.ConfirmOverwrite);
    dialog.setDirectory(Request.Folder);
    if (!Request.FileName.isEmpty()) dialog.selectFile(Request.FileName);
    if (Dialogs_.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // The filter is answered counting from 1 as well; indexOf gives -1 for a filter not in the
    // list, which becomes 0.
    return FileDialogAnswer{dialog.selectedFiles().front(),
                            static_cast<int>(Request.Filters.indexOf(dialog.selectedNameFilter())) + 1};
}

bool QtShell::OpenDocument(const std::string &FileName) {
    // fromLocalFile takes the text as a path, so a "#" in a file name stays part of the name
    // instead of starting a fragment.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FileName)));
}

bool QtShell::OpenUrl(const std::string &Url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(Url))); }

} // namespace lumeris
