/*
 * Turns the measured spectra of one or two standard lamps into irradiance coefficients and stores
 * them on the spectrometer. For a lamp, a checked table is cut to the usable range and fitted by a
 * polynomial, a raw and then a dark spectrum are grabbed, and Calculate relates the net counts to
 * the fitted irradiance. Captures run on timer ticks: Phase_ holds the state of the step,
 * StepLamp_ and StepCapture_ say whose it is, and Request carries the frame. Show takes over the
 * instrument's settings and Close gives them back.
 */
#include "aic_wizard.h"

#include "kv_dataops.h"
#include "kv_real_text.h"
#include "kv_rounding.h"
#include "kv_text_files.h"
#include "kv_wavcal.h"
#include "measure_steps.h"
#include "smoothing.h"
#include "spectrometer.h"

#include <algorithm>
#include <cmath>

namespace lumeris {

namespace {

constexpr std::string_view RangeMismatch =
    "Wavelength Range of the standard lamp does not comply with the Spectrometer";
constexpr std::string_view SaveFailed = "Save AIC Coeff Failed";
constexpr std::string_view Saved = "AIC Calibration Coefficients saved to the device.";
constexpr std::string_view Idle = "Start";
constexpr std::string_view Waiting = "Wait...";

std::size_t At(int Lamp) { return static_cast<std::size_t>(Lamp); }
// The raw capture uses slot 0 of a lamp's captions, the dark one slot 1.
std::size_t At(TAicWizard::TCapture Capture) { return Capture == TAicWizard::TCapture::Raw ? 0 : 1; }

std::string Text(double Value) { return kv::FormatGeneral15(Value); }

} // namespace

// ---- Construction, show and close --------------------------------------------------

TAicWizard::TAicWizard(TSpectrometer *Spectrometer, IMeasureGrab &Grab, ITimer &Timer, IUserMessages &Messages,
                       ILampTableSource &Tables, IAicWizardView &View)
    : S_(Spectrometer), Grab_(Grab), Timer_(Timer), Messages_(Messages), Tables_(Tables), View_(View) {
    Request.MeasureRequested = 0;
    for (auto &lampCaptions : Captions_) lampCaptions.fill(std::string(Idle));
    // The count is tested before the cast, since a negative one would become a huge unsigned
    // length. Without a spectrometer the arrays keep their default size, and Show refuses to
    // start.
    if (S_ && S_->PixelCount >= 0) {
        const auto n = static_cast<std::size_t>(S_->PixelCount);
        // -1 marks a pixel without a coefficient; Calculate writes the same mark.
        AICPara_.Coefs.assign(n, -1.0);
        Request.MeasureBuffer.assign(n, 0.0);
        for (auto &lamp : Lamps_) lamp.Raw = lamp.Dark = lamp.Net = kv::T1DRealArray(n, 0.0);
    }
}

// Gathers the reasons against starting into one message and returns false before a setting of the
// instrument is touched. On success the tables, fits, spectra and coefficients of an earlier run
// are dropped, while each lamp's Exposure is kept. Pair it with Close, which puts back what is
// saved here.
bool TAicWizard::Show() {
    Timer_.Stop();
    Phase_ = TPhase::Idle;
    std::string missing;
    if (!S_) {
        missing = "\rNo spectrometer is connected.";
    } else {
        if (!S_->WavCalPara.Valid) missing += "\rThe spectrometer has no valid wavelength calibration.";
        if (!S_->ETCCalPara.Valid)
            missing += "\rThe spectrometer has no valid ETC (exposure-time linearity) calibration.";
        // Later steps index Wavelengths by pixel number, so it must hold exactly one entry per
        // pixel.
        if (S_->PixelCount <= 0 || S_->Wavelengths.size() != static_cast<std::size_t>(S_->PixelCount))
            missing += "\rThe spectrometer reports no pixels.";
    }
    if (!missing.empty()) {
        Messages_.Error("The absolute irradiance calibration cannot start:" + missing);
        return false;
    }

    // Read before the setters below overwrite them. The exposure is saved too, because a capture
    // sets the lamp's own.
    SavedAutoDark_ = S_->AutoDark;
    SavedETC_ = S_->ETCStatus;
    SavedCIE_ = S_->CIEFlag;
    SavedExposure_ = S_->Exposure;
    Shown_ = true;
    S_->SetAutoDarkStatus(true);
    S_->SetETCStatus(true);
    S_->SetCIEFlag(false);

    const auto n = static_cast<std::size_t>(S_->PixelCount);
    AICPara_.Valid = false;
    AICPara_.Coefs.assign(n, -1.0);
    LightSourceMode_ = 0;
    JointWavelength_ = DefaultJointWavelength;
    for (int l : {FirstLamp, SecondLamp}) {
        // ResetLamp leaves the spectra, their flags, the measured curve and the captions alone, so
        // these are cleared separately below.
        ResetLamp(l);
        TStandardLamp &lamp = Lamps_[At(l)];
        lamp.Raw = lamp.Dark = lamp.Net = kv::T1DRealArray(n, 0.0);
        lamp.RawTaken = lamp.DarkTaken = false;
        Series_[At(l)].Measured.clear();
        Captions_[At(l)].fill(std::string(Idle));
    }
    Request.MeasureRequested = 0;
    Request.MeasureBuffer.assign(n, 0.0);
    View_.WizardChanged();
    return true;
}

void TAicWizard::Close() {
    Timer_.Stop();
    // A step cut short would otherwise leave its countdown or waiting text in the caption.
    if (Busy()) StepCaption(StepLamp_, StepCapture_) = Idle;
    Phase_ = TPhase::Idle;
    Request.MeasureRequested = 0;
    // A successful Show sets Shown_, so closing twice, or without a show, writes no stale settings
    // to the instrument.
    if (!S_ || !Shown_) return;
    Shown_ = false;
    S_->SetAutoDarkStatus(SavedAutoDark_);
    S_->SetETCStatus(SavedETC_);
    S_->SetCIEFlag(SavedCIE_);
    S_->SetExposureTime(SavedExposure_);
}

// Forgets a lamp's table and what was derived from it. The spectra and the exposure stay, so
// another table can be loaded without measuring again. The numbers in AICPara_.Coefs stay as well,
// but a lamp that counts in the current mode makes them invalid through UpdateValid.
void TAicWizard::ResetLamp(int Lamp) {
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    lamp.Points.clear();
    lamp.FitTerms = 0;
    lamp.FitCoefs.fill(0);
    lamp.FitCentre = 0;
    // 1 rather than 0, because FittedIrradiance divides by it.
    lamp.FitHalfSpan = 1;
    lamp.WavelengthStart = lamp.WavelengthEnd = 0;
    lamp.PixelStart = lamp.PixelEnd = -1;
    lamp.Calculated = false;
    Reports_[At(Lamp)].clear();
    Series_[At(Lamp)].Table.clear();
    Series_[At(Lamp)].Fit.clear();
    UpdateValid();
}

std::string TAicWizard::LampName(int Lamp) const {
    return Lamp == FirstLamp ? "the first standard lamp" : "the second standard lamp";
}

// ---- Steps 1 and 2 ------------------------------------------------------------------

void TAicWizard::SetCombined(bool Combined) {
    if (Busy()) return;
    LightSourceMode_ = Combined ? 1 : 0;
    // The mode decides which lamps count: with just the first lamp calculated, switching to
    // combined makes the result invalid, and switching back makes it valid again.
    UpdateValid();
    View_.WizardChanged();
}

void TAicWizard::SetJointWavelength(double Nm) {
    // A NaN would pass through clamp, so it is refused first and the old joint stays. The joint is
    // applied while a table is loaded; one already cut at an earlier joint is not cut again.
    if (std::isfinite(Nm)) JointWavelength_ = std::clamp(Nm, 100.0, 2000.0);
}

void TAicWizard::SetUnit(int Index) {
    // Clamped before the narrowing cast: -1 gives 0, where the cast alone would give 255.
    AICPara_.UnitIndex =
        static_cast<std::uint8_t>(std::clamp(Index, 0, static_cast<int>(kv::IrradianceUnitNames.size()) - 1));
    View_.WizardChanged();
}

// Call this after a change of a Calculated flag or of the mode, since Save relies on the result.
void TAicWizard::UpdateValid() {
    const bool first = Lamps_[At(FirstLamp)].Calculated;
    AICPara_.Valid = Combined() ? first && Lamps_[At(SecondLamp)].Calculated : first;
}

// ---- Step 3: the lamp table ------------------------------------------------------------

// The library's answer comes through a C interface: its rows are checked
// against the buffers before any is read.
bool TAicWizard::CheckLampTable(const TLampTableRead &Read) {
    const auto rows = Read.RowCount;
    // The sign is tested first, so a negative row count never reaches the casts, where it would
    // wrap to a huge number.
    if (rows < 1 || rows > LampTableCapacity || static_cast<std::size_t>(rows) > Read.Wavelengths.size() ||
        static_cast<std::size_t>(rows) > Read.Values.size()) {
        Messages_.Error("The standard lamp table has " + std::to_string(rows) + " rows; 1 to " +
                        std::to_string(LampTableCapacity) + " can be used.");
        return false;
    }
    for (std::int32_t r = 0; r < rows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (!std::isfinite(Read.Wavelengths[i]) || !std::isfinite(Read.Values[i])) {
            Messages_.Error("Row " + std::to_string(r + 1) + " of the standard lamp table holds no number.");
            return false;
        }
        // Equal neighbours are refused too: 250, 260, 260 fails at row 3. LoadLamp and FitLamp
        // rely on this order when they take the first and last rows as the ends of the table.
        if (r > 0 && !(Read.Wavelengths[i] > Read.Wavelengths[i - 1])) {
            Messages_.Error("The wavelengths of the standard lamp table must rise from row to row; row " +
                            std::to_string(r + 1) + " does not.");
            return false;
        }
    }
    return true;
}

// Opens a table, checks it, cuts it to the part this lamp has to calibrate and hands it to
// UseTable. Cancelling changes nothing, but once a table has been chosen the old one is gone, even
// if the new one is then refused.
void TAicWizard::LoadLamp(int Lamp) {
    if (!S_ || Busy()) return;
    // Outside combined mode the second lamp plays no part, so the call merely clears it and opens
    // nothing.
    if (Lamp == SecondLamp && !Combined()) {
        ResetLamp(SecondLamp);
        View_.WizardChanged();
        return;
    }
    const TLampTableRead read = Tables_.Open();
    if (read.Result == 0) return; // no file chosen: the lamp stays as it was
    ResetLamp(Lamp);
    View_.WizardChanged();
    if (read.Result != 1) {
        Messages_.Error("The standard lamp table cannot be loaded" + (read.Error.empty() ? "." : ": " + read.Error));
        return;
    }
    if (!CheckLampTable(read)) return;

    std::vector<TLampPoint> table;
    for (std::int32_t r = 0; r < read.RowCount; ++r)
        table.push_back({read.Wavelengths[static_cast<std::size_t>(r)], read.Values[static_cast<std::size_t>(r)]});
    // Both ends are searched for, as the wavelengths need not rise with the pixel number.
    const auto [minIt, maxIt] = std::minmax_element(S_->Wavelengths.begin(), S_->Wavelengths.end());
    const double minWL = *minIt, maxWL = *maxIt;
    const double first = table.front().Wavelength, last = table.back().Wavelength;
    const double joint = JointWavelength_;

    if (Lamp == FirstLamp) {
        // Combined, the first lamp calibrates up to the joint.
        const double top = Combined() ? joint : maxWL;
        // Refuses a table that starts above top or ends below the instrument's range. Since first
        // is at most the joint after this test, the combined cut below keeps at least one point
        // and back() has something to return.
        if (first > top || last < minWL) {
            Messages_.Error(RangeMismatch);
            return;
        }
        if (Combined()) std::erase_if(table, [&](const TLampPoint &p) { return p.Wavelength > joint; });
        // With points every 50 nm from 250 to 1000 and a joint of 420, the points up to 400 remain
        // and the range ends at 400, so the fit is not used beyond its last point.
        const double end = Combined() ? std::min(table.back().Wavelength, joint) : std::min(last, maxWL);
        UseTable(Lamp, std::move(table), std::max(first, minWL), end);
    } else {
        // As last is not below the joint here, the cut that follows keeps at least the last point.
        if (first > maxWL || last < joint) {
            Messages_.Error(RangeMismatch);
            return;
        }
        // The second lamp calibrates from the joint on.
        std::erase_if(table, [&](const TLampPoint &p) { return p.Wavelength < joint; });
        // Read before the call, because the table is moved into an argument and front() might
        // otherwise meet an emptied vector. With points every 50 nm and a joint of 420 the range
        // starts at 450.
        const double start = std::max(table.front().Wavelength, joint);
        UseTable(Lamp, std::move(table), start, std::min(last, maxWL));
    }
}

// Turns the range in nm into pixels and stores the lamp once the checks have passed. ResetLamp
// must have run before: a refusal then leaves the lamp empty, and the table points are appended to
// an empty series.
void TAicWizard::UseTable(int Lamp, std::vector<TLampPoint> Points, double Start, double End) {
    if (static_cast<int>(Points.size()) < MinLampPoints) {
        Messages_.Error("The standard lamp table has " + std::to_string(Points.size()) +
                        (Points.size() == 1 ? " point" : " points") + " for " + LampName(Lamp) + "; at least " +
                        std::to_string(MinLampPoints) + " are needed for the fit.");
        return;
    }
    int p1 = kv::WavelengthToPixel(S_->WavCalPara, Start);
    int p2 = kv::WavelengthToPixel(S_->WavCalPara, End);
    // Where wavelengths fall with the pixel number, Start maps to the higher pixel.
    if (p1 > p2) std::swap(p1, p2);
    p1 = std::max(p1, 0);
    p2 = std::min(p2, S_->PixelCount - 1);
    // Clamping cannot rescue a range wholly off the detector: pixels -5 to -2 become 0 to -2 and
    // are refused here.
    if (p1 > p2) {
        Messages_.Error(RangeMismatch);
        return;
    }
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    lamp.Points = std::move(Points);
    lamp.WavelengthStart = Start;
    lamp.WavelengthEnd = End;
    lamp.PixelStart = p1;
    lamp.PixelEnd = p2;
    for (const TLampPoint &p : lamp.Points) Series_[At(Lamp)].Table.push_back({p.Wavelength, p.Irradiance});
    View_.WizardChanged();
}

// Fits the lamp's points and derives the report and the drawn curve from the result. With too few
// points it returns silently. Too many terms are refused before anything is cleared, so the
// previous fit survives that, but it does not survive a fit that fails.
void TAicWizard::FitLamp(int Lamp, int Terms) {
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    const int n = static_cast<int>(lamp.Points.size());
    if (n < MinLampPoints) return;
    Terms = std::clamp(Terms, 1, kv::MaxPolyTerms);
    // Equal numbers are refused as well: 6 terms can pass exactly through 6 points, and Delta
    // would then say nothing about the quality of the fit.
    if (n <= Terms) {
        Messages_.Error("PolyFit with " + std::to_string(Terms) + " terms needs more than " + std::to_string(Terms) +
                        " points; " + LampName(Lamp) + " has " + std::to_string(n) + ".");
        return;
    }
    lamp.FitTerms = 0;
    lamp.FitCoefs.fill(0);
    Reports_[At(Lamp)].clear();
    Series_[At(Lamp)].Fit.clear();
    const double first = lamp.Points.front().Wavelength, last = lamp.Points.back().Wavelength;
    // The wavelengths are scaled to -1 to 1 before fitting: for 250 to 1050 nm the centre is 650
    // and the half span 400, so 1050 becomes 1. High powers of the raw wavelengths would differ by
    // many orders of magnitude and cost the fit its precision.
    lamp.FitCentre = (first + last) / 2;
    lamp.FitHalfSpan = last > first ? (last - first) / 2 : 1;
    std::vector<double> t, y;
    for (const TLampPoint &p : lamp.Points) {
        t.push_back((p.Wavelength - lamp.FitCentre) / lamp.FitHalfSpan);
        y.push_back(p.Irradiance);
    }
    try {
        lamp.FitCoefs = kv::FitPolynomial(n, Terms, t, y);
    } catch (const kv::FitError &e) {
        lamp.FitCoefs.fill(0);
        View_.WizardChanged();
        Messages_.Error(e.what());
        return;
    }
    // Set only after success, as 0 tells Calculate that there is no fit. It must also precede the
    // calls below, which loop over FitTerms: with 0, WavelengthCoefficients would return an empty
    // vector.
    lamp.FitTerms = Terms;

    auto &report = Reports_[At(Lamp)];
    report.push_back(Lamp == FirstLamp ? "Standard Light Source 1 Curve Fitting Coefficients"
                                       : "Standard Light Source 2 Curve Fitting Coefficients");
    // The report gives the polynomial in powers of the wavelength itself, with A1 as the constant
    // term. It is for display; Calculate keeps to the scaled form.
    const std::vector<double> coefs = lamp.WavelengthCoefficients();
    for (int k = 1; k <= Terms; ++k)
        report.push_back("A" + std::to_string(k) + ":  " + Text(coefs[static_cast<std::size_t>(k - 1)]));
    auto &fit = Series_[At(Lamp)].Fit;
    for (int p = 0; p + 1 < n; ++p) {
        const double from = lamp.Points[static_cast<std::size_t>(p)].Wavelength;
        const double step = (lamp.Points[static_cast<std::size_t>(p) + 1].Wavelength - from) / 10;
        // Both ends are included, giving eleven points per interval: 250 to 260 nm yields 250, 251
        // and so on up to 260. An inner table point therefore appears twice.
        for (int s = 0; s <= 10; ++s) fit.push_back({from + s * step, lamp.FittedIrradiance(from + s * step)});
    }
    double delta = 0;
    // Delta is the mean absolute deviation: misses of 0.1 and 0.3 at two points would give 0.2.
    for (const TLampPoint &p : lamp.Points) delta += std::fabs(lamp.FittedIrradiance(p.Wavelength) - p.Irradiance);
    report.push_back("Delta = " + Text(delta / n));
    report.push_back("---------------");
    View_.WizardChanged();
}

// ---- Step 4: the exposure ------------------------------------------------------------

void TAicWizard::SetRequestedExposure(std::int32_t Value) { RequestedExposure_ = SetMeasureExposure(*S_, Value); }

// Takes milliseconds and works in whole microseconds: 2.5 becomes 2500, and 0 or less becomes 1.
// The lamp keeps the value SetMeasureExposure returned, which is also what its later captures ask
// for.
void TAicWizard::SetExposure(int Lamp, double Milliseconds) {
    if (!S_ || Busy() || !std::isfinite(Milliseconds)) return;
    SetRequestedExposure(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(kv::Round(Milliseconds * 1000), 1, INT32_MAX)));
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    // Spectra taken at another exposure no longer fit the lamp's.
    if (lamp.Exposure != RequestedExposure_) lamp.RawTaken = lamp.DarkTaken = false;
    lamp.Exposure = RequestedExposure_;
    View_.WizardChanged();
}

