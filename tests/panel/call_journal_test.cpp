// The building's call history: one journal entry for each real call as it ends, with its suite,
// end, answer, door and length, and none for what is not a call of the panel's.
#include "panel/call_journal.h"
#include "taken_messages.h"

#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

QStringList calls(const QStringList& lines) {
    QStringList found;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("vexa.panel info: call to ")))
            found << line.mid(int(qstrlen("vexa.panel info: call to ")));
    return found;
}

TEST(CallJournal, WritesOneEntryAsEachCallEnds) {
    TakenMessages taken;
    ManualClock clock;
    {
        CallJournal journal(clock);
        journal.heard({.stage = CallStage::Ended, .end = CallEnd::Busy}); // no call of the panel's
        journal.placed(QStringLiteral("1901"));
        journal.heard({.stage = CallStage::Ringing});
        clock.advance(7400);
        journal.heard({.stage = CallStage::Ended, .end = CallEnd::Busy});
        journal.heard({.stage = CallStage::Ended, .end = CallEnd::HungUp}); // after its end

        journal.placed(QStringLiteral("2202"));
        clock.advance(3000);
        journal.heard({.stage = CallStage::Answered});
        journal.doorReleased();
        clock.advance(20000);
        journal.heard({.stage = CallStage::Ended, .end = CallEnd::HungUpHere});

        journal.placed(QStringLiteral("1401"));
        clock.advance(2000);
        journal.placed(QStringLiteral("1000")); // replaces the call to 1401
        clock.advance(1000);
    } // the panel goes with the call to 1000 under way
    EXPECT_EQ(
        calls(taken.lines),
        (QStringList{
            "1901: not answered, the door not released, ended busy after 7 s VEXA_CALL_SUITE=1901 "
            "VEXA_CALL_END=busy VEXA_CALL_ANSWERED=no VEXA_CALL_DOOR_RELEASED=no VEXA_CALL_SECONDS=7",
            "2202: answered, the door released, ended hung-up-here after 23 s VEXA_CALL_SUITE=2202 "
            "VEXA_CALL_END=hung-up-here VEXA_CALL_ANSWERED=yes VEXA_CALL_DOOR_RELEASED=yes "
            "VEXA_CALL_SECONDS=23",
            "1401: not answered, the door not released, ended hung-up-here after 2 s VEXA_CALL_SUITE=1401 "
            "VEXA_CALL_END=hung-up-here VEXA_CALL_ANSWERED=no VEXA_CALL_DOOR_RELEASED=no "
            "VEXA_CALL_SECONDS=2",
            "1000: not answered, the door not released, ended hung-up-here after 1 s VEXA_CALL_SUITE=1000 "
            "VEXA_CALL_END=hung-up-here VEXA_CALL_ANSWERED=no VEXA_CALL_DOOR_RELEASED=no "
            "VEXA_CALL_SECONDS=1"}));
}

} // namespace
} // namespace vexa::testing
