#include "tool_forms.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QTableWidget>

namespace lumeris {

std::optional<std::filesystem::path> AskFileName(QWidget *Parent, IDialogRunner &Dialogs,
                                                 const ToolFileDialog &Dialog, QString &Folder,
                                                 const std::filesystem::path &DefaultFolder) {
    QFileDialog dialog(Parent);
    dialog.setObjectName(QLatin1String(Dialog.ObjectName));
    dialog.setAcceptMode(Dialog.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Dialog.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(Dialog.Filters);
    if (Dialog.FilterIndex >= 0 && Dialog.FilterIndex < Dialog.Filters.size())
        dialog.selectNameFilter(Dialog.Filters[Dialog.FilterIndex]);
    dialog.setDefaultSuffix(Dialog.DefaultSuffix);
    if (Folder.isEmpty() || !QDir(Folder).exists()) Folder = QString::fromStdString(DefaultFolder.string());
    dialog.setDirectory(Folder);
    if (Dialogs.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const std::filesystem::path file = dialog.selectedFiles().front().toStdString();
    Folder = QString::fromStdString(file.parent_path().string());
    return file;
}

void NameTableCorners(QWidget &Form) {
    for (QTableWidget *table : Form.findChildren<QTableWidget *>())
        for (QAbstractButton *corner : table->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            if (corner->accessibleName().isEmpty()) {
                corner->setAccessibleName(QStringLiteral("Select all"));
                corner->setToolTip(corner->accessibleName());
            }
}

void SetCellText(QTableWidget &Grid, int Row, int Column, const QString &Text, bool Editable) {
    QTableWidgetItem *item = Grid.item(Row, Column);
    if (!item) {
        item = new QTableWidgetItem;
        Grid.setItem(Row, Column, item);
    }
    if (item->text() != Text) item->setText(Text);
    const Qt::ItemFlags flags = Editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable;
    if (item->flags() != flags) item->setFlags(flags);
}

} // namespace lumeris
