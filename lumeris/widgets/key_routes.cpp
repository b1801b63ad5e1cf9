#include "key_routes.h"

#include <QAction>
#include <QWidget>

namespace lumeris {

void SetShortcut(QAction &Item, const QKeySequence &Keys) {
    Item.setShortcut(Keys);
    ShowShortcutInToolTip(Item);
}

QString WithoutMnemonic(const QString &Text) {
    QString caption;
    caption.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'&' && i + 1 < Text.size() && Text[i + 1] == u'&') {
            caption += QStringLiteral("&&");
            ++i;
        } else if (Text[i] != u'&') {
            caption += Text[i];
        }
    }
    return caption;
}

void ShowShortcutInToolTip(QAction &Item) {
    const QString text = WithoutMnemonic(Item.text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    const QKeySequence keys = Item.shortcut();
    Item.setToolTip(keys.isEmpty() ? text
                                   : QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
}

void CloseByKeyboard(QWidget &Window) {
    auto *close = new QAction(&Window);
    close->setObjectName(QStringLiteral("CloseWindow"));
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &Window, &QWidget::close);
    Window.addAction(close);
}

} // namespace lumeris
