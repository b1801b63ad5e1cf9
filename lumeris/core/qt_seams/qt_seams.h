// The surroundings as the user sees them: Qt message boxes, dialogs run
// with exec(), file dialogs, and the desktop's programs for documents and
// web pages.
#pragma once

#include "app_context.h"

#include <QPointer>
#include <QWidget>

namespace lumeris {

// Message boxes over the active window, titled with the application's
// title; "\r" and "\r\n" in a text break the line.
class QtUserMessages final : public IUserMessages {
  public:
    void Error(std::string_view Text) override;
    void Information(std::string_view Text) override;
};

// Gives the keyboard back, when it goes out of scope, to the control that
// had it when it was made, and activates that control's window: where a
// dialog closes, the window manager may activate another window or none.
class FocusReturn {
  public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

  private:
    QPointer<QWidget> Control_;
};

// Runs Dialog, one dialog that several windows open, over the window of
// Caller: that window is the dialog's parent while it is open (its owner,
// the parent it had, has it back when it closes), and the keyboard comes
// back to the control that opened it.
int ExecOver(IDialogRunner &Dialogs, QDialog &Dialog, QWidget &Caller);

class QtDialogRunner final : public IDialogRunner {
  public:
    int Exec(QDialog &Dialog) override;
};

// QFileDialog, shown through the dialog runner over the window that asks
// (Parent when the request names none).
class QtFileDialogs final : public IFileDialogs {
  public:
    QtFileDialogs(QWidget *Parent, IDialogRunner &Dialogs) : Parent_(Parent), Dialogs_(Dialogs) {}
    std::optional<FileDialogAnswer> Run(const FileDialogRequest &Request) override;

  private:
    QWidget *Parent_;
    IDialogRunner &Dialogs_;
};

class QtShell final : public IShell {
  public:
    bool OpenDocument(const std::string &FileName) override;
    bool OpenUrl(const std::string &Url) override;
};

} // namespace lumeris
