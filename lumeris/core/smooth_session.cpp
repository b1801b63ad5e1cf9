/*
 * Builds and keeps the chain of smoothing results behind a smoothing window. Smooth turns the
 * setting into a step, runs the method on a copy of the last result or, with no history yet, of
 * the source, and appends the step only once everything has succeeded. RollBack and Undo shorten
 * the chain, Apply hands one result to the receiver, and the CSV functions turn results into text.
 * The source is shared with its owner, so its length is read afresh at each use.
 */
#include "smooth_session.h"

#include "event_log.h"
#include "kv_real_text.h"
#include "kv_text_files.h"
#include "smoothing.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace lumeris {

namespace {

// The step's method and its parameters from the setting.
TSmoothData StepFrom(const TSmoothSetting &S) {
    TSmoothData step;
    step.Method = S.Method;
    switch (S.Method) {
    case 0: step.BoxSize = S.BoxCarSize; break;
    case 1:
        step.SGDataPoints = S.SGDataPoints;
        step.SGPolyDegree = S.SGPolyDegree;
        break;
    case 2: step.FFTLevel = S.FFTLevel; break;
    default: throw std::invalid_argument("unknown smoothing method " + std::to_string(S.Method));
    }
    return step;
}

// Work is a private copy: two of the methods smooth it in place, and the FFT writes into a second
// array that then takes its place. Step.Data is set last, so a method that throws leaves it empty.
void Run(TSmoothData &Step, kv::T1DRealArray Work) {
    const int last = static_cast<int>(Work.size()) - 1;
    switch (Step.Method) {
    case 0: BoxCarSmooth(Work, last, Step.BoxSize); break;
    case 1: SavitzkyGolaySmooth(Work, last, Step.SGDataPoints, Step.SGPolyDegree); break;
    default: {
        kv::T1DRealArray result(Work.size());
        FFTSmooth(Work, Step.FFTLevel, result);
        Work = std::move(result);
        break;
    }
    }
    Step.Data = std::move(Work);
}

} // namespace

std::string SmoothShortText(const TSmoothData &Step) {
    switch (Step.Method) {
    case 0: return "BC-" + std::to_string(Step.BoxSize);
    case 1: return "SG-" + std::to_string(Step.SGDataPoints) + "-" + std::to_string(Step.SGPolyDegree);
    default: return "FFT-" + std::to_string(Step.FFTLevel);
    }
}

std::string SmoothLongText(const TSmoothData &Step) {
    switch (Step.Method) {
    case 0: return "Smooth Type:BoxCar; BoxSize: " + std::to_string(Step.BoxSize);
    case 1:
        return "Smooth Type:SavGolay; DataPoint: " + std::to_string(Step.SGDataPoints) +
               ";PolyDegree: " + std::to_string(Step.SGPolyDegree);
    default: return "Smooth Type:FFT;FFTLevel: " + std::to_string(Step.FFTLevel);
    }
}

// Whatever follows the last dot counts as the extension: run.5 becomes run.csv, run becomes
// run.csv by appending, and run.CSV stays.
std::filesystem::path CsvFileName(const std::filesystem::path &Chosen) {
    std::filesystem::path name = Chosen;
    const std::string extension = name.extension().string();
    if (extension.empty())
        name += ".csv";
    else if (!kv::EqualsNoCase(extension, ".csv"))
        name.replace_extension(".csv");
    return name;
}

SmoothSession::SmoothSession(const TSmoothSetting &Setting, ISmoothDataReceiver *Receiver)
    : Setting_(Setting), Receiver_(Receiver) {}

void SmoothSession::SetSource(const kv::T1DRealArray &Data, std::string Title, int Kind) {
    Title_ = std::move(Title);
    Kind_ = Kind;
    if (!Data.empty()) Source_ = &Data;
}

std::span<const double> SmoothSession::Source() const {
    return Source_ ? std::span<const double>(*Source_) : std::span<const double>();
}

std::string SmoothSession::Caption() const { return Source_ ? Title_ + " Smooth" : std::string("Data Smooth"); }

bool SmoothSession::Smooth() {
    const std::span<const double> source = Source();
    try {
        TSmoothData step = StepFrom(Setting_);
        kv::T1DRealArray work;
        if (History_.empty())
            work.assign(source.begin(), source.end());
        else
            work = History_.back().Data;
        // The source may have changed length since the last entry was made; the new step follows
        // the source, or Apply would refuse it.
        work.resize(source.size());
        Run(step, std::move(work));
        History_.push_back(std::move(step));
    } catch (const std::exception &e) {
        AddEvent(std::string("Smoothing step dropped: ") + e.what());
        return false;
    }
    // Outside the try block, so an exception from the callback reaches the caller and is not
    // logged as a dropped step.
    Changed();
    return true;
}

void SmoothSession::RollBack(int Index) {
    const auto keep = static_cast<std::size_t>(Index < 0 ? 0 : Index + 1);
    // With 4 entries, Index 3 gives keep 4 and returns without notifying; Index 1 keeps 2.
    if (keep >= History_.size()) return;
    History_.resize(keep);
    Changed();
}

void SmoothSession::Undo() {
    // One entry gives RollBack(-1), which empties the history; three give RollBack(1), which keeps
    // two.
    if (!History_.empty()) RollBack(Count() - 2);
}

std::string SmoothSession::Apply(int Index) {
    if (!Source_) return SmoothNoSourceMessage;
    if (Index < 0 || Index >= Count()) return SmoothNoStepMessage;
    // A reference into History_: the receiver must not change the history during ReplaceData.
    const TSmoothData &step = History_[static_cast<std::size_t>(Index)];
    if (step.Data.size() != Source_->size()) return SmoothMismatchMessage;
    if (Receiver_) Receiver_->ReplaceData(step.Data, Kind_);
    return {};
}

std::string SmoothSession::EntryCsv(int Index) const {
    // A negative Index turns into a huge unsigned one, so at() throws for it too.
    const TSmoothData &step = History_.at(static_cast<std::size_t>(Index));
    std::string text;
    for (double v : step.Data) {
        text += kv::FormatGeneral15(v);
        text += kv::CrLf;
    }
    return text;
}

std::string SmoothSession::AllEntriesCsv() const {
    std::vector<std::size_t> columns;
    // Steps made without a source have no values. The others keep their history index as heading,
    // so the numbers may skip.
    for (std::size_t i = 0; i < History_.size(); ++i)
        if (!History_[i].Data.empty()) columns.push_back(i);
    // Two heading lines, then one per source value: a longer entry is cut there, a shorter one
    // filled with blank cells.
    const std::size_t lines = Source().size() + 2;
    std::string text;
    for (std::size_t line = 0; line < lines; ++line) {
        for (std::size_t c : columns) {
            const TSmoothData &step = History_[c];
            if (line == 0)
                text += std::to_string(c);
            else if (line == 1)
                text += SmoothShortText(step);
            else if (line - 2 < step.Data.size())
                text += kv::FormatGeneral15(step.Data[line - 2]);
            else
                text += ' ';
            text += ',';
        }
        text += kv::CrLf;
    }
    return text;
}

void SmoothSession::SaveEntry(const std::filesystem::path &File, int Index) const {
    kv::WriteFileAtomically(File, EntryCsv(Index));
}

void SmoothSession::SaveAll(const std::filesystem::path &File) const { kv::WriteFileAtomically(File, AllEntriesCsv()); }

void SmoothSession::Changed() {
    if (OnChanged_) OnChanged_();
}

} // namespace lumeris
