// Opens saved spectrum data files, each in a viewer window of its own:
// from the load command's dialog, from files dropped on a window, and from
// the viewer program's command line. A file that cannot be read opens
// nothing; the user is told why, with the file and line at fault.
#pragma once

#include "viewer_context.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QMimeData;
class QWidget;

namespace lumeris {

class TFrmViewData;

class TDataViewers final : public QObject {
    Q_OBJECT

  public:
    // Owner, when given, owns the windows (the main window); otherwise each
    // window stands alone and frees itself when closed.
    explicit TDataViewers(ViewerContext Ctx, QWidget *Owner = nullptr);
    ~TDataViewers() override;

    const ViewerContext &Context() const { return Ctx_; }
    // The folders the last report and the last spectrum export of any viewer
    // went to, where the next save dialog of the same kind starts.
    QString &PdfFolder() { return PdfFolder_; }
    QString &CsvFolder() { return CsvFolder_; }

    // A new viewer of the file, shown; null when the file is refused.
    TFrmViewData *OpenDataFile(const QString &FileName);
    // The open dialog for spectrum data files; the chosen file opens.
    void ChooseAndOpen();

    // The spectrum data files among dropped things, in the order dropped:
    // local files (not folders) with the data files' extension in any letter
    // case. Anything else is ignored without a word.
    static QStringList DroppedDataFiles(const QMimeData &Data);
    // Opens each of them.
    void OpenDropped(const QMimeData &Data);

    // The windows open now.
    QList<TFrmViewData *> Windows() const;

  signals:
    void viewerOpened(TFrmViewData *Viewer);

  private:
    ViewerContext Ctx_;
    QString PdfFolder_, CsvFolder_;
    QPointer<QWidget> Owner_;
    QList<QPointer<TFrmViewData>> Windows_;
};

} // namespace lumeris
