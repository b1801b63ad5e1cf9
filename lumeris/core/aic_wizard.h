// The absolute irradiance calibration (AIC) wizard without its widgets: one
// standard lamp, or two joined at a wavelength, each with its certified
// table loaded through the text-table library and fitted with a polynomial,
// a raw and a dark spectrum measured at one exposure, and the coefficients
// (counts per second per unit of irradiance, one per pixel) that the
// spectrometer object saves to the device. The form shows what this class
// holds and forwards the user's actions; everything runs on the GUI thread,
// paced by the wizard's one timer.
#pragma once

#include "chart_points.h"
#include "grab_controller.h"
#include "kv_datatypes.h"
#include "kv_polyfit.h"
#include "seams.h"
#include "wizard_seams.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

class TSpectrometer;

// The buffers handed to the text-table library: room for one row more than
// the capacity the call announces.
inline constexpr std::int32_t LampTableCapacity = 4000;
inline constexpr std::size_t LampTableBufferSize = LampTableCapacity + 1;

// What one Load got from the text-table library (CX_OpenTxtFile): its result
// (1 a table was read, 0 no file chosen, -1 a failure that Error explains),
// the two column buffers as the library left them and the rows it reported.
struct TLampTableRead {
    std::int32_t Result = 0;
    std::vector<double> Wavelengths; // nm
    std::vector<double> Values;      // the lamp's spectral irradiance
    std::int32_t RowCount = 0;
    std::string Error;
};

// Where lamp tables come from: the library asks the user for the file.
class ILampTableSource {
  public:
    virtual ~ILampTableSource() = default;
    virtual TLampTableRead Open() = 0;
};

// What the wizard tells its form: something it shows has changed.
class IAicWizardView {
  public:
    virtual ~IAicWizardView() = default;
    virtual void WizardChanged() = 0;
};

// How much of a lamp's range holds a net signal: the pixels whose measured
// net value (raw less dark, unsmoothed) lies above three times the noise of
// the net spectrum (Threshold).
struct TNetSignal {
    int Pixels = 0, WithSignal = 0;
    double Threshold = 0; // counts
};

struct TLampPoint {
    double Wavelength = 0; // nm
    double Irradiance = 0;
    friend bool operator==(const TLampPoint &, const TLampPoint &) = default;
};

// One standard lamp and what was measured with it.
struct TStandardLamp {
    std::vector<TLampPoint> Points;
    // The fit in t = (wavelength - FitCentre) / FitHalfSpan, which keeps the
    // normal equations well conditioned up to the highest number of terms;
    // FitCoefs[k] multiplies t^k. No fit while FitTerms is 0.
    int FitTerms = 0;
    kv::TPolyCoefs FitCoefs{};
    double FitCentre = 0, FitHalfSpan = 1;
    // The part of the spectrometer's range that this lamp calibrates; the
    // pixels are -1..-1 while no table is loaded.
    double WavelengthStart = 0, WavelengthEnd = 0;
    std::int32_t PixelStart = -1, PixelEnd = -1;
    std::int32_t Exposure = 0; // us, as the device took it; 0 until set
    kv::T1DRealArray Raw, Dark, Net;
    bool RawTaken = false;
    bool DarkTaken = false; // after the latest raw capture
    bool Calculated = false;

    bool Loaded() const { return PixelStart >= 0; }
    // The fitted irradiance at a wavelength (0 without a fit).
    double FittedIrradiance(double Wavelength) const;
    // The fit as coefficients of wavelength^k, k = 0..FitTerms-1.
    std::vector<double> WavelengthCoefficients() const;
    // Over PixelStart..PixelEnd, from Raw and Dark.
    TNetSignal NetSignal() const;
};

// The caption of a capture whose frame did not come in time: the longest
// a capture button shows.
inline constexpr std::string_view AicTimedOutCaption = "TimeOut,Restart";

class TAicWizard {
  public:
    static constexpr int FirstLamp = 0, SecondLamp = 1;
    enum class TCapture { Raw, Dark };
    // Where an acquisition step stands.
    enum class TPhase { Idle, Delay, Wait };

    static constexpr double DefaultJointWavelength = 400.0;
    static constexpr int DefaultFitTerms = 8;
    // A table needs this many points to be fitted.
    static constexpr int MinLampPoints = 4;

    // Spectrometer may be null (no device); the others outlive the wizard.
    TAicWizard(TSpectrometer *Spectrometer, IMeasureGrab &Grab, ITimer &Timer, IUserMessages &Messages,
               ILampTableSource &Tables, IAicWizardView &View);

    // The AIC request that the frame dispatch fills (TMeasureRequesters::AIC).
    TMeasureRequest Request;
    // The timer's interval. A test may shorten it: the start delay and the
    // time-out count seconds of ticks, so they stay as long as they were
    // only when the interval is 1000 ms, while the time-out is kept in time.
    std::chrono::milliseconds TickInterval{1000};

