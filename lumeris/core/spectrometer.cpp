/*
 * Mirrors one spectrometer's settings, calibrations and spectra in memory and keeps them in step
 * with the device library reached through Env_.Quellan. Construction reads the device's properties
 * first, because the pixel count sizes the arrays, then loads the stored calibrations and pushes
 * the default settings. Device setters call the library and let its reply decide what the object
 * keeps, while the calibration setters accept valid records and announce themselves by posted
 * messages. The Save... methods go to the library first and then through those same setters. A new
 * wavelength calibration rebuilds the axis, which in turn limits the colour ranges.
 */
#include "spectrometer.h"

#include "event_log.h"
#include "korvane_messages.h"
#include "kv_device_name.h"
#include "kv_lparray.h"
#include "kv_text_files.h"
#include "quellan_api.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace lumeris {

namespace {

constexpr std::int32_t Slice1 = 1;
// An ETC degree is also the number of coefficients copied, so this limit bounds those copies.
constexpr std::size_t MaxETCDegree = 20;

// Range starts and ends from the axis go to the nearest integer, halves to
// even (the current rounding mode).
double NearestEven(double x) { return std::nearbyint(x); }

// Must run before any copy of Degree coefficients. A degree of 20 passes and 21 throws, so callers
// see an exception here and not the -1 they get for an invalid record.
void CheckETCDegree(std::uint8_t Degree) {
    if (Degree > MaxETCDegree)
        throw std::out_of_range("ETC degree " + std::to_string(Degree) + " above " + std::to_string(MaxETCDegree));
}

// The library receives bare pointers and one count, so both arrays must hold exactly Count
// entries. Testing Count > 0 first also keeps a negative count from turning into a huge size in
// the casts.
bool ETCTableFits(const kv::TETCCalibTable &Data) {
    return Data.Count > 0 && Data.Outputs.size() == static_cast<std::size_t>(Data.Count) &&
           Data.ExposureTimes.size() == static_cast<std::size_t>(Data.Count);
}

// Builds the exception without throwing it; callers write the throw themselves.
std::runtime_error DeviceFailure(std::string_view Text, std::int32_t DeviceIndex, std::string_view Tail = {}) {
    return std::runtime_error(std::string(Text) + std::to_string(DeviceIndex) + std::string(Tail));
}

} // namespace

TSpectrometer::TSpectrometer(std::int32_t Index, const TDevice &Device, TSpectrometerEnv Env)
    : DeviceIndex(Index), ModuleNo(Device.ModuleNo), SerialNo(Device.SerialNo), Env_(std::move(Env)) {
    AddEvent("Create TSpectrometer");
    DeviceReserved[0] = Device.Reserved1;
    DeviceReserved[1] = Device.Reserved2;
    DeviceReserved[2] = Device.Reserved3;

    std::error_code ec;
    // The error_code overload keeps a missing or unreadable path from throwing. DeviceDir then
    // stays empty and construction goes on.
    if (std::filesystem::is_directory(Env_.AppDataPath, ec)) {
        try {
            // The library names its folder the same way, so both find one folder.
            DeviceDir = Env_.AppDataPath / kv::DeviceFolderName(ModuleNo, SerialNo) / "";
        } catch (const std::invalid_argument &) {
            throw std::runtime_error(std::string(msg::CannotCreateDeviceDir));
        }
        // A read-only AppData costs the device its folder, not the device:
        // the library's calibration report tells the user that calibrations
        // cannot be stored.
        std::filesystem::create_directories(DeviceDir, ec);
        // The test is whether the folder exists now, not what create_directories returned, since
        // that also returns false for a folder that was already there.
        if (!std::filesystem::is_directory(DeviceDir, ec)) DeviceDir.clear();
    }

    ReadDeviceProperty();
    InitCalibrationData();
    // A negative pixel count is treated as zero, which gives empty arrays and not an enormous
    // allocation.
    const auto n = static_cast<std::size_t>(std::max(PixelCount, 0));
    Ref.assign(n, 0.0);
    Dark.assign(n, 0.0);
    Wavelengths.resize(n);
    // Until a wavelength calibration is loaded the axis is the pixel number: 0, 1, 2 and so on,
    // with all steps 0.
    for (std::size_t i = 0; i < n; ++i) Wavelengths[i] = static_cast<double>(i);
    WavelengthSteps.assign(n, 0.0);
    for (auto &s : Series)
        for (auto *a : {&s.Raw, &s.Calib, &s.DarkSub, &s.TvR, &s.Absorb, &s.AbsIrrad}) a->assign(n, 0.0);

    // Has to follow the sizing above: CalcWavelengths fills Wavelengths and WavelengthSteps at the
    // size they already have.
    LoadCalibrationFromDevice();

    WorkMode = 0;
    // Only a starting request. SetExposureTime below clamps it, so with a minimum of 10 and a
    // maximum of 60 the request of 100 is sent as 60.
    Exposure = 10 * MinExposureTime;
    AverageCount = 1;
    AutoDark = ETCStatus = RRCStatus = false;
    SoftBlackLevel = 0;
    CIEFlag = false;
    StandardObserver = 0;
    TvRLightSource = 1;

    // These calls send the defaults to the device. A refused one does not stop construction; the
    // member then keeps the default assigned above.
    SetWorkMode(WorkMode);
    SetExposureTime(Exposure);
    SetETCStatus(ETCStatus);
    SetRRCStatus(RRCStatus);
    CIESettingChanged = false;
}

