/*
 * Filters the URLs of a drop down to the spectrum data files and returns their paths, or an empty
 * vector when none qualifies.
 */
#include "data_file_drop.h"

#include "kv_datatypes.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace lumeris {

std::vector<std::filesystem::path> DroppedDataFiles(const QMimeData &Data) {
    const auto ext = kv::SpectrumDataFileDesc.Ext;
    const QString dataExt = QString::fromLatin1(ext.data(), static_cast<qsizetype>(ext.size()));
    std::vector<std::filesystem::path> files;
    for (const QUrl &url : Data.urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo file(url.toLocalFile());
        // isFile() turns away a folder named like a data file; suffix() starts after the last dot,
        // so "a.b.KVD" passes.
        if (file.isFile() && file.suffix().compare(dataExt, Qt::CaseInsensitive) == 0)
            files.emplace_back(file.filePath().toStdString());
    }
    return files;
}

} // namespace lumeris
