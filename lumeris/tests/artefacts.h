// Pictures and files that tests keep for people to look at, in the folder
// the build names in KV_ARTEFACTS_DIR; without one nothing is kept.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>

namespace lumeris::test {

// Where Name goes in the artefacts folder; empty without one.
inline QString ArtefactPath(const QString &Name) {
    const QString folder = qEnvironmentVariable("KV_ARTEFACTS_DIR");
    return folder.isEmpty() ? QString() : folder + u'/' + Name;
}

// Keeps a picture of W once the event loop has let its charts and layouts
// redraw; false only when the picture could not be written.
inline bool KeepPicture(QWidget &W, const QString &Name) {
    const QString path = ArtefactPath(Name);
    if (path.isEmpty()) return true;
    QCoreApplication::processEvents();
    return W.grab().save(path);
}

} // namespace lumeris::test
