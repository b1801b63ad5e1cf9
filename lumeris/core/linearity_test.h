// The exposure-time linearity test without its widgets: a list of 15
// exposure times, one measured frame per row (the mean of the corrected
// output over a pixel range), the points (exposure, mean) and their text
// export. It changes no settings and stores nothing. Each grab waits one
// delay after the previous step, on a timer: the frame dispatch hands the
// measurement in from inside the library's frame callback, where no grab
// may start and no message may open.
#pragma once

#include "chart_points.h"
#include "etc_list_file.h"
#include "grab_controller.h"
#include "seams.h"
#include "wizard_seams.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

class TSpectrometer;

class ILinearityTestView {
  public:
    virtual ~ILinearityTestView() = default;
    // The list, the points or the state has changed.
    virtual void TestChanged() = 0;
    // The list row (from 1) that the message about to be shown is about.
    virtual void SelectRow(int Row) = 0;
};

class TLinearityTest {
  public:
    static constexpr int RowCount = 15;

    // Spectrometer may be null; Delay times the wait before each grab.
    TLinearityTest(TSpectrometer *Spectrometer, IMeasureGrab &Grab, ITimer &Delay, IUserMessages &Messages,
                   ILinearityTestView &View);

    // The linearity request that the frame dispatch fills
    // (TMeasureRequesters::Linearity); pixels 10..20 at first.
    TMeasureRequest Request;
    // The wait before each grab; a test may shorten it.
    std::chrono::milliseconds Wait{1000};

    // An empty list at every show; a close stops a run.
    void Show();
    void Close();

    // ---- The list, rows from 1.
    const TEtcListRowText &Row(int Row) const;
    void SetExposureText(int Row, std::string Text);
    // "Set E.T. with MinET and MaxET ", "Set E.T. with maxET", "Clear ".
    void SetETMinMax();
    void SetETMax();
    void Clear();

    // ---- The run. The button starts from idle and stops a run.
    void StartClick(std::int32_t StartPixel, std::int32_t EndPixel);
    bool Running() const { return !StopRequested_; }
    std::string_view Caption() const { return Running() ? "Stop Test" : "Start Test"; }
    int CurrentRow() const { return CurrentRow_; }
    std::int32_t RequestedExposure() const { return RequestedExposure_; }
    // Called by the dispatch when a frame has filled the request.
    void ProcessMeasurement();
    // The wait is over (the delay timer's handler): the step's grab starts.
    void DelayElapsed();

    // ---- The chart's points (exposure, mean) in the order measured, and
    // "Save to Text File": "expTime,CCD Value", then one line per point in
    // ascending exposure (the chart's order), two 23-character reals back
    // to back; every line ends with CR LF.
    const TChartPoints &Points() const { return Points_; }
    std::string TableText() const;

  private:
    std::int32_t MinET() const;
    void SetRequestedExposure(std::int32_t Value);
    void WaitThenGrab();
    void Stop();

    TSpectrometer *S_;
    IMeasureGrab &Grab_;
    ITimer &Delay_;
    IUserMessages &Messages_;
    ILinearityTestView &View_;

    std::vector<TEtcListRowText> Rows_;
    TChartPoints Points_;
    std::int32_t RequestedExposure_ = 0;
    int CurrentRow_ = -1;
    bool StopRequested_ = true;
    // The next grab measures row CurrentRow_ (read when the step begins),
    // not a repeat of the same exposure.
    bool NextRow_ = false;
};

} // namespace lumeris
