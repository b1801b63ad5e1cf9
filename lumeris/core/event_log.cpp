/*
 * Appends timed messages to a bounded list and offers one log for the whole process, built on
 * first use.
 */
#include "event_log.h"

#include <QDateTime>
#include <QLocale>

namespace lumeris {

EventLog::EventLog(std::function<std::string()> Now) : Now_(std::move(Now)) {}

void EventLog::AddEvent(std::string_view Msg) {
    // Both positions are also equal before the first event; the size test tells that case apart
    // and guards the index.
    const bool full = WritePos_ == StartPos_ && WritePos_ < Records_.size() && Records_[WritePos_].Index != -1;
    if (!full) {
        tEvntRecord r{static_cast<std::int32_t>(Counter_), Now_(), std::string(Msg)};
        if (WritePos_ < Records_.size())
            Records_[WritePos_] = std::move(r);
        else
            Records_.push_back(std::move(r));
        ++WritePos_; // 16 bits: wraps to 0 after the last slot
    }
    // Dropped events count too: after 65537 calls this is 65537, with 65536 records kept.
    ++Counter_;
}

EventLog &AppEventLog() {
    static EventLog log([] {
        const QLocale loc = QLocale::system();
        const QDateTime now = QDateTime::currentDateTime();
        return (loc.toString(now.date(), QLocale::ShortFormat) + u' ' + loc.toString(now.time(), QLocale::LongFormat))
            .toStdString();
    });
    return log;
}

void AddEvent(std::string_view Msg) { AppEventLog().AddEvent(Msg); }

} // namespace lumeris
