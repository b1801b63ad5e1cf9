/*
 * Reads a lamp table through the text-table library, with the application's open dialog as the
 * library's file chooser. Open installs the chooser around a single CX_OpenTxtFile call. The
 * library calls back into AskForTable, which reaches the dialogs and the parent window through the
 * Asker handed over as its context.
 */
#include "cx_lamp_tables.h"

#include "cx_txtimporter.h"

#include <QFile>

#include <array>
#include <cstring>

namespace lumeris {

namespace {

struct Asker {
    IFileDialogs &Files;
    QWidget &Caller;
};

// The library's file chooser: the application's open dialog.
std::int32_t AskForTable(char *Path, std::int32_t Capacity, void *Context) {
    const auto &asker = *static_cast<const Asker *>(Context);
    FileDialogRequest request;
    request.Save = false;
    request.Filters = {QStringLiteral("Text files (*.txt *.csv *.dat)"), QStringLiteral("All files (*)")};
    request.Parent = &asker.Caller;
    const auto answer = asker.Files.Run(request);
    if (!answer || answer->FileName.isEmpty()) return 0;
    const QByteArray path = QFile::encodeName(answer->FileName);
    // A path cut short would name another file.
    if (path.size() >= Capacity) return 0;
    // The byte added is the closing zero, which the check above leaves room for: with a Capacity
    // of 260, a path of 259 bytes is copied as 260 and one of 260 is refused.
    std::memcpy(Path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
    return 1;
}

// The chooser for one call; the library's own dialog again afterwards.
class ChooserInstalled {
  public:
    explicit ChooserInstalled(Asker &A) { CX_SetTxtFileChooser(AskForTable, &A); }
    ~ChooserInstalled() { CX_SetTxtFileChooser(nullptr, nullptr); }
    // A copy's destructor would take the chooser away while the first object still needs it.
    ChooserInstalled(const ChooserInstalled &) = delete;
    ChooserInstalled &operator=(const ChooserInstalled &) = delete;
};

} // namespace

TLampTableRead CxLampTableSource::Open() {
    TLampTableRead read;
    read.Wavelengths.assign(LampTableBufferSize, 0.0);
    read.Values.assign(LampTableBufferSize, 0.0);
    Asker asker{Files_, Caller_};
    {
        // The inner block removes the chooser as soon as the call returns, so the library keeps no
        // pointer to asker, a local of this function.
        const ChooserInstalled chooser(asker);
        read.Result = CX_OpenTxtFile(read.Wavelengths.data(), LampTableCapacity, read.Values.data(), LampTableCapacity,
                                     &read.RowCount, nullptr, nullptr, nullptr);
    }
    if (read.Result == -1) {
        std::array<char, 1024> reason{};
        CX_GetTxtImportError(reason.data(), static_cast<std::int32_t>(reason.size()));
        read.Error = reason.data();
    }
    return read;
}

} // namespace lumeris