// ---- Steps 5 and 6: the acquisitions --------------------------------------------------

std::string &TAicWizard::StepCaption(int Lamp, TCapture Capture) { return Captions_[At(Lamp)][At(Capture)]; }

const std::string &TAicWizard::Caption(int Lamp, TCapture Capture) const { return Captions_[At(Lamp)][At(Capture)]; }

void TAicWizard::StartTimer() {
    StartStepTimer(
        Timer_, TickInterval, Messages_, [this] { Tick(); }, [this] { EndStep(std::string(Idle)); });
}

// A click on a capture's button: a second click stops the capture running;
// otherwise the lamp's exposure must be set. The lamp to capture, or null.
TStandardLamp *TAicWizard::BeginCapture(int Lamp, TCapture Capture) {
    // Comes before the Busy test, which would otherwise turn away the click meant to stop the
    // step.
    if (Running(Lamp, Capture)) {
        Request.MeasureRequested = 0;
        EndStep(std::string(Idle));
        return nullptr;
    }
    if (!S_ || Busy()) return nullptr;
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    if (lamp.Exposure <= 0) {
        Messages_.Error("Set the exposure time of " + LampName(Lamp) + " first (Step 4).");
        return nullptr;
    }
    // The other lamp may have been captured last, at a different exposure.
    SetRequestedExposure(lamp.Exposure);
    // The timer callbacks take no arguments and find their step through these two members.
    StepLamp_ = Lamp;
    StepCapture_ = Capture;
    return &lamp;
}

