// The viewer program: each spectrum data file named on the command line
// opens in a viewer window of its own; without names, the load dialog asks
// for them. Files dropped on a window open too. It ends when its last
// window closes.
#include "data_viewers.h"
#include "event_log.h"
#include "qt_seams.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane Spectrometer Data Viewer"));
    lumeris::AddEvent("Sys : Data viewer running.");
    lumeris::QtUserMessages messages;
    lumeris::QtDialogRunner dialogs;
    lumeris::QtFileDialogs files(nullptr, dialogs);
    lumeris::TDataViewers viewers({messages, dialogs, files, lumeris::FrmCommentViewer(dialogs)});

    QStringList names = QApplication::arguments().mid(1);
    if (names.isEmpty()) {
        viewers.ChooseAndOpen();
    } else {
        for (const QString &name : names) viewers.OpenDataFile(name);
    }
    if (viewers.Windows().isEmpty()) return 1;
    return QApplication::exec();
}
