// What the application asks of its surroundings, injected once at start so
// that core and forms run in tests without blocking dialogs or a desktop.
#pragma once

#include "kv_ole_date.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QWidget;

namespace lumeris {

// Message boxes. Never called from inside a frame callback: reports made
// there are queued and shown after it returns.
class IUserMessages {
  public:
    virtual ~IUserMessages() = default;
    virtual void Error(std::string_view Text) = 0;
    virtual void Information(std::string_view Text) = 0;
};

// Shows a form modally and returns its result: 1 OK, 6 the pixel-mode
// dialog's P7 answer, anything else cancelled.
class IDialogRunner {
  public:
    virtual ~IDialogRunner() = default;
    virtual int Exec(QDialog &Dialog) = 0;
};

// What a file dialog is asked: the filter lines ("Text (*.txt *.TXT)"),
// the 1-based filter shown first, the suffix a typed name without one gets,
// the folder and the name it opens with.
struct FileDialogRequest {
    bool Save = true;
    QStringList Filters;
    int FilterIndex = 1;
    QString DefaultSuffix;
    QString Folder;
    QString FileName;
    // Off where the caller may write another name than the one chosen (its
    // own extension); the caller then asks about the file it writes.
    bool ConfirmOverwrite = true;
    // The window that asks: the dialog's parent, which has the keyboard back
    // when the dialog closes. None: the application's main window.
    QWidget *Parent = nullptr;
};

// The question asked before a save replaces File: it names the file written.
inline std::string ReplaceQuestion(const std::filesystem::path &File) {
    return File.filename().string() + " already exists.\rDo you want to replace it?";
}

struct FileDialogAnswer {
    QString FileName;
    int FilterIndex = 1; // the filter the user ended on
};

class IFileDialogs {
  public:
    virtual ~IFileDialogs() = default;
    // Nothing when the user cancels.
    virtual std::optional<FileDialogAnswer> Run(const FileDialogRequest &Request) = 0;
};

// The desktop: documents and web pages opened with the user's programs.
class IShell {
  public:
    virtual ~IShell() = default;
    virtual bool OpenDocument(const std::string &FileName) = 0;
    virtual bool OpenUrl(const std::string &Url) = 0;
};

// Time for frame rates (monotonic).
class IClock {
  public:
    virtual ~IClock() = default;
    virtual std::chrono::steady_clock::time_point Now() const = 0;
};

class SystemClock final : public IClock {
  public:
    std::chrono::steady_clock::time_point Now() const override { return std::chrono::steady_clock::now(); }
};

// The local date and time, for schedules by the clock on the wall.
class IWallClock {
  public:
    virtual ~IWallClock() = default;
    virtual kv::CivilDateTime LocalNow() const = 0;
};

class SystemWallClock final : public IWallClock {
  public:
    kv::CivilDateTime LocalNow() const override { return kv::LocalNow(); }
};

// A repeating timer of the GUI thread: Handler runs every IntervalMs until
// Stop. Starting a running timer restarts it with the new interval and
// handler.
class ITimer {
  public:
    virtual ~ITimer() = default;
    virtual void Start(int IntervalMs, std::function<void()> Handler) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

} // namespace lumeris
