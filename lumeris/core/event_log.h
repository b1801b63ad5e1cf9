// The in-memory event log: the first 65536 events are kept with their
// running index and time; later ones are only counted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

struct tEvntRecord {
    std::int32_t Index = -1;
    std::string Time;
    std::string Msg;
};

class EventLog {
  public:
    static constexpr std::size_t Capacity = 65536;
    // Now() gives the time text of a new record.
    explicit EventLog(std::function<std::string()> Now);

    void AddEvent(std::string_view Msg);

    // Records kept so far, in order (at most Capacity).
    const std::vector<tEvntRecord> &Records() const { return Records_; }
    std::uint32_t Counter() const { return Counter_; }

  private:
    std::function<std::string()> Now_;
    // Grows up to Capacity: a slot never written reads as Index -1, so the
    // log is full exactly when the write position wraps onto a used slot.
    std::vector<tEvntRecord> Records_;
    std::uint16_t WritePos_ = 0;
    std::uint16_t StartPos_ = 0;
    std::uint32_t Counter_ = 0;
};

// The process's log, whose times use the system's short date and long time.
EventLog &AppEventLog();
void AddEvent(std::string_view Msg);

} // namespace lumeris
