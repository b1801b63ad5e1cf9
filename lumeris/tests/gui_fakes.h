// Stand-ins for the application's surroundings in the form tests: message
// boxes, modal dialogs and the desktop record what they were asked and
// never block; and a working folder of its own for each test.
#pragma once

#include "app_context.h"
#include "app_globals.h"
#include "event_log.h"

#include <QDialog>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace lumeris::test {

class FakeUserMessages final : public IUserMessages {
  public:
    void Error(std::string_view Text) override {
        Errors.emplace_back(Text);
        if (OnError) OnError();
    }
    void Information(std::string_view Text) override { Informations.emplace_back(Text); }
    std::vector<std::string> Errors;
    std::vector<std::string> Informations;
    // Runs as each error is shown, for a test that looks at what is on
    // screen then.
    std::function<void()> OnError;
};

// Writes the messages to stderr, for programs the tests start.
class StderrUserMessages final : public IUserMessages {
  public:
    void Error(std::string_view Text) override { std::cerr << "Error: " << Text << '\n'; }
    void Information(std::string_view Text) override { std::cerr << "Information: " << Text << '\n'; }
};

// Records the object name of each dialog run and answers Result, or plays
// the dialog with Play when it is set (what the user would do in it; its
// answer is the dialog's result).
class FakeDialogRunner final : public IDialogRunner {
  public:
    int Exec(QDialog &Dialog) override {
        Shown.push_back(Dialog.objectName().toStdString());
        return Play ? Play(Dialog) : Result;
    }
    int Result = 1;
    std::function<int(QDialog &)> Play;
    std::vector<std::string> Shown;
};

// Answers each modal dialog with Answer (rejected without one) and
// records the object names.
class ScriptedDialogs final : public IDialogRunner {
  public:
    int Exec(QDialog &Dialog) override {
        Shown.push_back(Dialog.objectName());
        return Answer ? Answer(Dialog) : QDialog::Rejected;
    }
    std::function<int(QDialog &)> Answer;
    QStringList Shown;
};

class FakeShell final : public IShell {
  public:
    bool OpenDocument(const std::string &FileName) override {
        Documents.push_back(FileName);
        return Result;
    }
    bool OpenUrl(const std::string &Url) override {
        Urls.push_back(Url);
        return Result;
    }
    bool Result = true;
    std::vector<std::string> Documents;
    std::vector<std::string> Urls;
};

// A fresh folder holding the working folder "work" (made current for the
// test's life) and, beside it, the place of the "Documents" folder.
class WorkFolder {
  public:
    WorkFolder() : Previous_(QDir::currentPath()) {
        Work = std::filesystem::path(Root_.path().toStdString()) / "work";
        std::filesystem::create_directories(Work);
        QDir::setCurrent(QString::fromStdString(Work.string()));
    }
    ~WorkFolder() { QDir::setCurrent(Previous_); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    std::filesystem::path Root() const { return Root_.path().toStdString(); }
    std::filesystem::path Work;

  private:
    QTemporaryDir Root_;
    QString Previous_;
};

// The messages the event log has received since it was made.
class LogWatch {
  public:
    LogWatch() : Start_(AppEventLog().Records().size()) {}
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const auto &records = AppEventLog().Records();
        for (std::size_t i = Start_; i < records.size(); ++i) lines.push_back(records[i].Msg);
        return lines;
    }

  private:
    std::size_t Start_;
};

} // namespace lumeris::test
