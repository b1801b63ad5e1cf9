/*
 * Measures the mean output at each of the listed exposure times, one row after another, and keeps
 * the points for a chart and a text export. StartClick checks all input and opens the run;
 * WaitThenGrab starts the delay, DelayElapsed sets the exposure and requests a frame, and
 * ProcessMeasurement stores the result and starts the delay for the next row. StopRequested_ is
 * the run's state: the handlers check it first, so a late timer tick or frame changes no result
 * once the run has ended.
 */
#include "linearity_test.h"

#include "kv_real_text.h"
#include "kv_text_files.h"
#include "measure_steps.h"
#include "number_forms.h"
#include "spectrometer.h"

#include <algorithm>
#include <stdexcept>

namespace lumeris {

TLinearityTest::TLinearityTest(TSpectrometer *Spectrometer, IMeasureGrab &Grab, ITimer &Delay, IUserMessages &Messages,
                               ILinearityTestView &View)
    : S_(Spectrometer), Grab_(Grab), Delay_(Delay), Messages_(Messages), View_(View), Rows_(RowCount) {
    Request.MeasureStartPixel = 10;
    Request.MeasureEndPixel = 20;
}

// At least 1, also without a spectrometer, so that the remainder taken in StartClick never divides
// by zero.
std::int32_t TLinearityTest::MinET() const { return S_ ? std::max(S_->MinExposureTime, 1) : 1; }

void TLinearityTest::Show() {
    Rows_.assign(RowCount, {});
    StopRequested_ = true;
    View_.TestChanged();
}

void TLinearityTest::Close() {
    if (Running()) Stop();
}

// Row 0 or a row above RowCount throws std::out_of_range: 0 wraps to a huge index that at()
// refuses.
const TEtcListRowText &TLinearityTest::Row(int Row) const { return Rows_.at(static_cast<std::size_t>(Row - 1)); }

void TLinearityTest::SetExposureText(int Row, std::string Text) {
    Rows_.at(static_cast<std::size_t>(Row - 1)).Exposure = std::move(Text);
}

void TLinearityTest::SetETMinMax() {
    try {
        FillExposuresFromEnds(Rows_, MinET());
    } catch (const std::invalid_argument &e) {
        Messages_.Error(e.what());
    }
    View_.TestChanged();
}

void TLinearityTest::SetETMax() {
    try {
        FillExposuresFromMax(Rows_, MinET());
    } catch (const std::invalid_argument &e) {
        Messages_.Error(e.what());
    }
    View_.TestChanged();
}

void TLinearityTest::Clear() {
    for (auto &row : Rows_) row = {};
    View_.TestChanged();
}

// ---- The run -------------------------------------------------------------------

void TLinearityTest::Stop() {
    Delay_.Stop();
    // A frame still on its way is then ignored by the dispatch.
    Request.MeasureRequested = 0;
    StopRequested_ = true;
    View_.TestChanged();
}

void TLinearityTest::StartClick(std::int32_t StartPixel, std::int32_t EndPixel) {
    if (Running()) {
        Stop();
        return;
    }
    // A request left open is closed before the checks, so a refused start leaves none behind.
    Request.MeasureRequested = 0;
    if (!S_) return;
    const std::int32_t last = S_->PixelCount - 1;
    if (StartPixel < 0 || EndPixel < StartPixel || EndPixel > last) {
        Messages_.Error("The pixel range " + std::to_string(StartPixel) + " to " + std::to_string(EndPixel) +
                        " does not lie within the pixels 0.." + std::to_string(last) + ".");
        return;
    }
    // Every row is checked before the run touches any state, so a refused start keeps the earlier
    // points and outputs. With a minimum of 10, "25" leaves a remainder of 5 and is refused, while
    // "30" passes.
    for (int r = 1; r <= RowCount; ++r) {
        const auto t = kv::ParseInteger(Row(r).Exposure);
        if (!t || *t % MinET() != 0) {
            View_.SelectRow(r);
            Messages_.Error(InvalidExposureMessage(r));
            return;
        }
    }
    Request.MeasureStartPixel = StartPixel;
    Request.MeasureEndPixel = EndPixel;
    StopRequested_ = false;
    Points_.clear();
    for (auto &row : Rows_) row.Output.clear();
    CurrentRow_ = 1;
    NextRow_ = true;
    WaitThenGrab();
    View_.TestChanged();
}

// Needs a spectrometer; StartClick begins no run without one. The value kept is the one the device
// took, and ProcessMeasurement compares the frame's exposure with it.
void TLinearityTest::SetRequestedExposure(std::int32_t Value) { RequestedExposure_ = SetMeasureExposure(*S_, Value); }

// No request is open while the step waits, so a frame that comes meanwhile
// (from another grab) is not taken for this step's.
void TLinearityTest::WaitThenGrab() {
    Request.MeasureRequested = 0;
    StartStepTimer(
        Delay_, Wait, Messages_, [this] { DelayElapsed(); }, [this] { Stop(); });
}

void TLinearityTest::DelayElapsed() {
    Delay_.Stop(); // one wait, one grab
    if (!Running()) return;
    if (NextRow_) {
        // The list stays editable during a run: the row is read when its step
        // begins, and a row that has become no number ends the run.
        const auto t = kv::ParseInteger(Row(CurrentRow_).Exposure);
        if (!t) {
            Stop();
            View_.SelectRow(CurrentRow_);
            Messages_.Error(InvalidExposureMessage(CurrentRow_));
            return;
        }
        // Cleared once the row is read, so a repeat of this step uses the exposure already set,
        // even if the user has edited the row since.
        NextRow_ = false;
        SetRequestedExposure(*t);
    } else {
        SetRequestedExposure(RequestedExposure_);
    }
    RequestMeasureFrame(Request, Grab_, TGrabSubMode::Normal);
    // A grab that failed to start brings no dispatch call, so the run is ended from here.
    if (Request.DeviceLost) ProcessMeasurement();
}

void TLinearityTest::ProcessMeasurement() {
    if (!Running()) {
        Request.MeasureRequested = 0;
        return;
    }
    // The dispatch calls here too when the device is lost: no frame will come.
    if (Request.DeviceLost) {
        // The run is idle before the message opens, so nothing continues behind the message box.
        Stop();
        Messages_.Error(DeviceLostText);
        return;
    }
    if (Request.FrameExposure != RequestedExposure_) {
        WaitThenGrab(); // the same step again
        return;
    }
    Request.MeasureRequested = 0;
    // The exposure stored is the frame's, which can differ from the row's text: if the device
    // turns 105 into 100, the point lies at 100.
    Points_.push_back({static_cast<double>(Request.FrameExposure), Request.MeasureMean});
    Rows_[static_cast<std::size_t>(CurrentRow_ - 1)].Output = FormatPattern(Request.MeasureMean, "0.##");
    if (CurrentRow_ < RowCount) {
        ++CurrentRow_;
        NextRow_ = true;
        WaitThenGrab();
    } else {
        // The flag alone ends the run after the last row: DelayElapsed has stopped the timer and
        // the request is closed above.
        StopRequested_ = true;
    }
    View_.TestChanged();
}

std::string TLinearityTest::TableText() const {
    TChartPoints points = Points_;
    // Sorts a copy, so Points() keeps the order measured; points of equal exposure stay in that
    // order too.
    std::stable_sort(points.begin(), points.end(),
                     [](const TChartPoint &a, const TChartPoint &b) { return a.X < b.X; });
    std::string text = "expTime,CCD Value";
    text += kv::CrLf;
    for (const TChartPoint &p : points) {
        text += kv::FormatScientific23(p.X);
        text += kv::FormatScientific23(p.Y);
        text += kv::CrLf;
    }
    return text;
}

} // namespace lumeris
