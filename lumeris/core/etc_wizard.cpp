/*
 * Takes an exposure list through measurement, fit and save. Show overrides the device's
 * acquisition settings and Close puts them back. StartClick begins a list run, or in automatic
 * mode a search that fills the list and then hands over to the list run. From there each Tick
 * polls the one shared Request, and a step goes on only when its frame is in. ImportList skips the
 * measuring and joins at Fit. Rows_ holds texts that Fit and Save parse afresh, and SaveEnabled_,
 * set only at the end of a completed Fit, gates Save.
 */
#include "etc_wizard.h"

#include "cell_numbers.h"
#include "kv_dataops.h"
#include "kv_real_text.h"
#include "kv_rounding.h"
#include "measure_steps.h"
#include "number_forms.h"
#include "spectrometer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumeris {

namespace {

constexpr std::string_view NoSpectrometer = "Please Set Camera and Spectrometer first!";
constexpr std::string_view SearchFailed = "Can not automatically Set exposure time.";
// Shown together with DataSaveFailed when the device save fails, because one call stores both
// parts. DataSaveFailed alone heads a refusal made before anything is stored.
constexpr std::string_view CoeffSaveFailed = "Saving ETC Calibration Coeff Error!";
constexpr std::string_view DataSaveFailed = "Saving ETC Calibration Data Error!";
constexpr std::string_view Saved = "ETC Calibration Coefficients and Data saved to the device.";

std::string NoOutput(int Row) {
    return "There is no measured CCD Output at Row:" + std::to_string(Row) +
           "; run the calibration or import a list first.";
}

// The polynomial with Coefs[0..Terms-1] at x, highest term first.
double Evaluate(const kv::TPolyCoefs &Coefs, int Terms, double x) {
    // Horner's scheme: coefficients 1, 2, 3 at x = 2 run 3, then 3 x 2 + 2 = 8, then 8 x 2 + 1 =
    // 17. With no terms the sum stays 0.
    double sum = 0;
    for (int k = Terms - 1; k >= 0; --k) sum = sum * x + Coefs[static_cast<std::size_t>(k)];
    return sum;
}

// "Row 7", "Rows 1 to 30", "Rows 3, 5 and 7 to 30" for ascending rows.
std::string RowsText(const std::vector<int> &Rows) {
    // Consecutive rows are first collapsed into runs, then joined. Rows 3, 5, 7, 8, 9 give the
    // runs "3", "5", "7 to 9" and the text "Rows 3, 5 and 7 to 9". Unsorted input would split the
    // runs, so callers must keep the rows ascending.
    std::vector<std::string> runs;
    for (std::size_t i = 0; i < Rows.size();) {
        std::size_t j = i;
        while (j + 1 < Rows.size() && Rows[j + 1] == Rows[j] + 1) ++j;
        runs.push_back(std::to_string(Rows[i]) + (j > i ? " to " + std::to_string(Rows[j]) : ""));
        i = j + 1;
    }
    // Decided by the number of rows, not of runs: rows 1 and 2 are a single run but still read
    // "Rows 1 to 2".
    std::string text = Rows.size() == 1 ? "Row " : "Rows ";
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (k > 0) text += k + 1 == runs.size() ? " and " : ", ";
        text += runs[k];
    }
    return text;
}

// Changes only a leading a to z, whatever the locale; Save uses it to turn a table problem into a
// sentence.
std::string Capitalised(std::string Text) {
    if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = static_cast<char>(Text[0] - 'a' + 'A');
    return Text;
}

} // namespace

TEtcWizard::TEtcWizard(TSpectrometer *Spectrometer, IMeasureGrab &Grab, ITimer &Timer, IUserMessages &Messages,
                       IEtcWizardView &View)
    : S_(Spectrometer), Grab_(Grab), Timer_(Timer), Messages_(Messages), View_(View), Rows_(DefaultRows),
      CoefTexts_(DefaultPolyTerms) {
    // No frame is awaited until RequestMeasurement opens a request.
    Request.MeasureRequested = 0;
}

// ---- Showing and closing -----------------------------------------------------

