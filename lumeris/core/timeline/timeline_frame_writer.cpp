/*
 * Takes jobs from the owner's thread through a mutex-guarded queue to one worker thread, which
 * writes the records and posts the results back. A series is a begin job, its frame jobs and an
 * end job, handled in the order they were queued. The begin job clears the worker's failure flag
 * and count, so one failed series does not affect the next. A posted report runs its callback if
 * its series is still the current one and the writer still exists.
 */
#include "timeline_frame_writer.h"

#include "kv_text_files.h"

#include <exception>
#include <utility>

namespace lumeris {

namespace fs = std::filesystem;

// Owner's thread only: reports run there, and the writer's destructor too.
struct TimeLineFrameWriter::Shared {
    Events On;
    std::uint64_t Current = 0;
    bool Alive = true;
};

TimeLineFrameWriter::TimeLineFrameWriter(PostToOwner Post, Events On)
    : Post_(std::move(Post)), Shared_(std::make_shared<Shared>(Shared{std::move(On)})), Thread_([this] { Run(); }) {}

TimeLineFrameWriter::~TimeLineFrameWriter() {
    // Reports already posted can run after the writer is gone. They hold Shared_ themselves, find
    // Alive false and call nothing.
    Shared_->Alive = false;
    {
        std::lock_guard lock(Mutex_);
        Quit_ = true;
    }
    Wake_.notify_one();
    Thread_.join();
}

void TimeLineFrameWriter::BeginSeries(fs::path Folder) {
    // Reports compare series numbers when they run, not when they are posted, so those of the
    // series before are dropped from here on even if already under way.
    Shared_->Current = ++Series_;
    Overflowed_ = false;
    Queue({Job::Begin, Series_, std::move(Folder), {}});
}

void TimeLineFrameWriter::Write(fs::path FileName, std::unique_ptr<TimeLineFrameRecord> Record) {
    if (Overflowed_) return;
    bool queued = false;
    {
        std::lock_guard lock(Mutex_);
        // A frame keeps its place until the worker is done with it: with 1023 waiting and one
        // being written, the next is refused.
        if (QueuedFrames_ < MaxQueued) {
            ++QueuedFrames_;
            Jobs_.push_back({Job::Frame, Series_, std::move(FileName), std::move(Record)});
            queued = true;
        }
    }
    if (queued) {
        Wake_.notify_one();
        return;
    }
    Overflowed_ = true;
    Report(Series_, [folder = FileName.parent_path().string()](const Events &On) {
        if (On.Failed)
            On.Failed("Frames arrive faster than they can be written to \"" + folder +
                      "\": no further frame is written");
    });
}

void TimeLineFrameWriter::EndSeries() { Queue({Job::End, Series_, {}, {}}); }

bool TimeLineFrameWriter::Idle() const {
    std::lock_guard lock(Mutex_);
    return Jobs_.empty() && !Busy_;
}

void TimeLineFrameWriter::Queue(Job J) {
    {
        std::lock_guard lock(Mutex_);
        Jobs_.push_back(std::move(J));
    }
    Wake_.notify_one();
}

void TimeLineFrameWriter::Report(std::uint64_t Series, std::function<void(const Events &)> Call) {
    Post_([shared = Shared_, Series, Call = std::move(Call)] {
        if (shared->Alive && shared->Current == Series) Call(shared->On);
    });
}

void TimeLineFrameWriter::Run() {
    std::uint64_t series = 0;
    bool failed = false;
    std::int32_t written = 0;
    fs::path folder;
    const auto fail = [&](const char *Reason) {
        failed = true;
        Report(series, [reason = std::string(Reason)](const Events &On) {
            if (On.Failed) On.Failed(reason);
        });
    };
    for (;;) {
        Job job;
        {
            std::unique_lock lock(Mutex_);
            Wake_.wait(lock, [this] { return Quit_ || !Jobs_.empty(); });
            if (Jobs_.empty()) return; // quitting, with everything written
            job = std::move(Jobs_.front());
            Jobs_.pop_front();
            Busy_ = true;
        }
        try {
            switch (job.What) {
            case Job::Begin:
                // Set before the clean-up below: if that throws, the failure report must carry
                // this series' number or it would be dropped.
                series = job.Series;
                failed = false;
                written = 0;
                folder.clear();
                kv::RemoveStaleTemporaries(job.FileName);
                break;
            case Job::Frame:
                if (failed) break;
                // Each file is complete under its name when the write
                // returns; one sync at the end of the series puts them all
                // on the disk, which a sync per frame could not keep up with.
                WriteTimeLineRecord(job.FileName, *job.Record, kv::Durability::Deferred);
                folder = job.FileName.parent_path();
                Report(series, [n = ++written](const Events &On) {
                    if (On.Written) On.Written(n);
                });
                break;
            case Job::End:
                if (failed) break;
                // The folder comes from the last frame written and is empty when there was none,
                // hence the test.
                if (written > 0) kv::SyncFileSystem(folder);
                Report(series, [n = written](const Events &On) {
                    if (On.Finished) On.Finished(n);
                });
                break;
            }
        } catch (const std::exception &e) {
            fail(e.what());
        }
        job.Record.reset(); // the memory goes back before the next wait
        std::lock_guard lock(Mutex_);
        Busy_ = false;
        if (job.What == Job::Frame) --QueuedFrames_;
    }
}

} // namespace lumeris
