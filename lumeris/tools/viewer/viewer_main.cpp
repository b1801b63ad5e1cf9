// The viewer program: each spectrum data file named on the command line
// opens in a viewer window of its own; without names, the load dialog asks
// for them. Files dropped on a window open too. It ends when its last
// window closes.
#include "data_viewers.h"
#include "event_log.h"
#include "qt_seams.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane Spectrometer Data Viewer"));
    lumeris::AddEvent("Sys : Data viewer running.");
    lumeris::QtUserMessages messages;
    lumeris::QtDialogRunner dialogs;
    lumeris::QtFileDialogs files(nullptr, dialogs);
    // Saves start in the working folder's Data/ as the application's do.
    std::error_code ec;
    std::filesystem::path data = std::filesystem::current_path(ec) / "Data";
    if (!std::filesystem::is_directory(data, ec)) data = data.parent_path();
    lumeris::TDataViewers viewers({messages, dialogs, files, lumeris::FrmCommentViewer(dialogs), data});

    QStringList names = QApplication::arguments().mid(1);
    if (names.isEmpty()) {
        viewers.ChooseAndOpen();
    } else {
        for (const QString &name : names) viewers.OpenDataFile(name);
    }
    if (viewers.Windows().isEmpty()) return 1;
    return QApplication::exec();
}
