#include "frm_wav_cal_viewer.h"

#include "accessible_widgets.h"
#include "coefficient_views.h"
#include "event_log.h"
#include "frame_editable.h"
#include "spectrometer.h"
#include "tool_forms.h"
#include "wav_calib_session.h"
#include "ui_FrmWavCalViewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QShowEvent>

namespace lumeris {

namespace {

constexpr const char *SaveQuestion = "Made Changes to these coefficiencies?";

QString CoefficientName(std::size_t Index) {
    const std::string_view name = WavCoefficientNames[Index];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

TFrmWavCalViewer::TFrmWavCalViewer(const AppContext &Ctx, TSpectrometer *Spectrometer, QWidget *Parent)
    : QDialog(Parent), Ctx_(Ctx), S_(Spectrometer), Ui_(std::make_unique<Ui::TFrmWavCalViewer>()) {
    Ui_->setupUi(this);
    Panels_ = {Ui_->PanelA0, Ui_->PanelA1, Ui_->PanelA2, Ui_->PanelA3,
               Ui_->PanelB0, Ui_->PanelB1, Ui_->PanelB2, Ui_->PanelB3};
    Labels_ = {Ui_->LabelA0, Ui_->LabelA1, Ui_->LabelA2, Ui_->LabelA3,
               Ui_->LabelB0, Ui_->LabelB1, Ui_->LabelB2, Ui_->LabelB3};
    for (std::size_t i = 0; i < Panels_.size(); ++i) {
        Panels_[i]->installEventFilter(this);
        Labels_[i]->installEventFilter(this);
        Labels_[i]->setTextInteractionFlags(Qt::NoTextInteraction);
        // A value that a press edits, as a click does.
        SetAccessibleRole(*Panels_[i], QAccessible::Button, [this, i] { EditCoefficient(static_cast<int>(i)); });
    }
    setFixedSize(size());

    FrameEditable = new TFrameEditable(this);
    FrameEditable->setObjectName(QStringLiteral("FrameEditable"));
    FrameEditable->hide();
    FrameEditable->Accepts = [this](const QString &Text) { return AcceptsText(Text); };
    connect(FrameEditable, &TFrameEditable::posted, this, &TFrmWavCalViewer::Posted);
    connect(FrameEditable, &TFrameEditable::cancelled, this, &TFrmWavCalViewer::Cancelled);

    connect(Ui_->BitBtnOK, &QPushButton::clicked, this,
            [this] { RunGuarded(Ctx_.Messages, [&] { BitBtnOKClick(); }); });
    connect(Ui_->BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    AddEvent("Create TFrmWavCalViewr");
}

TFrmWavCalViewer::~TFrmWavCalViewer() { AddEvent("Destroy TFrmWavCalViewr"); }

void TFrmWavCalViewer::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    if (Event->spontaneous()) return; // back from the task bar: nothing to reload
    Changed_ = false;
    Editing_ = -1;
    FrameEditable->hide();
    const auto texts = WavCoefficientTexts(S_);
    for (std::size_t i = 0; i < Labels_.size(); ++i) {
        ShowCoefficient(i, QString::fromStdString(texts[i]));
        Labels_[i]->show();
    }
}

// The value in its label, and in the name of its panel, which takes the
// focus: assistive tools read "A0: 1.5" there.
void TFrmWavCalViewer::ShowCoefficient(std::size_t Index, const QString &Text) {
    Labels_[Index]->setText(Text);
    Panels_[Index]->setAccessibleName(CoefficientName(Index) + QStringLiteral(": ") + Text);
}

// A click on a value (its panel or its label), or Enter, Space or F2 on a
// value that has the focus, edits it.
bool TFrmWavCalViewer::eventFilter(QObject *Watched, QEvent *Event) {
    for (std::size_t i = 0; i < Panels_.size(); ++i) {
        if (Watched != Panels_[i] && Watched != Labels_[i]) continue;
        if (Event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
            EditCoefficient(static_cast<int>(i));
            return true;
        }
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_F2) {
                EditCoefficient(static_cast<int>(i));
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFrmWavCalViewer::EditCoefficient(int Index) {
    QFrame *panel = Panels_.at(static_cast<std::size_t>(Index));
    Editing_ = Index;
    FrameEditable->setParent(panel);
    FrameEditable->move(0, 0);
    FrameEditable->resize(panel->size());
    FrameEditable->Edit().setText(Labels_[static_cast<std::size_t>(Index)]->text());
    // Named by the coefficient it edits, as its panel is.
    FrameEditable->Edit().setAccessibleName(CoefficientName(static_cast<std::size_t>(Index)));
    FrameEditable->show();
    FrameEditable->raise();
    FrameEditable->Edit().setFocus();
    FrameEditable->Edit().selectAll();
}

// A coefficient must be a finite number: the device keeps it as a decimal
// number, and every wavelength of the application comes from it.
bool TFrmWavCalViewer::AcceptsText(const QString &Text) {
    if (WavCoefficientValue(Text.toStdString())) return true;
    const auto name = Editing_ >= 0 ? WavCoefficientNames[static_cast<std::size_t>(Editing_)] : std::string_view();
    Ctx_.Messages.Error(InvalidWavCoefficient(name, Text.toStdString()));
    FrameEditable->Edit().setFocus();
    return false;
}

void TFrmWavCalViewer::Posted() {
    if (Editing_ < 0) return;
    const auto at = static_cast<std::size_t>(Editing_);
    if (FrameEditable->PostedText != Labels_[at]->text()) {
        ShowCoefficient(at, FrameEditable->PostedText);
        Changed_ = true;
    }
    Panels_[static_cast<std::size_t>(Editing_)]->setFocus();
    Editing_ = -1;
}

void TFrmWavCalViewer::Cancelled() {
    FrameEditable->Edit().clear();
    if (Editing_ >= 0) Panels_[static_cast<std::size_t>(Editing_)]->setFocus();
    Editing_ = -1;
}

void TFrmWavCalViewer::BitBtnOKClick() {
    if (!Changed_ || !S_) {
        reject();
        return;
    }
    QMessageBox question(QMessageBox::Warning, QApplication::applicationName(), QString::fromLatin1(SaveQuestion),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setObjectName(QStringLiteral("SaveQuestion"));
    if (Ctx_.Dialogs.Exec(question) != QMessageBox::Ok) {
        reject();
        return;
    }
    std::array<std::string, 8> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = Labels_[i]->text().toStdString();
    const auto para = WavCalibFromTexts(texts);
    // Every posted text was checked; a failed save leaves the dialog open
    // so that the user can try again or cancel.
    if (!para || S_->SaveWavCalPara(*para) != 1) {
        Ctx_.Messages.Error(SaveWavCalErrorText);
        return;
    }
    accept();
}

} // namespace lumeris