void TAicWizard::StartRaw(int Lamp, int DelayMinutes) {
    TStandardLamp *lamp = BeginCapture(Lamp, TCapture::Raw);
    if (!lamp) return;
    std::fill(lamp->Raw.begin(), lamp->Raw.end(), 0.0);
    std::fill(lamp->Net.begin(), lamp->Net.end(), 0.0);
    // A dark counts only for the raw spectrum it follows, so a new raw capture withdraws both
    // flags. The old Dark values stay in the array but are no longer used.
    lamp->RawTaken = lamp->DarkTaken = false;
    // Limited to one hour: 5 minutes give 300 seconds, 90 give 3600, and a negative delay gives 0,
    // which measures at once.
    DelaySeconds_ = std::clamp(DelayMinutes, 0, 60) * 60;
    if (DelaySeconds_ > 0) {
        Phase_ = TPhase::Delay;
        ElapsedMs_ = 0;
        StepCaption(Lamp, TCapture::Raw) = kv::SecondsToMinSec(DelaySeconds_);
        StartTimer();
    } else {
        BeginWait();
    }
    View_.WizardChanged();
}

// Clears the dark data alone, so a dark can be repeated against the same raw spectrum. Net keeps
// its values until Complete subtracts the new dark.
void TAicWizard::StartDark(int Lamp) {
    TStandardLamp *lamp = BeginCapture(Lamp, TCapture::Dark);
    if (!lamp) return;
    std::fill(lamp->Dark.begin(), lamp->Dark.end(), 0.0);
    lamp->DarkTaken = false;
    BeginWait();
    View_.WizardChanged();
}

