#include "frm_comment.h"

#include "event_log.h"
#include "key_routes.h"
#include "ui_FrmComment.h"

#include <QToolBar>

namespace lumeris {

TFrmComment::TFrmComment(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Ui_(std::make_unique<Ui::TFrmComment>()) {
    Ui_->setupUi(this);
    AddEvent("Create TFrmComment");
    // The form's results: 1 OK, 2 Cancel.
    connect(Ui_->TBtnOK, &QAction::triggered, this, [this] { done(1); });
    connect(Ui_->TBtnCancel, &QAction::triggered, this, [this] { done(2); });
    // Kept from the keyboard: Tab leaves the memo for OK and Cancel, and
    // Ctrl+Enter keeps the comments from within the memo.
    Ui_->MemoComment->setTabChangesFocus(true);
    SetShortcut(*Ui_->TBtnOK, QKeySequence(Qt::CTRL | Qt::Key_Return));
    Ui_->TBtnOK->setShortcuts({Ui_->TBtnOK->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // The memo first, where the typing goes; then OK and Cancel.
    QWidget *ok = Ui_->ToolBarComment->widgetForAction(Ui_->TBtnOK);
    QWidget *cancel = Ui_->ToolBarComment->widgetForAction(Ui_->TBtnCancel);
    ok->setFocusPolicy(Qt::TabFocus);
    cancel->setFocusPolicy(Qt::TabFocus);
    setTabOrder(Ui_->MemoComment, ok);
    setTabOrder(ok, cancel);
}

TFrmComment::~TFrmComment() { AddEvent("Destroy TFrmComment"); }

void TFrmComment::ShowLines(const std::vector<std::string> &Lines, bool Editable) {
    Ui_->MemoComment->clear();
    Ui_->MemoComment->setReadOnly(!Editable);
    QStringList text;
    for (const std::string &line : Lines) text << QString::fromStdString(line);
    Ui_->MemoComment->setPlainText(text.join(u'\n'));
}

std::vector<std::string> TFrmComment::Lines() const {
    QString text = Ui_->MemoComment->toPlainText();
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    // A final line break ends the last line; it does not start another one.
    if (text.endsWith(u'\n')) text.chop(1);
    for (const QString &line : text.split(u'\n')) lines.push_back(line.toStdString());
    return lines;
}

} // namespace lumeris