bool TEtcWizard::Show() {
    if (!S_) return false;
    Timer_.Stop();
    State_ = TState::Idle;
    // A longer imported list is cut back to the default length. Exposure texts from an earlier
    // showing stay, apart from row 1, while all outputs go.
    Rows_.resize(DefaultRows);
    for (auto &row : Rows_) row.Output.clear();
    Rows_.front().Exposure = std::to_string(MinET());
    ClearSeries();
    ClearFit();
    SaveEnabled_ = false;
    PolyTermsEnabled_ = false;

    // These must be read before the Set calls below overwrite them. Close has to run before the
    // next Show, or the wizard's own values would be taken as the ones to restore.
    SavedAverageCount_ = S_->AverageCount;
    SavedAutoDark_ = S_->AutoDark;
    SavedETC_ = S_->ETCStatus;
    SavedRRC_ = S_->RRCStatus;
    SavedCIE_ = S_->CIEFlag;
    Shown_ = true;
    S_->SetAverageFrameNum(WizardAverageCount);
    S_->SetAutoDarkStatus(true);
    S_->SetETCStatus(false);
    S_->SetRRCStatus(false);
    S_->SetCIEFlag(false);
    View_.ShowDataPage();
    View_.WizardChanged();
    return true;
}

void TEtcWizard::Close() {
    Timer_.Stop();
    State_ = TState::Idle;
    // Nobody waits for a frame any more.
    Request.MeasureRequested = 0;
    // Shown_ makes the restore happen once per Show; a second Close, or one without a Show, leaves
    // the device settings alone.
    if (!S_ || !Shown_) return;
    Shown_ = false;
    S_->SetAverageFrameNum(SavedAverageCount_);
    S_->SetAutoDarkStatus(SavedAutoDark_);
    S_->SetETCStatus(SavedETC_);
    S_->SetRRCStatus(SavedRRC_);
    S_->SetCIEFlag(SavedCIE_);
}

// ---- The exposure list ---------------------------------------------------------

std::int32_t TEtcWizard::MinET() const { return S_ ? std::max(S_->MinExposureTime, 1) : 1; }

// Only StartClick and ImportList read the mode, so a switch during a run does not change that run.
void TEtcWizard::SetAutomatic(bool On) {
    Automatic_ = On;
    View_.WizardChanged();
}

// Row 0 or a row past the end throws std::out_of_range from at(), since 0 - 1 wraps to a huge
// index.
const TEtcListRowText &TEtcWizard::Row(int Row) const { return Rows_.at(static_cast<std::size_t>(Row - 1)); }

// Takes the text unchecked; StartClick, Fit and Save each parse it when they need a number.
void TEtcWizard::SetExposureText(int Row, std::string Text) {
    Rows_.at(static_cast<std::size_t>(Row - 1)).Exposure = std::move(Text);
}

void TEtcWizard::SetETMinMax() {
    try {
        FillExposuresFromEnds(Rows_, MinET());
    } catch (const std::invalid_argument &e) {
        Messages_.Error(e.what());
    }
    View_.WizardChanged();
}

void TEtcWizard::SetETMax() {
    try {
        FillExposuresFromMax(Rows_, MinET());
    } catch (const std::invalid_argument &e) {
        Messages_.Error(std::string("Fail Set ET\r") + e.what());
    }
    View_.WizardChanged();
}

void TEtcWizard::ImportList(std::string_view Content) {
    // An import replaces Rows_, which a list run is indexing with CurrentRow_, so it has to wait
    // until the run ends. S_ is needed below for the gain and the ceiling.
    if (!S_ || Running()) return;
    for (auto &row : Rows_) {
        row.Output.clear();
        if (Automatic_) row.Exposure.clear();
    }
    std::vector<TEtcListRow> read;
    try {
        read = ReadEtcList(Content);
    } catch (const EtcListFormatError &e) {
        ClearSeries();
        View_.WizardChanged();
        Messages_.Error(e.what());
        return;
    }
    // The old rows are replaced only after the whole file has been read, so a bad file cannot
    // leave half a new list.
    Rows_.assign(read.size(), {});
    SeriesData_ = {{0, 0}};
    SaturatedRows_.clear();
    // A list holds only the mean output: at the ceiling, every pixel was.
    const double ceiling = kv::ConvertDataGain(S_->DataGain, S_->MaxPixelValue);
    for (std::size_t i = 0; i < read.size(); ++i) {
        Rows_[i] = {kv::FormatGeneral15(read[i].Output), std::to_string(read[i].Exposure)};
        SeriesData_.push_back({static_cast<double>(read[i].Exposure), read[i].Output});
        // Without the check for a positive MaxPixelValue, a device that reports none would have
        // every row with a non-negative output flagged.
        if (S_->MaxPixelValue > 0 && read[i].Output >= ceiling) SaturatedRows_.push_back(static_cast<int>(i) + 1);
    }
    // "Expected Data" runs straight from the origin to the last row.
    SeriesLine_ = {{0, 0}, SeriesData_.back()};
    State_ = TState::Idle;
    View_.ShowDataPage();
    // Set before Fit so that the number of terms can still be changed if this fit fails.
    PolyTermsEnabled_ = true;
    Fit();
    View_.WizardChanged();
    TellSaturatedRows();
}

