// What the AIC and ETC coefficient viewers share: the spectrometer they
// show (null without a device) and the save of their text into a file the
// user names.
#pragma once

#include "app_context.h"
#include "kv_text_files.h"
#include "tool_forms.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <utility>

namespace lumeris {

class TSpectrometer;

class TCoefficientViewer : public QDialog {
  protected:
    TCoefficientViewer(const AppContext &Ctx, TSpectrometer *Spectrometer, IFileDialogs &Files,
                       std::filesystem::path DataPath, QWidget *Parent)
        : QDialog(Parent), Ctx_(Ctx), S_(Spectrometer), Files_(Files), DataPath_(std::move(DataPath)) {}

    // Asks for a text file and writes Text() into it; nothing when cancelled.
    template <class MakeText> void SaveText(MakeText Text) {
        const FileDialogRequest request{
            true, {QStringLiteral("Text files (*.txt *.TXT)")}, 1, QStringLiteral("txt"), {}, {}};
        if (const auto file = AskFileName(Files_, *this, request, SaveFolder_, DataPath_))
            kv::WriteFileAtomically(*file, Text());
    }

    AppContext Ctx_;
    TSpectrometer *S_;

  private:
    IFileDialogs &Files_;
    std::filesystem::path DataPath_;
    QString SaveFolder_;
};

} // namespace lumeris
