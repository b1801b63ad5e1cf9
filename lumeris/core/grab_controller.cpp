#include "grab_controller.h"

#include "kv_dataops.h"
#include "kv_lparray.h"
#include "kvlyn.h"
#include "quellan_api.h"
#include "spectrometer.h"

#include <algorithm>
#include <cmath>

namespace lumeris {

namespace {

constexpr std::int32_t FrameRateBlock = 50;
constexpr std::int32_t P4RefreshLimit = 256;

bool TimedPixelMode(const TPixelModeSetting &P) { return P.Mode >= 4 && P.Mode <= 7; }

} // namespace

GrabController::GrabController(AppGlobals &G, IQuellan &Quellan, IGrabView &View, const IClock &Clock)
    : G_(G), Quellan_(Quellan), View_(View), Clock_(Clock) {}

// ---- Starting and stopping ---------------------------------------------------

void GrabController::RefuseIfDeviceLost() const {
    if (DeviceLost_) throw DeviceLostError();
}

void GrabController::StartGrab() {
    // Checked before the chart is cleared for a frame that would never come.
    RefuseIfDeviceLost();
    if (View_.HasDisplay()) {
        // An overlay keeps the earlier series on the chart.
        if (G_.GrabMode != TGrabMode::Overlay) View_.ClearMainChart();
        View_.UpdateBtmChartAxes();
        View_.HideBtmChartLegend();
    }
    switch (G_.GrabMode) {
    case TGrabMode::Single:
    case TGrabMode::Overlay:
        // A capture (one frame, an overlay, a dark, a reference, a tool's
        // measurement) shows what is in front of the device now: no frame
        // exposed before the click, such as one of a grab still running,
        // may reach it.
        Quellan_.StartFreshFrameGrab(KVLYN_SINGLE_GRAB);
        break;
    case TGrabMode::Continuous: Quellan_.StartFrameGrab(KVLYN_CONTINUOUS_GRAB); break;
    case TGrabMode::PixelModeTime:
        if (!TimedPixelMode(G_.PixelModeSetting)) break;
        if (G_.PixelModeSetting.Mode == 4) G_.PixelModeSetting.RefreshCount = 0;
        Quellan_.StartFrameGrab(KVLYN_CONTINUOUS_GRAB);
        break;
    default: break; // the time line starts its own grab
    }
}

void GrabController::StartMeasureGrab(TGrabSubMode SubMode) {
    RefuseIfDeviceLost();
    G_.GrabMode = TGrabMode::Single;
    G_.GrabSubMode = SubMode;
    G_.SeriesIndex = 0;
    StartGrab();
}

void GrabController::EndRunningGrab() { Quellan_.StopFrameGrab(); }

void GrabController::UpdateGrabButtons() {
    // A capture in progress, or the time line, keeps the buttons as they are.
    const TGrabSubMode sub = G_.GrabSubMode;
    if (sub == TGrabSubMode::Dark || sub == TGrabSubMode::Reference || sub > TGrabSubMode::Calibration ||
        G_.GrabMode == TGrabMode::TimeLine)
        return;
    auto &b = Buttons_;
    switch (G_.GrabMode) {
    case TGrabMode::Single:
    case TGrabMode::Overlay:
        b.Once = b.OverLay = b.Ref = b.Drk = b.TimeLine = true;
        b.Continue = true;
        b.ContinueImage = ImageGrabStart;
        b.PixelModeTime = false;
        break;
    case TGrabMode::Continuous:
        b.Once = b.OverLay = b.Ref = b.Drk = b.TimeLine = false;
        b.Continue = true;
        b.ContinueImage = ImageGrabStop;
        b.PixelModeTime = false;
        break;
    case TGrabMode::PixelModeTime:
        b.Once = b.OverLay = b.Continue = b.Ref = b.Drk = false;
        b.PixelModeTime = true;
        b.TimeLine = G_.PixelModeSetting.Mode != 4;
        break;
    default: return;
    }
    View_.ShowGrabButtons(b);
}

void GrabController::StopRunningGrab() {
    if (Buttons_.ContinueImage != ImageGrabStop && Buttons_.PixelModeImage != ImageGrabStop) return;
    Quellan_.StopFrameGrab();
    TakeHeldFrame();
    Buttons_.ContinueImage = ImageGrabStart;
    Buttons_.PixelModeImage = ImagePixelModeStart;
    Buttons_.TimeLine = true;
}

void GrabController::EndGrabOnDeviceFault() {
    DeviceLost_ = true;
    Quellan_.StopFrameGrab();
    TakeHeldFrame(); // the last frame the device sent stays, post-processed
    if (G_.GrabMode == TGrabMode::Continuous) G_.GrabMode = TGrabMode::Single;
    // A capture that asked for a frame gets none.
    if (G_.GrabSubMode == TGrabSubMode::Dark || G_.GrabSubMode == TGrabSubMode::Reference)
        G_.GrabSubMode = TGrabSubMode::Normal;
    G_.SeriesIndex = 0;
    Buttons_.PixelModeImage = ImagePixelModeStart;
    Buttons_.DeviceLost = true;
    // The waiting tools end their step; the linearity test hears it the way
    // it hears of a frame.
    for (TMeasureRequest *r : {Requesters.ETC, Requesters.AIC}) {
        if (r && r->MeasureRequested) {
            r->MeasureRequested = 0;
            r->DeviceLost = true;
        }
    }
    if (auto *r = Requesters.Linearity; r && r->MeasureRequested) {
        r->DeviceLost = true;
        if (Requesters.ProcessLinearityMeasurement) Requesters.ProcessLinearityMeasurement();
    }
    if (Requesters.EndTimeLineOnDeviceFault) Requesters.EndTimeLineOnDeviceFault();
    // A grab that cleared the chart for its frame gets none: the chart shows
    // the series again.
    if (View_.HasDisplay()) View_.RefreshDisplay(nullptr);
    UpdateGrabButtons();
    View_.ShowGrabButtons(Buttons_);
}

void GrabController::GrabOnce() {
    RefuseIfDeviceLost();
    G_.GrabMode = TGrabMode::Single;
    G_.GrabSubMode = TGrabSubMode::Normal;
    G_.SeriesIndex = 0;
    StartGrab();
}

void GrabController::GrabOverLay() {
    RefuseIfDeviceLost();
    if (G_.GrabMode == TGrabMode::Overlay) {
        G_.SeriesIndex = (G_.SeriesIndex + 1) % 3;
    } else {
        G_.GrabMode = TGrabMode::Overlay;
        G_.GrabSubMode = TGrabSubMode::Normal;
        G_.SeriesIndex = 0;
    }
    StartGrab();
}

void GrabController::GrabContinue() {
    if (Buttons_.ContinueImage == ImageGrabStart) {
        RefuseIfDeviceLost();
        G_.GrabMode = TGrabMode::Continuous;
        G_.GrabSubMode = TGrabSubMode::Normal;
        G_.SeriesIndex = 0;
        UpdateGrabButtons();
        StartGrab();
    } else {
        Quellan_.StopFrameGrab();
        TakeHeldFrame(); // the last frame stays, post-processed
        G_.GrabMode = TGrabMode::Single;
        G_.SeriesIndex = 0;
        UpdateGrabButtons();
    }
}

void GrabController::GrabRef() {
    RefuseIfDeviceLost();
    G_.GrabMode = TGrabMode::Single;
    G_.GrabSubMode = TGrabSubMode::Reference;
    G_.SeriesIndex = 0;
    UpdateGrabButtons();
    StartGrab();
}

void GrabController::GrabDrk() {
    RefuseIfDeviceLost();
    G_.GrabMode = TGrabMode::Single;
    G_.GrabSubMode = TGrabSubMode::Dark;
    G_.SeriesIndex = 0;
    UpdateGrabButtons();
    StartGrab();
}

void GrabController::GrabPixelModeTime() {
    if (Buttons_.PixelModeImage == ImagePixelModeStart) RefuseIfDeviceLost();
    G_.GrabMode = TGrabMode::PixelModeTime;
    G_.GrabSubMode = TGrabSubMode::Normal;
    G_.SeriesIndex = 0;
    if (Buttons_.PixelModeImage == ImagePixelModeStart) {
        Buttons_.PixelModeImage = ImageGrabStop;
        Buttons_.TimeLine = false;
        View_.ShowGrabButtons(Buttons_);
        StartGrab();
    } else {
        Buttons_.PixelModeImage = ImagePixelModeStart;
        Quellan_.StopFrameGrab();
        TakeHeldFrame();
        Buttons_.TimeLine = true;
        View_.ShowGrabButtons(Buttons_);
    }
}

// ---- Timers ------------------------------------------------------------------

void GrabController::AllowGuiUpdate() {
    GUIUpdatePermitted_ = true;
    // The last frame of a grab may have come while redraws were held back.
    if (PendingRedraw_) {
        TakeHeldFrame();
        const TSpectrometerFrameProperty prop = *PendingRedraw_;
        Redraw(&prop);
    }
}

void GrabController::ApplyPendingDeviceParameter() {
    auto &p = G_.PendingPara;
    if (!p.Changed || !G_.Spectrometer) return;
    switch (p.Kind) {
    case 0: G_.Spectrometer->SetExposureTime(p.Value); break;
    case 1: G_.Spectrometer->SetGPIOConfig(static_cast<std::uint8_t>(p.Value)); break;
    case 4: G_.Spectrometer->SetAverageFrameNum(p.Value); break;
    default: break;
    }
    p.Changed = false;
}

// ---- Callbacks -----------------------------------------------------------------

void GrabController::OnSDKMessage(std::int32_t MsgType, std::int32_t, std::int32_t Param2, std::int32_t) {
    if (MsgType != 0) {
        View_.ShowRTInfo({});
        return;
    }
    const auto p = static_cast<std::uint32_t>(Param2);
    View_.ShowRTInfo("Frames: " + std::to_string(p >> 16) + "," + std::to_string(p & 0xFFFF));
}

std::string GrabController::FrameRateText(std::chrono::duration<double, std::milli> Elapsed) {
    const double rate = Elapsed.count() > 0 ? 50000.0 / Elapsed.count() : -1.0;
    return std::to_string(static_cast<long long>(std::nearbyint(rate)));
}

void GrabController::CountFrameRate() {
    const auto now = Clock_.Now();
    if (FrameRateCount_ == 0) FrameRateStart_ = now;
    if (++FrameRateCount_ < FrameRateBlock) return;
    FrameRateCount_ = 0;
    View_.ShowFrameRate(FrameRateText(now - FrameRateStart_));
}

std::optional<std::string> GrabController::OnDeviceFrame(std::int32_t, std::int32_t PixelCount,
                                                         const TSpectrometerFrameProperty *Prop,
                                                         TFrameArrayRecord *const *Frames, std::int32_t FramesHigh) {
    auto *s = G_.Spectrometer.get();
    if (!s || !Prop || Prop->DeviceIndex != s->DeviceIndex) return std::nullopt;
    CountFrameRate();
    if (G_.GrabMode > TGrabMode::TimeLine) return std::nullopt;

    // Only a frame that fills every array of the series is used.
    const TFrameArrayRecord *f = Frames && FramesHigh >= 0 ? Frames[0] : nullptr;
    const auto holds = [&](double *a) { return kv_lparray_count(a) >= PixelCount; };
    if (!f || PixelCount != s->PixelCount || !holds(f->Raw) || !holds(f->Calib) || !holds(f->AbsIrrad) ||
        G_.SeriesIndex < 0 || G_.SeriesIndex > 2) {
        if (BadFrameReported_) return std::nullopt;
        BadFrameReported_ = true;
        return "A frame of " + std::to_string(PixelCount) + " pixels that does not fit the " +
               std::to_string(s->PixelCount) + "-pixel spectrometer was dropped.";
    }

    auto &series0 = s->Series[0];
    switch (G_.GrabMode) {
    case TGrabMode::Single:
        switch (G_.GrabSubMode) {
        case TGrabSubMode::Normal:
            CopyFrameToSeries(dkAllColour, *f, PixelCount);
            if (auto *r = Requesters.Linearity; r && r->MeasureRequested == 1) {
                r->FrameExposure = Prop->ExposureTime;
                r->MeasureMean = MeanOfRange(series0.Calib, *r);
                if (Requesters.ProcessLinearityMeasurement) Requesters.ProcessLinearityMeasurement();
            }
            break;
        case TGrabSubMode::Dark:
            CopyFrameToSeries(0, *f, PixelCount);
            s->SetDarkData(series0.Calib, false);
            View_.ShowDarkStatus(s->DarkValid);
            // The capture is done: back to plain grabbing, buttons as they were.
            G_.GrabSubMode = TGrabSubMode::Normal;
            UpdateGrabButtons();
            break;
        case TGrabSubMode::Reference:
            CopyFrameToSeries(dkAllColour, *f, PixelCount);
            s->SetRefData(series0.DarkSub, false);
            View_.ShowRefStatus(s->RefValid);
            G_.GrabSubMode = TGrabSubMode::Normal;
            UpdateGrabButtons();
            break;
        case TGrabSubMode::Calibration:
            CopyFrameToSeries(0, *f, PixelCount);
            if (auto *r = Requesters.ETC; r && r->MeasureRequested == 1) {
                r->FrameExposure = Prop->ExposureTime;
                r->MeasureMean = kv::ConvertDataGain(s->DataGain, MeanOfRange(series0.Raw, *r));
                r->MeasurePeak = PeakOfRange(series0.Raw, *r);
                r->MeasureRequested = 0;
            }
            if (auto *r = Requesters.AIC; r && r->MeasureRequested == 1 && !r->MeasureBuffer.empty()) {
                r->FrameExposure = Prop->ExposureTime;
                const auto n = std::min(r->MeasureBuffer.size(), series0.Calib.size());
                for (std::size_t i = 0; i < n; ++i)
                    r->MeasureBuffer[i] = kv::ConvertDataGain(s->DataGain, series0.Calib[i]);
                r->MeasureRequested = 0;
            }
            break;
        default: break;
        }
        break;
    case TGrabMode::Overlay: CopyFrameToSeries(0, *f, PixelCount); break;
    case TGrabMode::Continuous:
    case TGrabMode::PixelModeTime:
        // Only the frames that are drawn are post-processed.
        if (!GUIUpdatePermitted_) {
            HoldFrame(*f, PixelCount);
            PendingRedraw_ = *Prop;
            return std::nullopt;
        }
        CopyFrameToSeries(G_.GrabMode == TGrabMode::Continuous ? View_.DisplayKind() : 0, *f, PixelCount);
        break;
    case TGrabMode::TimeLine: TimeLineGate(*Prop, *f, PixelCount); return std::nullopt;
    default: return std::nullopt;
    }

    if (GUIUpdatePermitted_)
        Redraw(Prop);
    else
        PendingRedraw_ = *Prop;
    return std::nullopt;
}

void GrabController::Redraw(const TSpectrometerFrameProperty *Prop) {
    PendingRedraw_.reset();
    if (G_.GrabMode == TGrabMode::PixelModeTime && G_.PixelModeSetting.Mode == 4 &&
        ++G_.PixelModeSetting.RefreshCount == P4RefreshLimit)
        GrabPixelModeTime(); // stops the grab; this redraw still happens
    View_.RefreshDisplay(Prop);
    GUIUpdatePermitted_ = false;
}

void GrabController::TimeLineGate(const TSpectrometerFrameProperty &Prop, const TFrameArrayRecord &F,
                                  std::int32_t PixelCount) {
    auto &t = G_.TimeLineCtrl;
    // Once TotalCount frames are taken the next frame stops the grab.
    if (t.FrameCounter >= t.TotalCount) {
        Quellan_.StopFrameGrab();
        return;
    }
    const bool triggered = Prop.TriggerOccurred == 1;
    bool take = false;
    if (t.FrameCounter == 0) {
        take = t.TriggerKind == 0 || t.TriggerKind == 1 || (t.TriggerKind == 2 && triggered);
        // The pacer's request from the start (or from ticks while waiting
        // for the trigger) is served by this first frame, not by the next.
        if (take) t.TakeNext = false;
    } else if (t.PacerKind == 0) {
        take = t.TakeNext;
        t.TakeNext = false;
    } else if (t.PacerKind == 1) {
        take = triggered;
    }
    if (!take) return;
    CopyFrameToSeries(0, F, PixelCount);
    if (t.ShowOnMainChart) View_.RefreshDisplay(&Prop);
    if (Requesters.SaveTimeLineFrame) Requesters.SaveTimeLineFrame(Prop);
}

namespace {

// Values that are not finite would reach the charts, the files and the
// colour values: they count as no value.
void ZeroNonFinite(kv::T1DRealArray &Values) {
    for (double &v : Values) v = std::isfinite(v) ? v : 0.0;
}

void CopyFinite(const double *From, std::int32_t Count, kv::T1DRealArray &To) {
    To.assign(From, From + Count);
    ZeroNonFinite(To);
}

} // namespace

void GrabController::CopyFrameToSeries(std::int32_t Kind, const TFrameArrayRecord &F, std::int32_t PixelCount) {
    // A frame held back belongs before this one.
    TakeHeldFrame();
    TSpectrometer &s = *G_.Spectrometer;
    const auto index = static_cast<std::size_t>(G_.SeriesIndex);
    auto &series = s.Series[index];
    CopyFinite(F.Raw, PixelCount, series.Raw);
    CopyFinite(F.Calib, PixelCount, series.Calib);
    CopyFinite(F.AbsIrrad, PixelCount, series.AbsIrrad);
    PostProcess(G_.SeriesIndex, s.CurrentFrameState(), Kind);
}

void GrabController::HoldFrame(const TFrameArrayRecord &F, std::int32_t PixelCount) {
    // A frame held for another series or mode is not replaced by this one.
    if (Held_.Held &&
        (Held_.SeriesIndex != G_.SeriesIndex || Held_.Continuous != (G_.GrabMode == TGrabMode::Continuous)))
        TakeHeldFrame();
    // Most held frames are replaced unseen: a plain copy here, the values
    // checked when the frame is taken.
    Held_.Raw.assign(F.Raw, F.Raw + PixelCount);
    Held_.Calib.assign(F.Calib, F.Calib + PixelCount);
    Held_.AbsIrrad.assign(F.AbsIrrad, F.AbsIrrad + PixelCount);
    Held_.State = G_.Spectrometer->CurrentFrameState();
    Held_.SeriesIndex = G_.SeriesIndex;
    Held_.Continuous = G_.GrabMode == TGrabMode::Continuous;
    Held_.Held = true;
}

void GrabController::TakeHeldFrame() {
    if (!Held_.Held) return;
    Held_.Held = false;
    TSpectrometer *s = G_.Spectrometer.get();
    if (!s) return;
    auto &series = s->Series[static_cast<std::size_t>(Held_.SeriesIndex)];
    for (auto *a : {&Held_.Raw, &Held_.Calib, &Held_.AbsIrrad}) ZeroNonFinite(*a);
    // Same length as the series (checked when held): swapping keeps both allocated.
    series.Raw.swap(Held_.Raw);
    series.Calib.swap(Held_.Calib);
    series.AbsIrrad.swap(Held_.AbsIrrad);
    // The colour values of the view shown now, as continuous grabbing gives
    // them; the timed pixel modes ask for none.
    PostProcess(Held_.SeriesIndex, Held_.State, Held_.Continuous ? View_.DisplayKind() : 0);
}

void GrabController::PostProcess(int Index, const TFrameState &State, std::int32_t Kind) {
    auto &s = *G_.Spectrometer;
    s.SeriesHeld[static_cast<std::size_t>(Index)] = true;
    s.SeriesState[static_cast<std::size_t>(Index)] = State;
    s.CalcDarkSubtracted(Index);
    s.CalcTransmittance(Index);
    s.CalcAbsorbance(Index);
    s.CalcCIE(Kind);
}

std::span<const double> GrabController::RangeOf(const kv::T1DRealArray &Values, const TMeasureRequest &R) {
    if (Values.empty()) return {};
    // The tools do not check their range: order it and keep it on the sensor.
    int a = R.MeasureStartPixel, b = R.MeasureEndPixel;
    kv::OrderIntPair(a, b);
    const int last = static_cast<int>(Values.size()) - 1;
    a = std::clamp(a, 0, last);
    b = std::clamp(b, 0, last);
    return std::span(Values).subspan(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a + 1));
}

double GrabController::MeanOfRange(const kv::T1DRealArray &Values, const TMeasureRequest &R) {
    const auto range = RangeOf(Values, R);
    if (range.empty()) return 0.0;
    double sum = 0;
    for (double v : range) sum += v;
    return sum / static_cast<double>(range.size());
}

double GrabController::PeakOfRange(const kv::T1DRealArray &Values, const TMeasureRequest &R) {
    const auto range = RangeOf(Values, R);
    return range.empty() ? 0.0 : *std::max_element(range.begin(), range.end());
}

} // namespace lumeris