// Entry to the wait for steps without a delay. DelayTick makes the same change itself but leaves
// out StartTimer, since its timer is already running.
void TAicWizard::BeginWait() {
    Phase_ = TPhase::Wait;
    StepCaption(StepLamp_, StepCapture_) = Waiting;
    StartTimer();
    RequestMeasurement();
}

// The light may have changed since the last measurement (the lamp covered
// for its dark): frames of an earlier grab must not go into this one.
void TAicWizard::RequestMeasurement() {
    Grab_.EndRunningGrab();
    RequestMeasureFrame(Request, Grab_, TGrabSubMode::Calibration);
    WaitTicks_ = 0;
    // Restarted here so that a delay before the measurement does not count towards the time-out.
    // WaitTick compares TimeoutTicks_ as seconds.
    ElapsedMs_ = 0;
    TimeoutTicks_ = MeasureTimeoutSeconds(RequestedExposure_, S_->AverageCount);
}

void TAicWizard::Tick() {
    switch (Phase_) {
    case TPhase::Delay: DelayTick(); break;
    case TPhase::Wait: WaitTick(); break;
    // A tick that arrives while no step is under way just stops the timer.
    default: Timer_.Stop(); break;
    }
}

void TAicWizard::DelayTick() {
    // Time is counted in ticks, not read from a clock, so late ticks lengthen the delay.
    ElapsedMs_ += TickInterval.count();
    if (ElapsedMs_ < std::int64_t{DelaySeconds_} * 1000) {
        // Whole elapsed seconds are subtracted: 1500 ms into a 60 second delay the caption shows
        // 59 seconds, and at 59999 ms it shows 1.
        StepCaption(StepLamp_, StepCapture_) = kv::SecondsToMinSec(DelaySeconds_ - static_cast<int>(ElapsedMs_ / 1000));
    } else {
        Phase_ = TPhase::Wait;
        StepCaption(StepLamp_, StepCapture_) = Waiting;
        RequestMeasurement();
    }
    View_.WizardChanged();
}