// ---- The run -------------------------------------------------------------------

std::string_view TEtcWizard::Caption() const {
    switch (State_) {
    case TState::Search: return "Set AuoExposure Time...Stop";
    case TState::ListRun: return "ETC Calib Running...Stop";
    case TState::Finished: return "ETC Calibration Finished";
    default: return "Start ETC Calibration";
    }
}

// Needs a spectrometer. The value is raised to MinET, and what SetMeasureExposure returns is kept,
// because MeasurementReady compares incoming frames with it.
void TEtcWizard::SetRequestedExposure(std::int64_t Value) {
    RequestedExposure_ = SetMeasureExposure(*S_, std::max<std::int64_t>(Value, MinET()));
}

void TEtcWizard::StartTimer() {
    StartStepTimer(
        Timer_, StepInterval, Messages_, [this] { Tick(); },
        [this] {
            State_ = TState::Idle;
            View_.WizardChanged();
        });
}

void TEtcWizard::RequestMeasurement() {
    // The wait is counted per request, so each row, and each repeat of a row, gets the full time
    // limit.
    WaitedMs_ = 0;
    RequestMeasureFrame(Request, Grab_, TGrabSubMode::Calibration);
}

bool TEtcWizard::MeasurementReady() {
    switch (MeasuredFrame(Request, RequestedExposure_)) {
    case TMeasuredFrame::Waiting: {
        // A device that sends nothing, with no fault reported, ends the run
        // too; the step timer's failure path shows why.
        WaitedMs_ += StepInterval.count();
        const int limit = MeasureTimeoutSeconds(RequestedExposure_, S_->AverageCount);
        // Time is counted in ticks, not by a clock. With a limit of 30 s and the 1000 ms interval,
        // ticks 1 to 30 return false and tick 31 throws.
        if (WaitedMs_ <= std::int64_t{limit} * 1000) return false;
        // Withdrawn before the throw, so that no request stays open after the run has ended.
        Request.MeasureRequested = 0;
        throw std::runtime_error("No frame came from the spectrometer within " + std::to_string(limit) +
                                 " s: the ETC calibration has stopped.");
    }
    case TMeasuredFrame::OtherExposure:
        // The frame was taken at another exposure, so its mean would belong to the wrong row or
        // search step. The exposure is set again and a new frame asked for; the caller sees false
        // and leaves the timer running.
        SetRequestedExposure(RequestedExposure_);
        RequestMeasurement();
        return false;
    default: return true;
    }
}

void TEtcWizard::ClearSeries() {
    SeriesData_.clear();
    SeriesLine_.clear();
    SeriesFitted_.clear();
}