TSpectrometer::~TSpectrometer() { AddEvent("Destroy TSpectrometer"); }

// Any reply but 1 throws, and as the constructor calls this, no object comes into being for a
// device that cannot be described.
void TSpectrometer::ReadDeviceProperty() {
    TDeviceProperty p{};
    if (Env_.Quellan.GetDeviceProperty(DeviceIndex, &p) != 1)
        throw DeviceFailure(msg::CannotInitSpectrometer, DeviceIndex);
    PixelCount = p.PixelCount;
    MaxExposureTime = p.MaxExposureTime;
    MinExposureTime = p.MinExposureTime;
    ExposureTimeStep = p.ExposureTimeStep;
    MaxPixelValue = p.MaxPixelValue;
}

// Relies on PixelCount, so it runs after ReadDeviceProperty. The zero coefficients, one for each
// pixel, stand until a valid record replaces them.
void TSpectrometer::InitCalibrationData() {
    const auto n = static_cast<std::size_t>(std::max(PixelCount, 0));
    RRCCalPara.Coefs.assign(n, 0.0);
    AICCalPara.Coefs.assign(n, 0.0);
    ETCCalPara.Valid = 0;
    ETCCalData = {};
}

namespace {

// One of the library's texts about the calibration load, sized first.
std::string CalibrationLoadText(IQuellan &Q, std::int32_t Dev,
                                std::int32_t (IQuellan::*Get)(std::int32_t, char *, std::int32_t)) {
    // A null buffer with size 0 asks for the text's length. Zero or a negative reply means there
    // is no text to show.
    const std::int32_t length = (Q.*Get)(Dev, nullptr, 0);
    if (length <= 0) return {};
    // One byte more than the length leaves room for the terminating NUL, and the second call is
    // told that full size.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const std::int32_t read = (Q.*Get)(Dev, text.data(), length + 1);
    // The clamp drops the NUL and guards against odd replies: with a length of 5, a reply of 5
    // keeps five characters, -1 gives an empty string and 9 is cut to 5.
    text.resize(static_cast<std::size_t>(std::clamp(read, 0, length)));
    return text;
}

// The library names the file on a load text's first line, then says one
// thing a line.
std::string WithFileNamed(const std::string &Text) {
    // Without a newline, find returns npos and substr takes the whole text as the file name, so a
    // one-line text gets the label and nothing after it.
    const std::size_t lineEnd = Text.find('\n');
    std::string shown = "Calibration file: " + Text.substr(0, lineEnd);
    if (lineEnd != std::string::npos) shown += "\n" + Text.substr(lineEnd + 1);
    return shown;
}

} // namespace

