// Converts every frame file of a folder to its text form on a thread of its
// own. Each result line goes to the owner's thread, and the worker waits
// until it has been taken there before it goes on, so the log never falls
// behind the work.
#pragma once

#include "owner_thread.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lumeris {

inline constexpr std::string_view ConvertNothingFound = "Found no *.dat timeline file.";
inline constexpr std::string_view ConvertSucceeded = "- Converted.";
inline constexpr std::string_view ConvertFailed = "- Falied.";

class TimeLineFolderConverter {
  public:
    // Run on the owner's thread.
    struct Events {
        // A line for the log and the files done of Total (0 of 0 when there
        // are none).
        std::function<void(const std::string &Line, int Done, int Total)> Progress;
        // Once, when the worker has ended: all converted, stopped, or the
        // folder could not be read. The owner may destroy the converter here.
        std::function<void()> Finished;
    };

    // Starts converting the frame files of Folder (ListTimeLineFiles): each
    // gets the line "<path>- Converted." or "<path>- Falied.", a file that
    // fails does not stop the others. At the end the texts are synced to the
    // disk.
    TimeLineFolderConverter(std::filesystem::path Folder, PostToOwner Post, Events On);
    // Stops and waits for the worker (at most the file in hand); no event
    // runs afterwards.
    ~TimeLineFolderConverter();
    TimeLineFolderConverter(const TimeLineFolderConverter &) = delete;
    TimeLineFolderConverter &operator=(const TimeLineFolderConverter &) = delete;

    // Asks the worker to end: it finishes the file in hand and converts no
    // other. Finished follows.
    void Stop();

  private:
    struct Shared;

    void Run(std::stop_token Stop, std::filesystem::path Folder);
    // Hands a line over and waits until the owner has taken it, or until a
    // stop is asked for.
    void HandOver(const std::stop_token &Stop, std::string Line, int Done, int Total);

    PostToOwner Post_;
    std::shared_ptr<Shared> Shared_;
    std::jthread Thread_; // last: starts when everything else is ready
};

} // namespace lumeris