void TEtcWizard::StartClick(const TStartInput &Input) {
    // This covers Finished too: a click there only returns to Idle, and the next click starts a
    // run.
    if (State_ != TState::Idle) {
        // A pending request completes unseen.
        Timer_.Stop();
        State_ = TState::Idle;
        View_.WizardChanged();
        return;
    }
    if (!S_) {
        Messages_.Error(NoSpectrometer);
        return;
    }
    // The dispatch averages start..end; equal ends take the next pixel too.
    const std::int32_t start = Input.StartPixel;
    // The widened end is checked against the last pixel as well. With 2048 pixels, 2047 to 2047
    // becomes 2047 to 2048 and is refused, while the message shows the numbers as entered.
    const std::int32_t end = Input.EndPixel == start ? start + 1 : Input.EndPixel;
    const std::int32_t last = S_->PixelCount - 1;
    if (start < 0 || end < start || end > last) {
        Messages_.Error("The reference pixel range " + std::to_string(Input.StartPixel) + " to " +
                        std::to_string(Input.EndPixel) + " does not lie within the pixels 0.." + std::to_string(last) +
                        ".");
        return;
    }
    // SearchStep divides the measured mean by the target, so 0 must not get through.
    if (Automatic_ && Input.TargetOutput <= 0) {
        Messages_.Error("The Maximum CCD Output must be above 0.");
        return;
    }
    if (!Automatic_) {
        // A row the device cannot take would be measured at another
        // exposure than the fit is told.
        const std::int64_t max = std::max(S_->MaxExposureTime, MinET());
        for (int r = 1; r <= RowCount(); ++r) {
            const auto exposure = kv::ParseInteger(Row(r).Exposure);
            if (!exposure || *exposure < MinET() || *exposure > max) {
                // Rows are checked before any text or series is cleared, so a refused start leaves
                // the previous results on view.
                View_.SelectRow(r);
                Messages_.Error(exposure ? InvalidExposureMessage(r) + " The spectrometer takes " +
                                               std::to_string(MinET()) + " to " + std::to_string(max) + " us."
                                         : InvalidExposureMessage(r));
                return;
            }
        }
    }
    Request.MeasureStartPixel = start;
    Request.MeasureEndPixel = end;
    ClearSeries();
    for (auto &row : Rows_) {
        row.Output.clear();
        // The search fills the exposures in again from what it finds; in manual mode they are the
        // user's input and stay.
        if (Automatic_) row.Exposure.clear();
    }
    if (Automatic_) {
        TargetOutput_ = Input.TargetOutput;
        Tried_.clear();
        SearchSteps_ = 0;
        SetRequestedExposure(MinET());
        // What goes in is the exposure the device call returned, not the one asked for, so that
        // later comparisons match.
        Tried_.insert(RequestedExposure_);
        StartTimer();
        RequestMeasurement();
        State_ = TState::Search;
        View_.WizardChanged();
    } else {
        StartListRun();
    }
}

void TEtcWizard::StartListRun() {
    SaturatedRows_.clear();
    // The chart starts at the origin, which Fit also takes as its first point.
    SeriesData_ = {{0, 0}};
    SeriesLine_ = {{0, 0}};
    CurrentRow_ = 1;
    // The cell holds an integer here: StartClick has checked it in manual mode, and
    // FillFromMaxExposure has written it after a search.
    SetRequestedExposure(CellToInteger(Rows_.front().Exposure));
    RequestMeasurement();
    StartTimer();
    View_.ShowDataPage();
    State_ = TState::ListRun;
    View_.WizardChanged();
}

void TEtcWizard::Tick() {
    switch (State_) {
    case TState::Search: SearchStep(); break;
    case TState::ListRun: ListRunStep(); break;
    // A tick that arrives in Idle or Finished only stops the timer.
    default: Timer_.Stop(); break;
    }
}

void TEtcWizard::ListRunStep() {
    if (!MeasurementReady()) return;
    // Stopped while the result is handled; the branch for a further row starts it again, and after
    // the last row it stays off.
    Timer_.Stop();
    const double mean = Request.MeasureMean;
    TEtcListRowText &row = Rows_[static_cast<std::size_t>(CurrentRow_ - 1)];
    row.Output = FormatPattern(mean, "0.###");
    // The row lists the exposure it was measured at (the device's own step),
    // so the fit and the saved table hold what was measured.
    if (kv::ParseInteger(row.Exposure) != Request.FrameExposure) row.Exposure = std::to_string(Request.FrameExposure);
    SeriesData_.push_back({static_cast<double>(Request.FrameExposure), mean});
    // The peak is tested rather than the mean, since a single pixel at the ceiling already
    // distorts the mean. Rows are added in measuring order, which keeps the list ascending for
    // RowsText.
    if (S_->MaxPixelValue > 0 && Request.MeasurePeak >= S_->MaxPixelValue) SaturatedRows_.push_back(CurrentRow_);
    if (CurrentRow_ < RowCount()) {
        ++CurrentRow_;
        // A row edited into no number during the run counts as 0: the
        // minimum exposure.
        SetRequestedExposure(kv::ParseInteger(Row(CurrentRow_).Exposure).value_or(0));
        RequestMeasurement();
        StartTimer();
        View_.WizardChanged();
        return;
    }
    // The straight line of expected data runs from the origin to the last measured point.
    SeriesLine_.push_back(SeriesData_.back());
    PolyTermsEnabled_ = true;
    State_ = TState::Finished;
    View_.ShowDataPage();
    Fit();
    View_.WizardChanged();
    TellSaturatedRows();
}