// Notes and report are fetched separately, so a device can have both, one or neither. An empty
// text leaves its member as it was.
void TSpectrometer::ReadCalibrationReport() {
    auto &q = Env_.Quellan;
    const std::string device = ModuleNo + " " + SerialNo;
    if (const std::string note = CalibrationLoadText(q, DeviceIndex, &IQuellan::GetDeviceCalibrationNotes);
        !note.empty())
        CalibrationNote = "The calibration of spectrometer " + device + ":\n" + WithFileNamed(note);
    const std::string report = CalibrationLoadText(q, DeviceIndex, &IQuellan::GetDeviceCalibrationReport);
    if (report.empty()) return;
    CalibrationMessage =
        "The calibration of spectrometer " + device + " did not load as it was stored.\n" + WithFileNamed(report);
}

// Each record is loaded on its own: one the library does not deliver leaves the initial values in
// place and does not stop the others. Going through the Set... methods applies their checks and
// posts their messages.
void TSpectrometer::LoadCalibrationFromDevice() {
    if (PixelCount <= 0) return;
    auto &q = Env_.Quellan;
    ReadCalibrationReport();

    // The library hands back a pointer to eight doubles, four for A followed by four for B. They
    // are copied at once and the pointer is not freed here.
    double *coefs = nullptr;
    if (q.GetDeviceSpectrometerWavCalPara(DeviceIndex, Slice1, &coefs) == 1 && coefs) {
        TWavCalibPara p{};
        p.Valid = 1;
        std::copy_n(coefs, 4, p.A);
        std::copy_n(coefs + 4, 4, p.B);
        SetWavCalPara(p);
    }

    TETCCalibPara etc{};
    if (q.GetDeviceSpectrometerETCCalPara(DeviceIndex, Slice1, &etc) == 1) SetETCCalPara(etc);

    const auto n = static_cast<std::size_t>(PixelCount);
    {
        // The library writes through the pointer in the record, so the buffer must hold one double
        // per pixel and outlive the call. The coefficients are copied into a vector before the
        // block ends.
        kv::LpArray<double> buffer(n);
        TRRCCalibPara rrc{0, buffer.data()};
        // Two conditions apply: the call must return 1, and the record must be marked valid, which
        // SetRRCCalPara checks.
        if (q.GetDeviceSpectrometerRRCCalPara(DeviceIndex, Slice1, &rrc) == 1)
            SetRRCCalPara({rrc.Valid != 0, {buffer.data(), buffer.data() + n}});
    }
    {
        kv::LpArray<double> buffer(n);
        TAICCalibPara aic{0, 0, buffer.data()};
        if (q.GetDeviceSpectrometerAICCalPara(DeviceIndex, Slice1, &aic) == 1)
            SetAICCalPara({aic.Valid != 0, aic.UnitIndex, {buffer.data(), buffer.data() + n}});
    }
}

// Evaluates the cubic in A at each pixel number; B takes no part. With A = {200, 0.5, 0, 0},
// pixels 0, 1 and 2 become 200, 200.5 and 201, and each step is 0.5.
void TSpectrometer::CalcWavelengths() {
    std::fill(Wavelengths.begin(), Wavelengths.end(), 0.0);
    std::fill(WavelengthSteps.begin(), WavelengthSteps.end(), 0.0);
    if (!WavCalPara.Valid) return;
    const std::size_t n = Wavelengths.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i);
        // power holds x to the current exponent, starting at 1 for the constant term, so no call
        // to pow is needed.
        double w = 0, power = 1;
        for (double a : WavCalPara.A) {
            w += a * power;
            power *= x;
        }
        Wavelengths[i] = w;
    }
    // One pixel has no neighbour to measure a width against: its step stays 0.
    if (n < 2) return;
    // The absolute difference keeps the steps positive on an axis that runs downwards. The last
    // pixel has no right-hand neighbour and takes the step before it.
    for (std::size_t i = 0; i + 1 < n; ++i) WavelengthSteps[i] = std::abs(Wavelengths[i + 1] - Wavelengths[i]);
    WavelengthSteps[n - 1] = WavelengthSteps[n - 2];
}