// A frame that has come is taken before the time-out is looked at, so the
// tick on which both happen completes the step.
void TAicWizard::WaitTick() {
    ++WaitTicks_;
    ElapsedMs_ += TickInterval.count();
    StepCaption(StepLamp_, StepCapture_) = Waiting;
    switch (MeasuredFrame(Request, RequestedExposure_)) {
    case TMeasuredFrame::Ready: Complete(); return;
    case TMeasuredFrame::OtherExposure:
        // The frame belongs to another exposure, so the setting and the request are repeated.
        // ElapsedMs_ runs on, so an instrument that never follows still ends in the time-out.
        SetRequestedExposure(RequestedExposure_);
        RequestMeasureFrame(Request, Grab_, TGrabSubMode::Calibration);
        break;
    default: break;
    }
    if (ElapsedMs_ > std::int64_t{TimeoutTicks_} * 1000) {
        // The request stays open; the next one replaces it.
        EndStep(std::string(AicTimedOutCaption));
        return;
    }
    View_.WizardChanged();
}

void TAicWizard::Complete() {
    TStandardLamp &lamp = Lamps_[At(StepLamp_)];
    // The shorter array bounds the copy, so a frame of another length cannot run past either one.
    const std::size_t n = std::min(lamp.Net.size(), Request.MeasureBuffer.size());
    if (StepCapture_ == TCapture::Raw) {
        for (std::size_t i = 0; i < n; ++i) lamp.Net[i] = lamp.Raw[i] = Request.MeasureBuffer[i];
        // The net spectrum is the raw one until a dark is taken after it.
        lamp.RawTaken = true;
        lamp.DarkTaken = false;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            lamp.Dark[i] = Request.MeasureBuffer[i];
            // Computed from Raw, so smoothing applied to Net before this dark is undone.
            lamp.Net[i] = lamp.Raw[i] - lamp.Dark[i];
        }
        lamp.DarkTaken = true;
    }
    // Drawn before EndStep, which tells the view to refresh.
    DrawNet(StepLamp_);
    EndStep(std::string(Idle));
}

