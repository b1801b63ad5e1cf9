/*
 * Fills an event log past its capacity and checks that the oldest records stay in place while the
 * counter runs on, and that a record takes its time text from the clock function handed to the
 * constructor.
 */
#include "event_log.h"

#include <gtest/gtest.h>

namespace lumeris {
namespace {

TEST(EventLog, KeepsTheFirst65536EventsAndCountsTheRest) {
    EventLog log([] { return std::string("t"); });
    for (std::uint32_t i = 0; i < EventLog::Capacity + 1; ++i) log.AddEvent("event " + std::to_string(i));
    ASSERT_EQ(log.Records().size(), EventLog::Capacity);
    EXPECT_EQ(log.Counter(), EventLog::Capacity + 1);
    EXPECT_EQ(log.Records().front().Index, 0);
    EXPECT_EQ(log.Records().front().Msg, "event 0");
    EXPECT_EQ(log.Records().back().Index, 65535);
    EXPECT_EQ(log.Records().back().Msg, "event 65535");
    // A second event past the limit raises the counter to Capacity + 2, and the first record is
    // still event 0.
    log.AddEvent("late");
    EXPECT_EQ(log.Records().front().Msg, "event 0");
    EXPECT_EQ(log.Counter(), EventLog::Capacity + 2);
}

TEST(EventLog, StampsEachRecordWithTheClockText) {
    int tick = 0;
    EventLog log([&] { return "T" + std::to_string(tick++); });
    log.AddEvent("a");
    log.AddEvent("b");
    EXPECT_EQ(log.Records()[0].Time, "T0");
    EXPECT_EQ(log.Records()[1].Time, "T1");
    EXPECT_EQ(log.Records()[1].Index, 1);
}

} // namespace
} // namespace lumeris
