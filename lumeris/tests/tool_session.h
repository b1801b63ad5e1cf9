// The surroundings of a calibration tool form in a Qt Test: a working
// folder, a spectrometer on the fake library whose frames come from a
// FrameSource, messages recorded, modal dialogs answered by a script.
#pragma once

#include "artefacts.h"
#include "gui_fakes.h"
#include "fake_quellan.h"
#include "tool_fakes.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDialog>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumeris::test {

// Answers every file dialog with Answer (cancelled when empty) and keeps
// what each was asked.
class FakeFileDialogs final : public IFileDialogs {
  public:
    std::optional<FileDialogAnswer> Run(const FileDialogRequest &Request) override {
        Requests.push_back(Request);
        if (Answer.empty()) return std::nullopt;
        return FileDialogAnswer{QString::fromStdString(Answer.string()), Request.FilterIndex};
    }
    std::filesystem::path Answer;
    std::vector<FileDialogRequest> Requests;
};

// A 100-pixel spectrometer with a 100 us minimum exposure in steps of 100 us.
struct ToolSession {
    explicit ToolSession(std::int32_t Pixels = 100) {
        G.SetPaths(Folder.Work);
        std::filesystem::create_directories(G.AppDataPath);
        std::filesystem::create_directories(G.DataPath);
        Quellan.Property.PixelCount = Pixels;
        Quellan.Property.MinExposureTime = 100;
        Quellan.Property.ExposureTimeStep = 100;
        Quellan.Property.MaxExposureTime = 10000000;
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, G.RefDrkFileCtrl, G.AppDataPath});
    }
    TSpectrometer &S() { return *G.Spectrometer; }

    WorkFolder Folder;
    FakeQuellan Quellan;
    AppGlobals G;
    FrameSource Source{G, Quellan};
    FakeUserMessages Messages;
    ScriptedDialogs Dialogs;
    FakeFileDialogs Files;
    FakeShell Shell;
    SystemClock Clock;
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
};

template <class W> W *Child(const QObject &Parent, const char *Name) {
    W *w = Parent.findChild<W *>(QLatin1String(Name));
    if (!w) qFatal("no child %s", Name);
    return w;
}

// The controls of Form that have no accessible name (nor a text that
// gives them one).
inline QStringList UnnamedControls(const QWidget &Form) {
    QStringList unnamed;
    for (const QWidget *w : Form.findChildren<QWidget *>()) {
        const bool control = qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
                             qobject_cast<const QTableWidget *>(w) || w->inherits("lumeris::Chart");
        // Parts of Qt's own widgets (a table's corner button) have no name.
        if (!control || w->objectName().isEmpty()) continue;
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        if (w->accessibleName().isEmpty() && !(button && !button->text().isEmpty())) unnamed << w->objectName();
    }
    return unnamed;
}

} // namespace lumeris::test