// Common end of a step, whether completed, stopped or timed out. The phase must return to idle
// here before another capture can begin.
void TAicWizard::EndStep(std::string Caption) {
    Timer_.Stop();
    StepCaption(StepLamp_, StepCapture_) = std::move(Caption);
    Phase_ = TPhase::Idle;
    View_.WizardChanged();
}

// The lamp's range of the net spectrum; all of it before a table is loaded.
void TAicWizard::DrawNet(int Lamp) {
    // Callers make sure that there is a spectrometer. Measured also holds the check curve of
    // Calculate, so drawing the net spectrum replaces that curve.
    const TStandardLamp &lamp = Lamps_[At(Lamp)];
    auto &series = Series_[At(Lamp)].Measured;
    series.clear();
    const std::int32_t first = lamp.Loaded() ? lamp.PixelStart : 0;
    const std::int32_t last = lamp.Loaded() ? lamp.PixelEnd : S_->PixelCount - 1;
    for (std::int32_t i = first; i <= last; ++i)
        series.push_back({S_->Wavelengths.at(static_cast<std::size_t>(i)), lamp.Net.at(static_cast<std::size_t>(i))});
}

// ---- Step 7: smoothing and the coefficients --------------------------------------------

void TAicWizard::Smooth(int Lamp, int Box) {
    if (!S_ || Busy()) return;
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    // Starts from Net as it stands, so repeated calls smooth further. Raw and Dark are left alone
    // for UnSmooth to rebuild from.
    BoxCarSmooth(lamp.Net, static_cast<int>(lamp.Net.size()) - 1, Box);
    DrawNet(Lamp);
    View_.WizardChanged();
}

