// The surroundings as the user sees them: Qt message boxes, dialogs run
// with exec(), file dialogs, and the desktop's programs for documents and
// web pages.
#pragma once

#include "app_context.h"

class QWidget;

namespace lumeris {

// Message boxes over the active window, titled with the application's
// title; "\r" and "\r\n" in a text break the line.
class QtUserMessages final : public IUserMessages {
  public:
    void Error(std::string_view Text) override;
    void Information(std::string_view Text) override;
};

class QtDialogRunner final : public IDialogRunner {
  public:
    int Exec(QDialog &Dialog) override;
};

// QFileDialog, shown through the dialog runner.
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