// ---- Calibrations ----------------------------------------------------------

int TSpectrometer::SetWavCalPara(const TWavCalibPara &Para) {
    // Returns 0 when taken and -1 when the record is not valid. The message is posted in both
    // cases, so receiving it does not prove that the calibration changed.
    int result = -1;
    if (Para.Valid) {
        std::copy_n(Para.A, 4, WavCalPara.A);
        std::copy_n(Para.B, 4, WavCalPara.B);
        // Valid must be set before CalcWavelengths, which otherwise leaves the axis at zero, and
        // the axis must be rebuilt before the colour ranges are fitted to it.
        WavCalPara.Valid = 1;
        CalcWavelengths();
        FitColourRangesToAxis();
        result = 0;
    }
    Env_.Post(WM_WAVCAL_CHANGED, 0);
    return result;
}

int TSpectrometer::SetETCCalPara(const TETCCalibPara &Para) {
    int result = -1;
    if (Para.Valid) {
        // Throws before any field is touched, so a degree that is too high leaves the previous
        // parameters whole and posts no message.
        CheckETCDegree(Para.Degree);
        ETCCalPara.Slope = Para.Slope;
        ETCCalPara.Degree = Para.Degree;
        // Entries past Degree keep what they held before, so code that reads Coefs must stop at
        // Degree.
        std::copy_n(Para.Coefs, Para.Degree, ETCCalPara.Coefs);
        ETCCalPara.Valid = 1;
        result = 0;
    }
    Env_.Post(WM_ETCPARA_CHANGED, 0);
    return result;
}

namespace {

// The first Count coefficients, or a range error when there are fewer.
void CopyPerPixel(const kv::T1DRealArray &From, kv::T1DRealArray &To, std::int32_t Count, const char *What) {
    // Surplus coefficients are dropped: 2050 values for 2048 pixels keep the first 2048. When
    // there are too few, the throw comes before To is changed.
    const auto n = static_cast<std::size_t>(std::max(Count, 0));
    if (From.size() < n)
        throw std::out_of_range(std::string(What) + " coefficients: " + std::to_string(From.size()) + " for " +
                                std::to_string(n) + " pixels");
    To.assign(From.begin(), From.begin() + static_cast<std::ptrdiff_t>(n));
}

} // namespace

// A valid record with too few coefficients throws out of CopyPerPixel, which skips the message and
// leaves the old coefficients in use. An invalid record returns -1 but still posts.
int TSpectrometer::SetRRCCalPara(const kv::TRRCCalib &Para) {
    int result = -1;
    if (Para.Valid) {
        CopyPerPixel(Para.Coefs, RRCCalPara.Coefs, PixelCount, "RRC");
        RRCCalPara.Valid = true;
        result = 0;
    }
    Env_.Post(WM_RRCPARA_CHANGED, 0);
    return result;
}

int TSpectrometer::SetAICCalPara(const kv::TAICCalib &Para) {
    int result = -1;
    if (Para.Valid) {
        // The copy comes first because it can throw; the unit then still matches the old
        // coefficients.
        CopyPerPixel(Para.Coefs, AICCalPara.Coefs, PixelCount, "AIC");
        AICCalPara.UnitIndex = Para.UnitIndex;
        AICCalPara.Valid = true;
        result = 0;
    }
    Env_.Post(WM_AICPARA_CHANGED, 0);
    return result;
}

// Unlike the parameter setters this posts no message. A table that does not fit is refused and the
// old one stays.
int TSpectrometer::SetETCCalData(const kv::TETCCalibTable &Data) {
    if (!ETCTableFits(Data)) return -1;
    ETCCalData = Data;
    return 0;
}