    // ---- Showing and closing. Show checks that the spectrometer can be
    // calibrated (says why not, and returns false: the form then closes),
    // takes the acquisition settings and applies the wizard's own. Close
    // ends an acquisition and gives the settings back.
    bool Show();
    void Close();

    // ---- Step 1 and 2.
    void SetCombined(bool Combined);
    bool Combined() const { return LightSourceMode_ == 1; }
    void SetJointWavelength(double Nm);
    double JointWavelength() const { return JointWavelength_; }
    void SetUnit(int Index);
    int UnitIndex() const { return AICPara_.UnitIndex; }

    // ---- Per lamp (FirstLamp or SecondLamp). Step 3: load and fit.
    void LoadLamp(int Lamp);
    void FitLamp(int Lamp, int Terms);
    // Step 4: the exposure in milliseconds.
    void SetExposure(int Lamp, double Milliseconds);
    // Steps 5 and 6; a click on the button of the step that runs stops it.
    void StartRaw(int Lamp, int DelayMinutes);
    void StartDark(int Lamp);
    // Step 7.
    void Smooth(int Lamp, int Box);
    void UnSmooth(int Lamp);
    void Calculate(int Lamp);
    // Step 8: the save, its outcome reported.
    void Save();

    // The timer ran out (its handler).
    void Tick();

    // ---- What the form shows.
    const TStandardLamp &Lamp(int Lamp) const { return Lamps_.at(static_cast<std::size_t>(Lamp)); }
    const kv::TAICCalib &AICPara() const { return AICPara_; }
    // The caption of a step's button: "Start", the start delay left
    // (minutes:seconds), "Wait..." or "TimeOut,Restart".
    const std::string &Caption(int Lamp, TCapture Capture) const;
    // The step that delays or waits; none while Busy() is false.
    bool Busy() const { return Phase_ != TPhase::Idle; }
    bool Running(int Lamp, TCapture Capture) const { return Busy() && Lamp == StepLamp_ && Capture == StepCapture_; }
    TPhase Phase() const { return Phase_; }
    std::int32_t RequestedExposure() const { return RequestedExposure_; }
    int TimeoutTicks() const { return TimeoutTicks_; }
    int WaitTicks() const { return WaitTicks_; }
    // The fit report of a lamp (memo lines).
    const std::vector<std::string> &FitReport(int Lamp) const { return Reports_.at(static_cast<std::size_t>(Lamp)); }
    // The chart: the table, the net spectrum (or after Calc the irradiance
    // that the coefficients give back) and the fitted curve.
    const TChartPoints &TableSeries(int Lamp) const { return Series_.at(static_cast<std::size_t>(Lamp)).Table; }
    const TChartPoints &MeasuredSeries(int Lamp) const { return Series_.at(static_cast<std::size_t>(Lamp)).Measured; }
    const TChartPoints &FitSeries(int Lamp) const { return Series_.at(static_cast<std::size_t>(Lamp)).Fit; }

  private:
    struct TLampSeries {
        TChartPoints Table, Measured, Fit;
    };

    std::string LampName(int Lamp) const;
    TStandardLamp *BeginCapture(int Lamp, TCapture Capture);
    void SetRequestedExposure(std::int32_t Value);
    void RequestMeasurement();
    void StartTimer();
    void BeginWait();
    void DelayTick();
    void WaitTick();
    void Complete();
    void EndStep(std::string Caption);
    std::string &StepCaption(int Lamp, TCapture Capture);
    bool CheckLampTable(const TLampTableRead &Read);
    void UseTable(int Lamp, std::vector<TLampPoint> Points, double Start, double End);
    void DrawNet(int Lamp);
    void ResetLamp(int Lamp);
    void UpdateValid();

    TSpectrometer *S_;
    IMeasureGrab &Grab_;
    ITimer &Timer_;
    IUserMessages &Messages_;
    ILampTableSource &Tables_;
    IAicWizardView &View_;

    kv::TAICCalib AICPara_;
    std::uint8_t LightSourceMode_ = 0;
    double JointWavelength_ = DefaultJointWavelength;
    std::array<TStandardLamp, 2> Lamps_;
    std::array<std::vector<std::string>, 2> Reports_;
    std::array<TLampSeries, 2> Series_;
    std::array<std::array<std::string, 2>, 2> Captions_;

    TPhase Phase_ = TPhase::Idle;
    int StepLamp_ = FirstLamp;
    TCapture StepCapture_ = TCapture::Raw;
    std::int32_t RequestedExposure_ = 0;
    int DelaySeconds_ = 0;
    int TimeoutTicks_ = 0;
    int WaitTicks_ = 0;
    std::int64_t ElapsedMs_ = 0; // in the delay or the wait

    // The settings taken when shown.
    bool Shown_ = false;
    bool SavedAutoDark_ = false, SavedETC_ = false, SavedCIE_ = false;
    std::int32_t SavedExposure_ = 0;
};

} // namespace lumeris
