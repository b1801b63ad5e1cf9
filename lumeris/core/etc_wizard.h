// The exposure-time linearity (ETC) calibration wizard without its widgets:
// the exposure list, the automatic search for the brightest exposure, the
// list run that measures each row, the polynomial fit of exposure time over
// CCD output with its r², and the save of parameters and table to the
// device. The form shows what this class holds and forwards the user's
// actions; everything runs on the GUI thread, paced by the step timer.
#pragma once

#include "chart_points.h"
#include "etc_list_file.h"
#include "grab_controller.h"
#include "kv_polyfit.h"
#include "seams.h"
#include "wizard_seams.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

class TSpectrometer;

// What the wizard tells its form.
class IEtcWizardView {
  public:
    virtual ~IEtcWizardView() = default;
    // The list, a series, the fit or the state has changed.
    virtual void WizardChanged() = 0;
    virtual void ShowDataPage() = 0;
    // The list row (from 1) that the message about to be shown is about.
    virtual void SelectRow(int Row) = 0;
};

class TEtcWizard {
  public:
    // The button caption is the state.
    enum class TState { Idle, Search, ListRun, Finished };

    static constexpr int DefaultRows = 30;
    static constexpr std::int32_t WizardAverageCount = 15;
    // The search accepts outputs from the target to this factor above it.
    static constexpr double TargetBand = 1.02;
    // The search gives up after this many exposures.
    static constexpr int MaxSearchSteps = 50;
    static constexpr int DefaultPolyTerms = 3;

    // Spectrometer may be null (no device); the others outlive the wizard.
    TEtcWizard(TSpectrometer *Spectrometer, IMeasureGrab &Grab, ITimer &Timer, IUserMessages &Messages,
               IEtcWizardView &View);

    // The ETC request that the frame dispatch fills (TMeasureRequesters::ETC).
    TMeasureRequest Request;
    // The step timer's interval; a test may shorten it (the steps count
    // ticks, not seconds).
    std::chrono::milliseconds StepInterval{1000};

    // ---- Showing and closing. Show takes the acquisition settings and
    // applies the wizard's own; false without a spectrometer, when the form
    // closes itself. Close stops a run and gives the settings back (the
    // exposure time excepted).
    bool Show();
    void Close();

    // ---- Step 1: the exposure list, rows counted from 1.
    void SetAutomatic(bool On);
    bool Automatic() const { return Automatic_; }
    int RowCount() const { return static_cast<int>(Rows_.size()); }
    const TEtcListRowText &Row(int Row) const;
    // A user's edit of an exposure cell.
    void SetExposureText(int Row, std::string Text);
    // "Set E.T. with MinET and MaxET " and "Set E.T. with maxET".
    void SetETMinMax();
    void SetETMax();
    // "Export data ...": the file's content.
    std::string ListText() const { return EtcListText(Rows_); }
    // "Import data...": a file's content replaces the list and is fitted; a
    // file that is no list is reported and leaves the list cleared. Refused
    // while a run goes on.
    void ImportList(std::string_view Content);

    // ---- Step 2: the run.
    struct TStartInput {
        std::int32_t StartPixel = 0;
        std::int32_t EndPixel = 0;
        std::int32_t TargetOutput = 4000; // automatic mode
    };
    // The start button: starts from idle, otherwise stops.
    void StartClick(const TStartInput &Input);
    // The step timer ran out (its handler).
    void Tick();
    TState State() const { return State_; }
    std::string_view Caption() const;
    bool Running() const { return State_ == TState::Search || State_ == TState::ListRun; }
    int CurrentRow() const { return CurrentRow_; }
    std::int32_t RequestedExposure() const { return RequestedExposure_; }
    std::int32_t MaxExposure() const { return MaxExposure_; }

    // ---- Step 3: the fit, rerun whenever the number of terms changes.
    void ChangePolyTerms(int Terms);
    int PolyTerms() const { return PolyTerms_; }
    bool PolyTermsEnabled() const { return PolyTermsEnabled_; }
    int FitTerms() const { return FitTerms_; }
    const kv::TPolyCoefs &FitCoefs() const { return FitCoefs_; }
    const std::vector<std::string> &CoefficientTexts() const { return CoefTexts_; }
    const std::string &RSquaredText() const { return RSquaredText_; }

    // ---- Step 4: the save, its outcome reported.
    bool SaveEnabled() const { return SaveEnabled_; }
    void Save();

    // ---- The data chart: x exposure time, y CCD output.
    const TChartPoints &SeriesData() const { return SeriesData_; }
    const TChartPoints &SeriesLine() const { return SeriesLine_; }
    const TChartPoints &SeriesFitted() const { return SeriesFitted_; }

  private:
    std::int32_t MinET() const;
    void StartTimer();
    void SetRequestedExposure(std::int64_t Value);
    void RequestMeasurement();
    // False while the request waits, or after repeating a step whose frame
    // came with another exposure.
    bool MeasurementReady();
    void SearchStep();
    void ListRunStep();
    void StartListRun();
    void FillFromMaxExposure();
    void GiveUpSearch();
    void TellSaturatedRows();
    void ClearSeries();
    void Fit();
    void ClearFit();

    TSpectrometer *S_;
    IMeasureGrab &Grab_;
    ITimer &Timer_;
    IUserMessages &Messages_;
    IEtcWizardView &View_;

    std::vector<TEtcListRowText> Rows_;
    bool Automatic_ = false;
    TState State_ = TState::Idle;
    std::int32_t RequestedExposure_ = 0;
    std::int32_t TargetOutput_ = 0;
    std::int32_t MaxExposure_ = 0;
    int CurrentRow_ = 0;
    // Rows of the last run or import whose output reached the sensor's
    // largest value, ascending.
    std::vector<int> SaturatedRows_;
    std::set<std::int32_t> Tried_; // exposures the search has measured
    int SearchSteps_ = 0;
    std::int64_t WaitedMs_ = 0; // for the frame of the open request

    int PolyTerms_ = DefaultPolyTerms;
    bool PolyTermsEnabled_ = false;
    int FitTerms_ = DefaultPolyTerms;
    kv::TPolyCoefs FitCoefs_{};
    std::vector<std::string> CoefTexts_;
    std::string RSquaredText_;
    bool SaveEnabled_ = false;

    TChartPoints SeriesData_, SeriesLine_, SeriesFitted_;

    // The settings taken when shown.
    bool Shown_ = false;
    std::int32_t SavedAverageCount_ = 1;
    bool SavedAutoDark_ = false, SavedETC_ = false, SavedRRC_ = false, SavedCIE_ = false;
};

} // namespace lumeris