// Each save hands the record, as the Set... method would keep it, to the
// library, and the application's copy takes it only when the library stored
// it: a refused save leaves the copy that the device and file still hold.
int TSpectrometer::SaveWavCalPara(const TWavCalibPara &Para) {
    // Save... methods return -1 without calling the library when the record is not valid, and
    // otherwise the library's own reply, where 1 means stored. The Set... methods for calibrations
    // report success as 0.
    if (!Para.Valid) return -1;
    double coefs[8];
    // A fills places 0 to 3 and B places 4 to 7, the same layout that LoadCalibrationFromDevice
    // unpacks.
    std::copy_n(Para.A, 4, coefs);
    std::copy_n(Para.B, 4, coefs + 4);
    const int result = Env_.Quellan.SaveDeviceSpectrometerWavCalPara(DeviceIndex, Slice1, coefs);
    if (result == 1) SetWavCalPara(Para);
    return result;
}

namespace {

// The parameters as the library stores them: the coefficients beyond the
// degree are zero.
TETCCalibPara StoredETCPara(const TETCCalibPara &Para) {
    CheckETCDegree(Para.Degree);
    TETCCalibPara record{};
    record.Valid = 1;
    record.Slope = Para.Slope;
    record.Degree = Para.Degree;
    std::copy_n(Para.Coefs, Para.Degree, record.Coefs);
    return record;
}

// The table as the library takes it, with the arrays it points into.
struct ETCDataRecord {
    // Record points into the two arrays, so this object has to live until the library call
    // returns.
    explicit ETCDataRecord(const kv::TETCCalibTable &Data)
        : Outputs(kv::LpArray<double>::copy_of(Data.Outputs)),
          Times(kv::LpArray<std::int32_t>::copy_of(Data.ExposureTimes)), Record{Data.Count, Outputs.data(),
                                                                                Times.data()} {}
    // The order of these members matters: they are initialised as declared, and Record takes the
    // data pointers of both arrays, so it must stay last.
    kv::LpArray<double> Outputs;
    kv::LpArray<std::int32_t> Times;
    TETCCalibData Record;
};

} // namespace

// A degree above the limit throws from StoredETCPara before the library is called.
int TSpectrometer::SaveETCCalPara(const TETCCalibPara &Para) {
    if (!Para.Valid) return -1;
    const TETCCalibPara record = StoredETCPara(Para);
    const int result = Env_.Quellan.SaveDeviceSpectrometerETCCalPara(DeviceIndex, Slice1, &record);
    if (result == 1) SetETCCalPara(record);
    return result;
}

// Parameters and table go to the library in one call, and both copies here are updated on its
// single reply, so the application does not hold new parameters beside an old table.
int TSpectrometer::SaveETCCalibration(const TETCCalibPara &Para, const kv::TETCCalibTable &Data) {
    if (!Para.Valid || !ETCTableFits(Data)) return -1;
    const TETCCalibPara record = StoredETCPara(Para);
    const ETCDataRecord table(Data);
    const int result = Env_.Quellan.SaveDeviceSpectrometerETCCalibration(DeviceIndex, Slice1, &record, &table.Record);
    if (result == 1) {
        SetETCCalPara(record);
        SetETCCalData(Data);
    }
    return result;
}

int TSpectrometer::SaveAICCalPara(const kv::TAICCalib &Para) {
    if (!Para.Valid) return -1;
    kv::TAICCalib stored{true, Para.UnitIndex, {}};
    // Trims the coefficients to the pixel count, or throws, before the library sees them: the
    // record carries a pointer and no length.
    CopyPerPixel(Para.Coefs, stored.Coefs, PixelCount, "AIC");
    const auto coefs = kv::LpArray<double>::copy_of(stored.Coefs);
    const TAICCalibPara record{1, stored.UnitIndex, coefs.data()};
    const int result = Env_.Quellan.SaveDeviceSpectrometerAICCalPara(DeviceIndex, Slice1, &record);
    if (result == 1) SetAICCalPara(stored);
    return result;
}

