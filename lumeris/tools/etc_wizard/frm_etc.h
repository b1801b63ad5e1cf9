// The ETC calibration wizard's window ("KV_ETLinearCalib"): shows the
// wizard (etc_wizard.h) and forwards the user's actions to it. Made once by
// the main window and shown modally; its measurement request is the one the
// frame dispatch fills for the ETC wizard.
#pragma once

#include "app_context.h"
#include "etc_wizard.h"
#include "qt_timer.h"

#include <QDialog>

#include <filesystem>
#include <memory>

class QMenu;

namespace Ui {
class TFrmETC;
}

namespace lumeris {

class TSpectrometer;

class TFrmETC final : public QDialog, private IEtcWizardView {
    Q_OBJECT

  public:
    // Spectrometer may be null (the window then closes itself when shown);
    // Ctx, Grab and Files must outlive the window. DataPath is where the
    // list export starts.
    TFrmETC(const AppContext &Ctx, TSpectrometer *Spectrometer, IMeasureGrab &Grab, IFileDialogs &Files,
            std::filesystem::path DataPath, QWidget *Parent = nullptr);
    ~TFrmETC() override;

    // The request that the frame dispatch fills (TMeasureRequesters::ETC).
    TMeasureRequest &Request() { return Wizard_.Request; }
    TEtcWizard &Wizard() { return Wizard_; }
    const TEtcWizard &Wizard() const { return Wizard_; }

    // Commands.
    void BtnStartETCClick();
    void btnFrmETCSaveClick();
    void SetETMinMaxClick();
    void SetETMaxClick();
    void ExportDataClick();
    void ImportDataClick();

    // Ends the dialog; the wizard gives the acquisition settings back.
    void done(int Result) override;

  protected:
    void showEvent(QShowEvent *Event) override;

  private:
    // IEtcWizardView
    void WizardChanged() override;
    void ShowDataPage() override;
    void SelectRow(int Row) override;

    void SetupCharts();
    void SetupGrids();
    void ShowList();
    void ShowFit();
    void ShowSeries();
    void RadioGroupSetETClick();
    void GridETCChanged(int Row, int Column);
    template <class F> void Guarded(F &&Command);

    AppContext Ctx_;
    IFileDialogs &Files_;
    std::filesystem::path DataPath_;
    std::unique_ptr<Ui::TFrmETC> Ui_;
    QtTimer TimerFrmETC; // the step timer
    TEtcWizard Wizard_;
    QMenu *PopMenuGridETC;
    QAction *ImportData;
    bool Filling_ = false; // the grid is being written, not edited
    QString SaveFolder_;
    QString OpenFolder_;
    int SeriesData_ = 0, SeriesLine_ = 0, SeriesFitted_ = 0;
};

} // namespace lumeris
