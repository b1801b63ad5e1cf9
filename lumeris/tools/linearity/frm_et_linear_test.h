// The exposure-time linearity test's window ("Korvane ET linear Test Tool"):
// shows the test (linearity_test.h) and forwards the user's actions to it.
// Made once by the main window and shown without waiting; the frame
// dispatch fills its request and calls ProcessMeasurement.
#pragma once

#include "app_context.h"
#include "linearity_test.h"
#include "qt_timer.h"

#include <QWidget>

#include <filesystem>
#include <memory>

class QMenu;

namespace Ui {
class TFrmETLinearTest;
}

namespace lumeris {

class TSpectrometer;

class TFrmETLinearTest final : public QWidget, private ILinearityTestView {
    Q_OBJECT

  public:
    // Spectrometer may be null; Ctx, Grab and Files must outlive the
    // window. DataPath is where the save dialog starts.
    TFrmETLinearTest(const AppContext &Ctx, TSpectrometer *Spectrometer, IMeasureGrab &Grab, IFileDialogs &Files,
                     std::filesystem::path DataPath, QWidget *Parent = nullptr);
    ~TFrmETLinearTest() override;

    // The request that the frame dispatch fills (TMeasureRequesters::
    // Linearity) and what it calls once it has.
    TMeasureRequest &Request() { return Test_.Request; }
    void ProcessMeasurement();
    TLinearityTest &Test() { return Test_; }
    const TLinearityTest &Test() const { return Test_; }

    // Commands.
    void btnStartClick();
    void SetETMinMaxClick();
    void SetETMaxClick();
    void Clear1Click();
    void ExporttoBMP1Click();
    void SavetoTextFile1Click();

  protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

  private:
    // ILinearityTestView
    void TestChanged() override;
    void SelectRow(int Row) override;

    void GridChanged(int Row, int Column);
    template <class F> void Guarded(F &&Command);

    AppContext Ctx_;
    IFileDialogs &Files_;
    std::filesystem::path DataPath_;
    std::unique_ptr<Ui::TFrmETLinearTest> Ui_;
    QtTimer TimerRequest; // the wait before each grab
    TLinearityTest Test_;
    QMenu *PopMenuGrid;
    QMenu *PopMenuChart;
    bool Filling_ = false;
    QString SaveFolder_;
    int SeriesETLinear_ = 0;
};

} // namespace lumeris
