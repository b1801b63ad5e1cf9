/*
 * Shows up to ten lines of text in labels that SetLines finds by name, and ends with result 1 when
 * its button is clicked. Creating and destroying the box each add a line to the event log.
 */
#include "frm_msg_box.h"

#include "event_log.h"
#include "ui_FrmMsgBox.h"

#include <QLabel>
#include <QPushButton>

namespace lumeris {

TFrmMsgBox::TFrmMsgBox(QWidget *Parent) : QDialog(Parent), Ui_(std::make_unique<Ui::TFrmMsgBox>()) {
    Ui_->setupUi(this);
    QPushButton *close = Ui_->ButtonBar->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    // "Close" ends the box with modal result 1.
    connect(close, &QPushButton::clicked, this, [this] { done(1); });
    AddEvent("Create TFrmMsgBox");
}

TFrmMsgBox::~TFrmMsgBox() { AddEvent("Destroy TFrmMsgBox"); }

void TFrmMsgBox::SetLines(std::span<const QString> Lines) {
    for (int i = 0; i < LineCount; ++i) {
        // Label names count from 1, so i = 9 fills RzLabel10.
        auto *label = findChild<QLabel *>(QStringLiteral("RzLabel%1").arg(i + 1));
        label->setText(static_cast<std::size_t>(i) < Lines.size() ? Lines[static_cast<std::size_t>(i)] : QString());
    }
}

} // namespace lumeris