int TSpectrometer::SaveETCCalData(const kv::TETCCalibTable &Data) {
    if (!ETCTableFits(Data)) return -1;
    const ETCDataRecord table(Data);
    const int result = Env_.Quellan.SaveDeviceSpectrometerETCCalData(DeviceIndex, Slice1, &table.Record);
    if (result == 1) SetETCCalData(Data);
    return result;
}

// ---- Device settings -------------------------------------------------------

int TSpectrometer::SetExposureTime(std::int32_t Value) {
    // The minimum is applied last, so it wins if the two limits should ever cross.
    if (Value >= MaxExposureTime) Value = MaxExposureTime;
    if (Value < MinExposureTime) Value = MinExposureTime;
    const std::int32_t set = Env_.Quellan.SetDeviceExposureTime(DeviceIndex, Value);
    // The reply is the exposure to keep, which need not equal the value asked for. On -1 the old
    // exposure stays.
    if (set != -1) Exposure = set;
    return set;
}

void TSpectrometer::SetWorkMode(std::uint8_t Mode) {
    if (Env_.Quellan.SetDeviceWorkMode(DeviceIndex, Mode) == 1) WorkMode = Mode;
}

void TSpectrometer::SetAverageFrameNum(std::int32_t N) {
    if (Env_.Quellan.SetDeviceAverageFrameNum(DeviceIndex, N) == 1) AverageCount = N;
}

int TSpectrometer::SetAutoDarkStatus(bool On) {
    const int r = Env_.Quellan.SetDeviceSpectrometerAutoDarkStatus(DeviceIndex, Slice1, On ? 1 : 0);
    // Only a reply of -1 counts as failure here, and it clears the flag even if auto dark was on
    // before.
    AutoDark = r == -1 ? false : On;
    return r;
}

int TSpectrometer::SetETCStatus(bool On) {
    const int r = Env_.Quellan.SetDeviceSpectrometerETCStatus(DeviceIndex, Slice1, On ? 1 : 0);
    // The flag is set only by a reply of 1 to a request for on. A failed request for off therefore
    // also reads as off.
    ETCStatus = r == 1 && On;
    return r;
}

void TSpectrometer::SetRRCStatus(bool On) {
    const int r = Env_.Quellan.SetDeviceSpectrometerRRCStatus(DeviceIndex, Slice1, On ? 1 : 0);
    RRCStatus = r == 1 && On;
}

void TSpectrometer::SetSoftBlackLevel(std::int32_t Level) {
    if (Env_.Quellan.SetDeviceSpectrometerSoftBlackLevel(DeviceIndex, Slice1, Level) == 1) SoftBlackLevel = Level;
}

int TSpectrometer::SetSoftTrigger() { return Env_.Quellan.SetDeviceSoftTrigger(DeviceIndex); }

void TSpectrometer::SetGPIOConfig(std::uint8_t Mask) {
    if (Env_.Quellan.SetDeviceGPIOConfig(DeviceIndex, Mask) == 1) GPIOConfig = Mask;
}

// In, GPIOIn and GPIOOut change together and only on success; after a failure the caller's In
// still holds its earlier value.
void TSpectrometer::SetGPIOInOut(std::uint8_t Out, std::uint8_t &In) {
    std::uint8_t read = 0;
    if (Env_.Quellan.SetDeviceGPIOInOut(DeviceIndex, Out, &read) == 1) {
        GPIOIn = read;
        GPIOOut = Out;
        In = read;
    }
}

// ---- Colour settings -------------------------------------------------------

int TSpectrometer::SetCIEFlag(bool On) {
    // This flag decides whether the series-0 setters below recompute colour values. Switching it
    // computes nothing by itself.
    CIEFlag = On;
    return 1;
}

int TSpectrometer::SetStandardObserver(std::uint8_t Code) {
    // Here -1 means that nothing changed, not that the device failed, and CIESettingChanged is
    // left as it was.
    if (Code == StandardObserver) return -1;
    StandardObserver = Code;
    CIESettingChanged = true;
    return 1;
}

