// What the data viewers ask of their surroundings: message boxes, modal
// dialogs, file dialogs, and the comment dialog that shows a file's comments.
#pragma once

#include "seams.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace lumeris {

// Shows comment lines read-only in a modal dialog captioned Caption.
using CommentViewer =
    std::function<void(QWidget *Parent, const QString &Caption, const std::vector<std::string> &Lines)>;

struct ViewerContext {
    IUserMessages &Messages;
    IDialogRunner &Dialogs;
    IFileDialogs &Files;
    CommentViewer ShowComments;
    // Where the save dialogs start before anything was saved.
    std::filesystem::path DataPath;
};

// The application's comment dialog, read-only, run through Dialogs.
CommentViewer FrmCommentViewer(IDialogRunner &Dialogs);

} // namespace lumeris