// Said once per run or import, before its calibration can be saved: the
// fit of saturated rows does not describe the sensor.
void TEtcWizard::TellSaturatedRows() {
    if (SaturatedRows_.empty()) return;
    // Selected before the message, so the first affected row is marked while the user reads it.
    View_.SelectRow(SaturatedRows_.front());
    const bool one = SaturatedRows_.size() == 1;
    Messages_.Error(RowsText(SaturatedRows_) + (one ? " is" : " are") + " saturated: the CCD output reaches the " +
                    "sensor's largest value (" + std::to_string(S_->MaxPixelValue) +
                    "), where it no longer grows with the exposure time, so an ETC calibration from " +
                    (one ? "this row" : "these rows") +
                    " would be wrong. Shorten the exposure times or weaken the light, and run the calibration "
                    "again before saving it.");
}

void TEtcWizard::SearchStep() {
    if (!MeasurementReady()) return;
    Timer_.Stop();
    const double mean = Request.MeasureMean;
    const double target = TargetOutput_;
    // With a target of 4000, means from 4000 to 4080 are accepted. The band lies wholly above the
    // target, so a mean of 3999 goes on searching.
    if (target <= mean && mean <= TargetBand * target) {
        MaxExposure_ = Request.FrameExposure;
        FillFromMaxExposure();
        StartListRun();
        return;
    }
    const std::int64_t min = MinET();
    // Keeps the upper limit from falling below the lower one if the device reports them that way.
    const std::int64_t max = std::max(S_->MaxExposureTime, S_->MinExposureTime);
    const double ratio = mean / target;
    std::int64_t next = 0;
    // Scaling this close to the target would round back to the same step. At 500 us, a minimum of
    // 10 and a ratio of 0.995, it gives about 502 and so 500 again; moving by one minimum gives
    // 510.
    if (std::fabs(ratio - 1) < 0.01) {
        next = RequestedExposure_ - (ratio > 1 ? 1 : ratio < 1 ? -1 : 0) * min;
    } else {
        // No light at all, or more exposure than the device has: its longest.
        const double scaled = RequestedExposure_ / ratio;
        // Output is taken as proportional to exposure: 500 us at half the target gives 1000 us.
        // The result is cut to a multiple of the minimum. A ratio of 0 makes the quotient
        // infinite, and the test for a positive ratio sends that case to the maximum.
        next = ratio > 0 && scaled < static_cast<double>(max) ? kv::Round(scaled) / min * min : max;
    }
    next = std::max(next, min);
    // An exposure measured before would start a cycle that never ends.
    if (++SearchSteps_ >= MaxSearchSteps || Tried_.contains(static_cast<std::int32_t>(next))) {
        GiveUpSearch();
        return;
    }
    SetRequestedExposure(next);
    // Checked again after setting, because the device call may return an exposure other than the
    // one asked for, and that one may have been measured already.
    if (!Tried_.insert(RequestedExposure_).second) {
        GiveUpSearch();
        return;
    }
    RequestMeasurement();
    StartTimer();
    View_.WizardChanged();
}