int TSpectrometer::SetTvRLightSource(std::int32_t Code) {
    if (Code == TvRLightSource) return -1;
    TvRLightSource = Code;
    CIESettingChanged = true;
    return 1;
}

// The ends may come in either order and the limits themselves are allowed. On an axis from 200 to
// 800, both 400 to 700 and 700 to 400 pass, while 400 to 400 and 150 to 700 fail. NaN and infinity
// are refused before the comparisons.
bool TSpectrometer::RangeWithinAxis(double Start, double End) const {
    if (!std::isfinite(Start) || !std::isfinite(End) || Start == End || Wavelengths.empty()) return false;
    // The limits are searched for and not taken from the first and last pixel, because the axis
    // may run downwards.
    const auto [lo, hi] = std::minmax_element(Wavelengths.begin(), Wavelengths.end());
    return Start >= *lo && Start <= *hi && End >= *lo && End <= *hi;
}

// Repeating the current range is refused as well, so the setters return -1 for it and do not mark
// the settings as changed.
bool TSpectrometer::RangeAcceptable(double Start, double End, double OldStart, double OldEnd) const {
    return RangeWithinAxis(Start, End) && !(Start == OldStart && End == OldEnd);
}

// A calibration made while the program runs treats the ranges as one the
// device starts with: a range the new axis cannot show becomes the whole
// axis, so the colour values never stand on an empty or foreign range.
void TSpectrometer::FitColourRangesToAxis() {
    if (!WavCalPara.Valid || Wavelengths.empty()) return;
    const auto [lo, hi] = std::minmax_element(Wavelengths.begin(), Wavelengths.end());
    // Rounds inwards so that the whole-number limits stay on the axis: one from 199.3 to 850.7
    // gives 199.8 and 850.2, hence 200 and 850.
    const double start = NearestEven(*lo + 0.5);
    const double end = NearestEven(*hi - 0.5);
    if (!RangeWithinAxis(TvRRangeStart, TvRRangeEnd)) {
        TvRRangeStart = start;
        TvRRangeEnd = end;
    }
    if (!RangeWithinAxis(AbsRangeStart, AbsRangeEnd)) {
        AbsRangeStart = start;
        AbsRangeEnd = end;
    }
    // Done even when the Abs range was kept, so that the two pairs stay equal.
    QuasiRangeStart = AbsRangeStart;
    QuasiRangeEnd = AbsRangeEnd;
}

int TSpectrometer::SetTvRRange(double Start, double End) {
    if (!RangeAcceptable(Start, End, TvRRangeStart, TvRRangeEnd)) return -1;
    TvRRangeStart = Start;
    TvRRangeEnd = End;
    CIESettingChanged = true;
    return 1;
}

int TSpectrometer::SetAbsRange(double Start, double End) {
    int result = -1;
    if (RangeAcceptable(Start, End, AbsRangeStart, AbsRangeEnd)) {
        AbsRangeStart = Start;
        AbsRangeEnd = End;
        CIESettingChanged = true;
        result = 1;
    }
    // Runs for a refused range too, which copies the unchanged Abs range again.
    QuasiRangeStart = AbsRangeStart;
    QuasiRangeEnd = AbsRangeEnd;
    return result;
}

// Refuses every request, because this range follows the Abs range and is not set separately.
int TSpectrometer::SetQuasiSpectralRange(double, double) { return -1; }

// ---- Reference and dark ----------------------------------------------------