void TAicWizard::UnSmooth(int Lamp) {
    if (!S_ || Busy()) return;
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    // DarkTaken decides, because after a new raw capture Dark can still hold an older spectrum.
    // Raw 1200 and a valid dark of 200 give 1000; without one the result is 1200.
    for (std::size_t i = 0; i < lamp.Net.size(); ++i) lamp.Net[i] = lamp.Raw[i] - (lamp.DarkTaken ? lamp.Dark[i] : 0.0);
    DrawNet(Lamp);
    View_.WizardChanged();
}

// Computes a lamp's coefficients on a copy and stores them at the end, so a refusal leaves the
// earlier array intact. The preconditions are tested in the order of the wizard's steps, and the
// message names the first one missing.
void TAicWizard::Calculate(int Lamp) {
    if (!S_ || Busy()) return;
    if (Lamp == SecondLamp && !Combined()) return;
    TStandardLamp &lamp = Lamps_[At(Lamp)];
    const std::string name = LampName(Lamp);
    std::string missing;
    if (!lamp.Loaded())
        missing = "Load the table of " + name + " first (Step 3).";
    else if (lamp.FitTerms == 0)
        missing = "Fit the table of " + name + " first (Step 3, PolyFit).";
    else if (lamp.Exposure <= 0)
        missing = "Set the exposure time of " + name + " first (Step 4).";
    else if (!lamp.RawTaken)
        missing = "Acquire the raw data of " + name + " first (Step 5).";
    else if (!lamp.DarkTaken)
        missing = "Acquire the dark data of " + name + " after its raw data (Step 6).";
    if (!missing.empty()) {
        Messages_.Error(missing);
        return;
    }

    // Counts per second per unit of irradiance. A pixel where the fitted
    // lamp gives no irradiance, or the net spectrum no signal, stays
    // uncalibrated (-1). The check drawing shows the irradiance that the
    // coefficients make of the measured (unsmoothed) net spectrum, 0 where
    // they calibrate nothing.
    kv::T1DRealArray coefs = AICPara_.Coefs;
    TChartPoints check;
    const double exposure = lamp.Exposure;
    int uncalibrated = 0, firstUncalibrated = -1;
    // Pixels outside this range keep their values in the copy, which lets two lamps fill their
    // parts of one array. A pixel in both ranges takes the lamp calculated last.
    for (std::int32_t i = lamp.PixelStart; i <= lamp.PixelEnd; ++i) {
        const auto p = static_cast<std::size_t>(i);
        const double wavelength = S_->Wavelengths.at(p);
        const double l = lamp.FittedIrradiance(wavelength);
        // 1e6 converts the exposure from microseconds to seconds: 500 net counts in 10000
        // microseconds at a fitted irradiance of 2 give 25000.
        const double coef = 1e6 * lamp.Net.at(p) / (exposure * l);
        double e = 0;
        // The quotient is formed before its divisor is tested, so a zero irradiance may have
        // produced infinity or NaN; such values are rejected here. The last test also catches a
        // quotient that underflowed to 0.
        if (l > 0 && lamp.Net[p] > 0 && std::isfinite(coef) && coef > 0) {
            coefs.at(p) = coef;
            e = 1e6 * kv::ConvertDataGain(S_->DataGain, lamp.Raw.at(p) - lamp.Dark.at(p)) / (exposure * coef);
        } else {
            coefs.at(p) = -1.0;
            if (uncalibrated++ == 0) firstUncalibrated = i;
        }
        check.push_back({wavelength, e});
    }
    const int pixels = lamp.PixelEnd - lamp.PixelStart + 1;
    // This case still runs on to the assignments below: the range is stored as -1 and Calculated
    // becomes false. The noise test is reached when at least one pixel has a coefficient, and it
    // accepts exactly half: 500 of 1000 pixels pass, 499 do not.
    if (uncalibrated == pixels) {
        Messages_.Error("No pixel of the range of " + name +
                        " could be calibrated: the fitted lamp or the net spectrum is not above 0 anywhere.");
    } else if (const TNetSignal signal = lamp.NetSignal(); signal.WithSignal * 2 < signal.Pixels) {
        // Coefficients of noise would be saved as a calibration: refused.
        Messages_.Error("Only " + std::to_string(signal.WithSignal) + " of the " + std::to_string(signal.Pixels) +
                        " pixels of " + name + " (" + std::to_string(100 * signal.WithSignal / signal.Pixels) +
                        " %) hold a net signal above its noise (" + Text(signal.Threshold) +
                        " counts): no coefficients are calculated. Was the lamp covered when the dark data were "
                        "taken? Acquire the dark data again (Step 6) and calculate again.");
        // The previous coefficients stay in AICPara_, but clearing this flag makes them invalid,
        // so Save turns them away.
        lamp.Calculated = false;
        UpdateValid();
        View_.WizardChanged();
        return;
    }
    AICPara_.Coefs = std::move(coefs);
    Series_[At(Lamp)].Measured = std::move(check);
    // One calibrated pixel is enough here; the others keep -1 and are reported below.
    lamp.Calculated = uncalibrated < pixels;
    UpdateValid();
    View_.WizardChanged();
    if (uncalibrated > 0 && uncalibrated < pixels) {
        Messages_.Error(std::to_string(uncalibrated) + " of the " + std::to_string(pixels) + " pixels of " + name +
                        " (the first is pixel " + std::to_string(firstUncalibrated) + ", " +
                        Text(S_->Wavelengths.at(static_cast<std::size_t>(firstUncalibrated))) +
                        " nm) stay uncalibrated: the fitted lamp or the net spectrum is not above 0 there.");
    }
}

// ---- Step 8: the save ----------------------------------------------------------------------

void TAicWizard::Save() {
    if (!S_ || Busy()) return;
    // Valid already takes the mode into account, so one test covers both a single lamp and a pair.
    if (!AICPara_.Valid) {
        Messages_.Error(std::string(SaveFailed) + "\rCalculate the coefficients of " +
                        (Combined() ? "both standard lamps" : "the standard lamp") + " first (Step 7).");
        return;
    }
    // Exactly 1 means success; any other answer is reported as a failure.
    if (S_->SaveAICCalPara(AICPara_) == 1)
        Messages_.Information(Saved);
    else
        Messages_.Error(SaveFailed);
}

} // namespace lumeris