void TEtcWizard::GiveUpSearch() {
    State_ = TState::Idle;
    View_.WizardChanged();
    // What the last frame showed says what to change.
    const double mean = Request.MeasureMean;
    // Taken from the frame rather than the request, so the exposure and the mean in the message
    // belong together.
    const std::int32_t exposure = Request.FrameExposure;
    const std::string measured = "The output was " + FormatPattern(mean, "0.###") + " at " + std::to_string(exposure) +
                                 " us, for a target of " + std::to_string(TargetOutput_) + " to " +
                                 FormatPattern(TargetBand * TargetOutput_, "0.###") + ". ";
    std::string advice;
    // The last case arises when the exposure steps jump over the band. With a step of 10 us, 130
    // counts per us and a target of 4000, 10 us gives 1300, the next try of 30 us gives 3900, and
    // scaling that leads back to 30, already tried.
    if (mean > TargetBand * TargetOutput_ && exposure <= MinET())
        advice = "Even the shortest exposure time gives too much: cover part of the light, or raise the "
                 "Maximum CCD Output.";
    else if (mean < TargetOutput_ && exposure >= S_->MaxExposureTime)
        advice = "Even the longest exposure time gives too little: lower the Maximum CCD Output, or give more light.";
    else
        advice = "No exposure time tried gives an output within the target: lower the Maximum CCD Output, cover "
                 "part of the light so that a longer exposure time reaches the target, or set the exposure times "
                 "by hand (manual mode).";
    Messages_.Error(std::string(SearchFailed) + "\r" + measured + advice);
}

void TEtcWizard::FillFromMaxExposure() {
    const int n = RowCount();
    const std::int64_t min = MinET();
    Rows_.front().Exposure = std::to_string(min);
    for (int r = 2; r < n; ++r) {
        // Rows rise evenly towards the maximum, cut to multiples of the minimum. For 1000 us, 30
        // rows and a minimum of 10, row 2 is 66.7, rounded to 67 and cut to 60. A small maximum
        // can give 0 here; the list run then measures at MinET and writes the frame's exposure
        // into the row.
        const std::int64_t t = kv::Round(static_cast<double>(MaxExposure_) / n * r) / min * min;
        Rows_[static_cast<std::size_t>(r - 1)].Exposure = std::to_string(t);
    }
    // Written last, so a list of one row ends up with the maximum rather than the minimum.
    Rows_.back().Exposure = std::to_string(MaxExposure_);
}

// ---- The fit -------------------------------------------------------------------

void TEtcWizard::ChangePolyTerms(int Terms) {
    PolyTerms_ = std::clamp(Terms, 1, kv::MaxPolyTerms);
    // Before the first finished run or import there is nothing to fit; the number is kept for the
    // next Fit.
    if (PolyTermsEnabled_) Fit();
    View_.WizardChanged();
}

void TEtcWizard::ClearFit() {
    FitCoefs_.fill(0);
    // One empty text per term of the current fit, so FitTerms_ must be set before this is called.
    CoefTexts_.assign(static_cast<std::size_t>(FitTerms_), std::string());
    RSquaredText_.clear();
    SeriesFitted_.clear();
}