void TSpectrometer::SetRefData(std::span<const double> Data, bool SaveToFile) {
    // Data shorter than the pixel count is an error, while extra values are ignored. On the error
    // path the reference is overwritten and marked invalid, and the derived spectra are
    // recalculated before the throw, so they do not keep results from the old reference.
    const auto n = Ref.size();
    if (Data.size() < n) {
        std::fill(Ref.begin(), Ref.end(), 65535.0);
        RefValid = false;
        RecalcDerivedSpectra();
        throw DeviceFailure("Set reference data for spectromter ", DeviceIndex, " failed");
    }
    std::copy_n(Data.begin(), n, Ref.begin());
    // The flag and the array are both updated before the recalculation, and the message goes out
    // after it, so a receiver finds the spectra already renewed.
    RefValid = true;
    RecalcDerivedSpectra();
    Env_.Post(WM_REFDATA_CHANGED, 1);
    const auto &file = Env_.RefDrkFileCtrl.RefFileName;
    if (SaveToFile && !file.empty()) kv::SaveRealArrayToText(file, static_cast<int>(n), Ref);
}

void TSpectrometer::SetDarkData(std::span<const double> Data, bool SaveToFile) {
    const auto n = Dark.size();
    if (Data.size() < n) {
        // The old dark values stay in the array here; it is the cleared flag that marks them as
        // not to be used.
        DarkValid = false;
        RecalcDerivedSpectra();
        throw DeviceFailure("Set dark data for spectromter ", DeviceIndex, " failed");
    }
    std::copy_n(Data.begin(), n, Dark.begin());
    // The dark is valid only if the library took it. After a refusal the new values are still kept
    // in Dark and, if asked for, written to the file, but the message carries 0.
    DarkValid = Env_.Quellan.SetDeviceSpectrometerDarkData(DeviceIndex, Slice1, Dark.data()) == 1;
    RecalcDerivedSpectra();
    Env_.Post(WM_DARKDATA_CHANGED, DarkValid ? 1 : 0);
    const auto &file = Env_.RefDrkFileCtrl.DarkFileName;
    if (SaveToFile && !file.empty()) kv::SaveRealArrayToText(file, static_cast<int>(n), Dark);
}

TFrameState TSpectrometer::CurrentFrameState() const {
    // The library subtracts the dark the application handed it, which
    // DarkValid says it took.
    return {AutoDark, ETCStatus, DarkValid, AICCalPara.Valid};
}

TFrameState TSpectrometer::StateOfSeries(int S) const {
    const auto i = static_cast<std::size_t>(S);
    // A series that is held answers with the state recorded for it, and any other with the current
    // settings. at() also catches a negative S, which the cast has turned into a very large index.
    return SeriesHeld.at(i) ? SeriesState[i] : CurrentFrameState();
}

// ---- Series-0 replacement --------------------------------------------------

bool TSpectrometer::ReplaceSeries0(kv::T1DRealArray &Target, std::span<const double> Data) {
    // Sizes must match exactly; unlike the reference and dark setters, longer data is not cut. On
    // a mismatch the target is untouched, and the void setters below give their caller no sign of
    // it.
    if (Data.size() != Target.size()) return false;
    std::copy(Data.begin(), Data.end(), Target.begin());
    return true;
}

void TSpectrometer::SetRawData(std::span<const double> Data) { ReplaceSeries0(Series[0].Raw, Data); }

void TSpectrometer::SetCalibratedData(std::span<const double> Data) { ReplaceSeries0(Series[0].Calib, Data); }

void TSpectrometer::SetDarkSubData(std::span<const double> Data) {
    // The order of the test matters: the data is replaced whatever CIEFlag says, and the colour
    // values are recomputed only from data that was accepted.
    if (ReplaceSeries0(Series[0].DarkSub, Data) && CIEFlag) CalcDarkSubCIE();
}

void TSpectrometer::SetTvRData(std::span<const double> Data) {
    if (ReplaceSeries0(Series[0].TvR, Data) && CIEFlag) CalcTvRCIE();
}

void TSpectrometer::SetAbsorbanceData(std::span<const double> Data) { ReplaceSeries0(Series[0].Absorb, Data); }

void TSpectrometer::SetAbsIrradData(std::span<const double> Data) {
    if (ReplaceSeries0(Series[0].AbsIrrad, Data) && CIEFlag) CalcAbsIrradCIE();
}

} // namespace lumeris
