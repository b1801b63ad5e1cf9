// What the application asks of its surroundings, injected once at start so
// that core and forms run in tests without blocking dialogs or a desktop.
#pragma once

#include "kv_ole_date.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace lumeris {

// Message boxes. Never called from inside a frame callback: reports made
// there are queued and shown after it returns.
class IUserMessages {
  public:
    virtual ~IUserMessages() = default;
    virtual void Error(std::string_view Text) = 0;
    virtual void Information(std::string_view Text) = 0;
};

// The desktop: documents and web pages opened with the user's programs.
class IShell {
  public:
    virtual ~IShell() = default;
    virtual bool OpenDocument(const std::string &FileName) = 0;
    virtual bool OpenUrl(const std::string &Url) = 0;
};

// Time for frame rates (monotonic).
class IClock {
  public:
    virtual ~IClock() = default;
    virtual std::chrono::steady_clock::time_point Now() const = 0;
};

class SystemClock final : public IClock {
  public:
    std::chrono::steady_clock::time_point Now() const override {
        return std::chrono::steady_clock::now();
    }
};

// The local date and time, for schedules by the clock on the wall.
class IWallClock {
  public:
    virtual ~IWallClock() = default;
    virtual kv::CivilDateTime LocalNow() const = 0;
};

class SystemWallClock final : public IWallClock {
  public:
    kv::CivilDateTime LocalNow() const override { return kv::LocalNow(); }
};

// A repeating timer of the GUI thread: Handler runs every IntervalMs until
// Stop. Starting a running timer restarts it with the new interval and
// handler.
class ITimer {
  public:
    virtual ~ITimer() = default;
    virtual void Start(int IntervalMs, std::function<void()> Handler) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

} // namespace lumeris