// Exposure time as a polynomial of the CCD output, through the origin and
// every row of the list.
void TEtcWizard::Fit() {
    // PolyTerms_ is the user's choice and may change without a fit. FitTerms_ records what the
    // coefficients were made with, and Save relies on it.
    FitTerms_ = PolyTerms_;
    ClearFit();
    // Cleared first, so each early return below leaves saving disabled.
    SaveEnabled_ = false;
    const std::uint8_t gain = S_ ? S_->DataGain : 0;
    // Starting with the origin makes row r point r, and n one more than the rows: 31 points for 30
    // rows.
    std::vector<double> x{0}, y{0};
    for (int r = 1; r <= RowCount(); ++r) {
        const auto output = kv::ParseReal(Row(r).Output);
        const auto exposure = kv::ParseReal(Row(r).Exposure);
        // One unusable row stops the whole fit; it is not skipped, because the saved table has to
        // cover the same rows.
        if (!output || !exposure || !std::isfinite(*output) || !std::isfinite(*exposure)) {
            Messages_.Error(output && std::isfinite(*output) ? InvalidExposureMessage(r) : NoOutput(r));
            return;
        }
        x.push_back(kv::ConvertDataGain(gain, *output));
        y.push_back(*exposure);
    }
    const int n = static_cast<int>(x.size());
    double mean = 0;
    for (double t : y) mean += t;
    mean /= n;
    try {
        FitCoefs_ = kv::FitPolynomial(n, FitTerms_, x, y);
    } catch (const kv::FitError &e) {
        FitCoefs_.fill(0);
        Messages_.Error(e.what());
        return;
    }
    for (int k = 0; k < FitTerms_; ++k)
        CoefTexts_[static_cast<std::size_t>(k)] = FormatCoefficient(FitCoefs_[static_cast<std::size_t>(k)]);

    const auto p = [&](double Output) { return Evaluate(FitCoefs_, FitTerms_, kv::ConvertDataGain(gain, Output)); };
    double sst = 0, ssr = 0;
    for (int s = 0; s < n; ++s) {
        const double fitted = p(x[static_cast<std::size_t>(s)]);
        sst += (y[static_cast<std::size_t>(s)] - mean) * (y[static_cast<std::size_t>(s)] - mean);
        ssr += (fitted - mean) * (fitted - mean);
        if (s + 1 == n) {
            // The polynomial yields an exposure, which belongs on the chart's x axis, so the pair
            // is stored as exposure, then output.
            SeriesFitted_.push_back({fitted, x[static_cast<std::size_t>(s)]});
            break;
        }
        // Each interval between neighbouring points is drawn in five steps, and the last point is
        // added alone: 31 points give 30 x 5 + 1 = 151.
        const double h = (x[static_cast<std::size_t>(s) + 1] - x[static_cast<std::size_t>(s)]) / 5;
        for (int k = 0; k < 5; ++k) {
            const double xx = x[static_cast<std::size_t>(s)] + k * h;
            SeriesFitted_.push_back({p(xx), xx});
        }
    }
    // The sum is 0 only when all exposures are 0, as the origin is among the points; -1 then
    // stands in for a division by zero.
    const double r2 = sst == 0 ? -1.0 : ssr / sst;
    RSquaredText_ = "r^2 = " + kv::FormatGeneral15(r2);
    SaveEnabled_ = true;
}

// ---- The save ------------------------------------------------------------------

void TEtcWizard::Save() {
    if (!S_) {
        Messages_.Error(NoSpectrometer);
        return;
    }
    if (!SaveEnabled_) return;
    // The table is checked before anything is stored: a table the library
    // refuses beside new parameters would leave the device's table and
    // slope from different calibrations.
    kv::TETCCalibTable table;
    // Count has to match the two vectors; the loop adds one entry to each per row or leaves
    // without saving.
    table.Count = RowCount();
    for (int r = 1; r <= RowCount(); ++r) {
        const auto output = kv::ParseReal(Row(r).Output);
        const auto exposure = kv::ParseInteger(Row(r).Exposure);
        if (!output || !std::isfinite(*output) || !exposure) {
            View_.SelectRow(r);
            Messages_.Error(std::string(DataSaveFailed) + "\r" + (output ? InvalidExposureMessage(r) : NoOutput(r)));
            return;
        }
        table.Outputs.push_back(*output);
        table.ExposureTimes.push_back(*exposure);
    }
    // An empty text means the table is accepted.
    if (const std::string problem = kv::EtcTableProblem(table); !problem.empty()) {
        Messages_.Error(std::string(DataSaveFailed) + "\r" + Capitalised(problem) + ".");
        return;
    }

    TETCCalibPara para{};
    para.Valid = 1;
    const double lastExposure = table.ExposureTimes.back();
    // Converted output per microsecond at the last row: 4000 at 2000 us gives 2. The table itself
    // keeps the outputs as listed, without the gain conversion. An exposure of 0 falls back to 1.0
    // instead of dividing by zero.
    para.Slope = lastExposure > 0 ? kv::ConvertDataGain(S_->DataGain, table.Outputs.back()) / lastExposure : 1.0;
    para.Degree = static_cast<std::uint8_t>(FitTerms_);
    // The coefficients as the grid shows them (nine significant digits).
    for (int k = 0; k < FitTerms_; ++k) para.Coefs[k] = CellToReal(CoefTexts_[static_cast<std::size_t>(k)]);

    // One save of both: stopped half way, the file would hold the new
    // coefficients beside an older table.
    if (S_->SaveETCCalibration(para, table) == 1)
        Messages_.Information(Saved);
    else
        Messages_.Error(std::string(CoeffSaveFailed) + "\r" + std::string(DataSaveFailed));
}

} // namespace lumeris
