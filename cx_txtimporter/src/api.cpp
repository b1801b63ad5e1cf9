// CX_OpenTxtFile: choose the file (dialog or installed chooser), read it with
// its size checked, parse, and copy a valid table into the caller's buffers.
#include "cx_txtimporter.h"

#include "kv_regular_file.h"
#include "table_parser.h"

#include <QApplication>
#include <QFileDialog>
#include <QString>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// Lamp tables are a few thousand lines; anything this large is not one.
constexpr std::uintmax_t MaxFileBytes = 16u << 20;

// One instance serves the whole process, so the last error is shared by all threads rather than
// kept per thread. Lock guards the other three fields; Chooser and Context form a pair and have to
// be read and replaced together under it.
struct ImporterState {
    std::mutex Lock;
    CX_TxtFileChooser Chooser = nullptr;
    void *Context = nullptr;
    std::string LastError;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
ImporterState &State() {
    static ImporterState s;
    return s;
}

// Takes the lock itself, and std::mutex is not recursive, so calling this while holding
// State().Lock would deadlock. An empty Text clears the error.
void SetError(std::string Text) {
    std::lock_guard lock(State().Lock);
    State().LastError = std::move(Text);
}

// NULL and "" both select Default; the bytes are read as UTF-8.
QString Or(const char *Text, const char *Default) {
    return QString::fromUtf8(Text && *Text ? Text : Default);
}

// The file the user (or the installed chooser) picks; empty for none.
std::string ChooseFile(const char *Title, const char *Filter, const char *Folder) {
    CX_TxtFileChooser chooser;
    void *context;
    {
        // The pair is copied under the lock and the lock released before the chooser runs. A
        // chooser may then call CX_SetTxtFileChooser or CX_GetTxtImportError without deadlocking.
        std::lock_guard lock(State().Lock);
        chooser = State().Chooser;
        context = State().Context;
    }
    if (chooser) {
        // The buffer starts as zeros, and strnlen stops at its size, so a path without a
        // terminator gives 4096 bytes instead of a read past the end. A result other than 1 counts
        // as no file.
        std::string path(4096, '\0');
        if (chooser(path.data(), static_cast<int32_t>(path.size()), context) != 1) return {};
        path.resize(strnlen(path.data(), path.size()));
        return path;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The error must be set before the empty path is returned: that is how CX_OpenTxtFile
        // tells this failure (-1) from a cancelled dialog (0).
        SetError("no file chooser: the host is not a Qt Widgets application");
        return {};
    }
    // Over the window that calls: a modal one (a wizard), else the active one.
    QWidget *caller = QApplication::activeModalWidget();
    if (!caller) caller = QApplication::activeWindow();
    return QFileDialog::getOpenFileName(caller, Or(Title, "Load Standard Lamp"), Or(Folder, ""),
                                        Or(Filter, "Text files (*.txt *.csv *.dat);;All files (*)"))
        .toStdString();
}

// On false the error is already set and names the path. Exceptions of other types pass through to
// the handlers in CX_OpenTxtFile.
bool ReadWhole(const std::string &Path, std::string &Text) {
    try {
        Text = kv::ReadFileBytes(Path, MaxFileBytes);
        return true;
    } catch (const kv::NotRegularFileError &) {
        SetError(Path + ": not a regular file");
    } catch (const kv::FileTooLargeError &) {
        SetError(Path + ": too large for a lamp table");
    } catch (const kv::IoError &e) {
        // The reader's message starts with the step that failed.
        const bool opened = !std::string_view(e.what()).starts_with("Cannot open");
        SetError(Path + (opened ? ": cannot be read" : ": cannot be opened"));
    }
    return false;
}

} // namespace

extern "C" CX_TXT_API int32_t CX_OpenTxtFile(double *FirstColumn, int32_t FirstCapacity,
                                             double *SecondColumn, int32_t SecondCapacity,
                                             int32_t *RowCount, const char *Title,
                                             const char *Filter, const char *Folder) {
    try {
        // Clearing comes first because an empty path is judged by LastError below; a message left
        // from an earlier call would turn a cancelled choice into -1.
        SetError({});
        if (!FirstColumn || !SecondColumn || !RowCount || FirstCapacity < 1 || SecondCapacity < 1) {
            SetError("no room for a table");
            return -1;
        }
        const std::string path = ChooseFile(Title, Filter, Folder);
        if (path.empty()) {
            std::lock_guard lock(State().Lock);
            return State().LastError.empty() ? 0 : -1;
        }
        std::string text;
        if (!ReadWhole(path, text)) return -1;
        // Both capacities are at least 1 here, so the cast cannot wrap. Capacities of 4000 and 10
        // allow 10 rows.
        const auto capacity = static_cast<std::size_t>(std::min(FirstCapacity, SecondCapacity));
        const cx::TwoColumnTable table = cx::ParseTwoColumnTable(text, capacity);
        // The parser can return an error together with the rows it had read so far, so Error has
        // to be checked before anything is copied.
        if (!table.Error.empty()) {
            SetError(path + ": " + table.Error);
            return -1;
        }
        std::copy(table.First.begin(), table.First.end(), FirstColumn);
        std::copy(table.Second.begin(), table.Second.end(), SecondColumn);
        *RowCount = static_cast<int32_t>(table.First.size());
        return 1;
    } catch (const std::exception &e) {
        // The handlers turn exceptions into -1 so that they do not leave through the C interface.
        SetError(e.what());
        return -1;
    } catch (...) {
        SetError("unexpected failure");
        return -1;
    }
}

// Context is stored as a bare pointer, so what it points to must outlive the installation.
extern "C" CX_TXT_API void CX_SetTxtFileChooser(CX_TxtFileChooser Chooser, void *Context) {
    std::lock_guard lock(State().Lock);
    State().Chooser = Chooser;
    State().Context = Context;
}

// With a NULL Text or a Capacity below 1 nothing is written, but the length is still returned. It
// leaves out the terminator, so a buffer for the full text needs one byte more.
extern "C" CX_TXT_API int32_t CX_GetTxtImportError(char *Text, int32_t Capacity) {
    std::lock_guard lock(State().Lock);
    const std::string &e = State().LastError;
    if (Text && Capacity > 0) {
        // One byte is kept for the terminator: 10 bytes of text and a Capacity of 5 give n = 4,
        // and e[4] is the first byte dropped. If that is a continuation byte, the cut fell inside
        // a character.
        auto n = std::min(e.size(), static_cast<std::size_t>(Capacity - 1));
        // A cut never splits a UTF-8 character: back to the start of the one cut.
        while (n > 0 && n < e.size() && (static_cast<unsigned char>(e[n]) & 0xC0) == 0x80) --n;
        std::memcpy(Text, e.data(), n);
        Text[n] = '\0';
    }
    return static_cast<int32_t>(e.size());
}
