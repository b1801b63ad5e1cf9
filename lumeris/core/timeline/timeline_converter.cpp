/*
 * Runs a folder conversion on a worker thread that moves in step with its owner: it converts one
 * file, posts the result line and sleeps until the owner has run that task or a stop is requested.
 * Posted tasks hold the shared state, not the converter, so they may outlive it. The converter
 * must be destroyed on the owner's thread, because Alive has no lock.
 */
#include "timeline_converter.h"

#include "timeline_file.h"

#include "kv_text_files.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace lumeris {

namespace fs = std::filesystem;

struct TimeLineFolderConverter::Shared {
    explicit Shared(Events E) : On(std::move(E)) {}
    Events On;         // owner's thread
    bool Alive = true; // owner's thread
    std::mutex Mutex;  // guards Pending
    std::condition_variable_any Taken;
    bool Pending = false;
};

TimeLineFolderConverter::TimeLineFolderConverter(fs::path Folder, PostToOwner Post, Events On)
    : Post_(std::move(Post)), Shared_(std::make_shared<Shared>(std::move(On))),
      Thread_([this](std::stop_token Stop, fs::path F) { Run(std::move(Stop), std::move(F)); }, std::move(Folder)) {}

TimeLineFolderConverter::~TimeLineFolderConverter() {
    // Tasks still queued run later on this same thread and find Alive false.
    Shared_->Alive = false;
    Thread_.request_stop();
    Thread_.join();
}

void TimeLineFolderConverter::Stop() { Thread_.request_stop(); }

void TimeLineFolderConverter::HandOver(const std::stop_token &Stop, std::string Line, int Done, int Total) {
    {
        std::lock_guard lock(Shared_->Mutex);
        // Set before the post: the owner may run the task at once, and setting it afterwards would
        // leave the worker waiting for a line already taken.
        Shared_->Pending = true;
    }
    Post_([shared = Shared_, Line = std::move(Line), Done, Total] {
        if (shared->Alive && shared->On.Progress) shared->On.Progress(Line, Done, Total);
        {
            std::lock_guard lock(shared->Mutex);
            shared->Pending = false;
        }
        shared->Taken.notify_all();
    });
    std::unique_lock lock(Shared_->Mutex);
    // The stop token also ends the wait. Without it the destructor would join a worker that waits
    // for the very thread doing the joining.
    Shared_->Taken.wait(lock, Stop, [this] { return !Shared_->Pending; });
}

void TimeLineFolderConverter::Run(std::stop_token Stop, fs::path Folder) {
    std::vector<std::string> names;
    try {
        // The texts are Deferred writes, which leave this to their caller.
        kv::RemoveStaleTemporaries(Folder);
        names = ListTimeLineFiles(Folder);
        if (names.empty()) HandOver(Stop, std::string(ConvertNothingFound), 0, 0);
    } catch (const std::exception &e) {
        // The list is still empty here, so the loop is skipped and Finished follows.
        HandOver(Stop, e.what(), 0, 0);
    }
    const int total = static_cast<int>(names.size());
    int done = 0;
    bool converted = false;
    for (const std::string &name : names) {
        if (Stop.stop_requested()) break;
        const fs::path file = Folder / name;
        bool ok = false;
        try {
            ok = ConvertTimeLineFile(file, kv::Durability::Deferred);
        } catch (const std::exception &) {
            // A text that cannot be written fails this file only.
        }
        converted = converted || ok;
        HandOver(Stop, file.string() + std::string(ok ? ConvertSucceeded : ConvertFailed), ++done, total);
    }
    if (converted) {
        try {
            kv::SyncFileSystem(Folder);
        } catch (const std::exception &e) {
            HandOver(Stop, e.what(), done, total);
        }
    }
    Post_([shared = Shared_] {
        if (shared->Alive && shared->On.Finished) shared->On.Finished();
    });
}

} // namespace lumeris
