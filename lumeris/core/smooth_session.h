// What the smoothing window does, without widgets: one spectrum smoothed
// step by step with the global smoothing setting, every step kept in a
// history that can be rolled back, saved as CSV and written back into the
// live data.
#pragma once

#include "app_records.h"
#include "kv_datatypes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace lumeris {

// Takes a smoothing result back into the data it was made from. The display
// frame implements it for the kinds it shows.
class ISmoothDataReceiver {
  public:
    virtual ~ISmoothDataReceiver() = default;
    // Data has exactly the length of the source array the window was given;
    // Kind is that array's TDisplayKind. The caller keeps its array.
    virtual void ReplaceData(const kv::T1DRealArray &Data, int Kind) = 0;
};

// One history step: the method, its parameters (the other methods' stay 0)
// and the result.
struct TSmoothData {
    std::uint8_t Method = 0; // 0 box car, 1 Savitzky-Golay, 2 FFT
    std::int32_t BoxSize = 0;
    std::int32_t SGDataPoints = 0;
    std::int32_t SGPolyDegree = 0;
    std::int32_t FFTLevel = 0;
    kv::T1DRealArray Data;
};

// "BC-5", "SG-7-3", "FFT-50".
std::string SmoothShortText(const TSmoothData &Step);
// "Smooth Type:BoxCar; BoxSize: 5" and the like, for the grid's balloons.
std::string SmoothLongText(const TSmoothData &Step);

// The file a CSV save goes to: a name without extension gets ".csv", one
// with another extension (compared ignoring case) has it replaced.
std::filesystem::path CsvFileName(const std::filesystem::path &Chosen);

// The information texts of applying a step.
inline constexpr const char *SmoothNoSourceMessage = "Source data or smoothed data not defined!";
inline constexpr const char *SmoothNoStepMessage = "No valid smoothed data!";
inline constexpr const char *SmoothMismatchMessage = "Smoothed Data and Source Data mismatch!";

class SmoothSession {
  public:
    // Setting is the global one: the steps take their method and parameters
    // from it. Receiver, when given, takes applied steps; it must outlive
    // the session.
    SmoothSession(const TSmoothSetting &Setting, ISmoothDataReceiver *Receiver);

    // Called after every change of the history.
    void SetOnChanged(std::function<void()> OnChanged) { OnChanged_ = std::move(OnChanged); }

    // The array to smooth, shared and not copied: a step that starts from
    // the source sees what its owner has put there since (new frames, an
    // applied step). It must outlive the session. An empty array leaves the
    // session without a source. Title and Kind are kept either way.
    void SetSource(const kv::T1DRealArray &Data, std::string Title, int Kind);
    bool HasSource() const { return Source_ != nullptr; }
    // Empty without a source.
    std::span<const double> Source() const;
    int Kind() const { return Kind_; }
    // Title + " Smooth", or "Data Smooth" without a source.
    std::string Caption() const;

    // One step with the setting's method, from the last history entry when
    // there is one, else from the source, at the source's length. A step that
    // fails is dropped (nothing changes) and the failure is written to the
    // event log; the result says whether a step was added.
    bool Smooth();
    // Whether the next step starts from the last history entry.
    bool ContinueFromHistory() const { return !History_.empty(); }

    const std::vector<TSmoothData> &History() const { return History_; }
    int Count() const { return static_cast<int>(History_.size()); }
    // Keeps entries 0..Index: Index beyond the last entry changes nothing, a
    // negative one empties the history.
    void RollBack(int Index);
    // Drops the last entry.
    void Undo();

    // Writes entry Index into the receiver. Returns the information text to
    // show, or an empty text when the step was applied (or there is no
    // receiver). The history does not change.
    std::string Apply(int Index);

    // The CSV texts (CR LF line ends). One entry: one value per line. All
    // entries: a column per entry that has values, headed by its history
    // index and short text, every cell followed by ",", an empty cell " ".
    // std::out_of_range for an entry that does not exist.
    std::string EntryCsv(int Index) const;
    std::string AllEntriesCsv() const;
    // Writes them to a file, whole or not at all; kv::IoError on failure.
    void SaveEntry(const std::filesystem::path &File, int Index) const;
    void SaveAll(const std::filesystem::path &File) const;

  private:
    void Changed();

    const TSmoothSetting &Setting_;
    ISmoothDataReceiver *Receiver_;
    std::function<void()> OnChanged_;
    const kv::T1DRealArray *Source_ = nullptr;
    std::string Title_;
    int Kind_ = -1;
    std::vector<TSmoothData> History_;
};

} // namespace lumeris
