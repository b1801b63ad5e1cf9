// Writes the frames of time-line series to their files on a thread of its
// own, so that the frame dispatch on the GUI thread only hands a frame over
// and never waits on the disk.
#pragma once

#include "owner_thread.h"
#include "timeline_file.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lumeris {

class TimeLineFrameWriter {
  public:
    // Reports about the current series, run on the owner's thread. Reports
    // of an earlier series are dropped.
    struct Events {
        // Frames of the series now complete under their names, in order.
        std::function<void(std::int32_t Written)> Written;
        // Nothing more of the series is written. Reason names the file and
        // what went wrong; the frames written before stay.
        std::function<void(const std::string &Reason)> Failed;
        // After EndSeries: what was written is on the disk.
        std::function<void(std::int32_t Written)> Finished;
    };

    // Frames waiting for the disk, at most: when the disk is that far
    // behind, the series fails rather than fill the memory.
    static constexpr std::size_t MaxQueued = 1024;

    TimeLineFrameWriter(PostToOwner Post, Events On);
    // Writes what is queued, then ends the thread.
    ~TimeLineFrameWriter();
    TimeLineFrameWriter(const TimeLineFrameWriter &) = delete;
    TimeLineFrameWriter &operator=(const TimeLineFrameWriter &) = delete;

    // The calls below come from the owner's thread only.
    // A series writes its frames into Folder, which first loses the
    // temporaries that writers killed there left behind (the frames
    // themselves do not look for them: a look per frame walks the whole
    // folder, more of it with every frame).
    void BeginSeries(std::filesystem::path Folder);
    // Queues one frame; returns at once.
    void Write(std::filesystem::path FileName, std::unique_ptr<TimeLineFrameRecord> Record);
    // After the last frame of the series: the files are synced, then Finished.
    void EndSeries();
    bool Idle() const; // nothing queued or being written

  private:
    struct Job {
        enum Kind { Begin, Frame, End } What = Frame;
        std::uint64_t Series = 0;
        std::filesystem::path FileName;
        std::unique_ptr<TimeLineFrameRecord> Record;
    };
    struct Shared; // what posted reports need, outliving the writer

    void Queue(Job J);
    void Run();
    void Report(std::uint64_t Series, std::function<void(const Events &)> Call);

    PostToOwner Post_;
    std::shared_ptr<Shared> Shared_;
    std::uint64_t Series_ = 0; // owner's thread
    bool Overflowed_ = false;  // owner's thread

    mutable std::mutex Mutex_; // guards the members below
    std::condition_variable Wake_;
    std::deque<Job> Jobs_;
    std::size_t QueuedFrames_ = 0;
    bool Busy_ = false;
    bool Quit_ = false;

    std::thread Thread_; // last: starts when everything else is ready
};

} // namespace lumeris
