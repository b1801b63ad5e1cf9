/*
 * Creates viewer windows for spectrum files and keeps track of those still open. The load dialog
 * and dropped files both lead to OpenDataFile, which loads the file before showing the window and
 * reports a failure itself. The list holds guarded pointers, because the windows delete themselves
 * when closed.
 */
#include "data_viewers.h"

#include "event_log.h"
#include "frm_comment.h"
#include "frm_view_data.h"
#include "spectrum_file.h"

#include "kv_datatypes.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <exception>

namespace lumeris {

// A dialog of its own each time, over the viewer that asks.
CommentViewer FrmCommentViewer(IDialogRunner &Dialogs) {
    // The runner is captured by reference, so it must outlive the returned function. The dialog
    // lives on the stack and is gone once Exec returns.
    return [&Dialogs](QWidget *Parent, const QString &Caption, const std::vector<std::string> &Lines) {
        TFrmComment comments(Parent);
        comments.setWindowTitle(Caption);
        comments.ShowLines(Lines, false);
        Dialogs.Exec(comments);
    };
}

TDataViewers::TDataViewers(ViewerContext Ctx, QWidget *Owner) : Ctx_(std::move(Ctx)), Owner_(Owner) {}

TDataViewers::~TDataViewers() = default;

TFrmViewData *TDataViewers::OpenDataFile(const QString &FileName) {
    auto *viewer = new TFrmViewData(*this, Owner_);
    try {
        viewer->LoadSpectrumDataFile(FileName);
    } catch (const std::exception &e) {
        // Never shown, so no empty viewer flashes up.
        delete viewer;
        AddEvent(std::string("Viewer : ") + e.what());
        Ctx_.Messages.Error(e.what());
        return nullptr;
    }
    viewer->show();
    // Entries of windows closed since the last opening have become null and are removed here. The
    // new viewer is listed before the signal, so a receiver that calls Windows() finds it.
    Windows_.removeAll(nullptr);
    Windows_.append(viewer);
    emit viewerOpened(viewer);
    return viewer;
}

void TDataViewers::ChooseAndOpen() {
    FileDialogRequest request;
    request.Save = false;
    for (const std::string &filter : DialogFilters(kv::SpectrumDataFileDesc.Filter))
        request.Filters << QString::fromStdString(filter);
    request.DefaultSuffix = QString::fromLatin1(kv::SpectrumDataFileDesc.Ext.data(),
                                                static_cast<qsizetype>(kv::SpectrumDataFileDesc.Ext.size()));
    // A cancelled dialog opens nothing.
    if (const auto answer = Ctx_.Files.Run(request)) OpenDataFile(answer->FileName);
}

QStringList TDataViewers::DroppedDataFiles(const QMimeData &Data) {
    QStringList files;
    for (const QUrl &url : Data.urls()) {
        if (!url.isLocalFile()) continue;
        const QString name = url.toLocalFile();
        // A folder or a file gone since the drag began is no file to open.
        if (IsSpectrumDataFileName(name.toStdString()) && QFileInfo(name).isFile()) files << name;
    }
    return files;
}

void TDataViewers::OpenDropped(const QMimeData &Data) {
    // OpenDataFile catches read failures for each file, so a refused one does not keep the rest
    // from opening.
    for (const QString &name : DroppedDataFiles(Data)) OpenDataFile(name);
}

QList<TFrmViewData *> TDataViewers::Windows() const {
    QList<TFrmViewData *> open;
    // Windows closed since the last pruning are still in the list as null pointers and are
    // skipped.
    for (const QPointer<TFrmViewData> &w : Windows_)
        if (w) open << w.data();
    return open;
}

} // namespace lumeris
