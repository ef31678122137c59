// The door's timing on a ManualClock: locked from the start, open for the hold, a second
// release extending it, locked after; what the journal gets for each release.
#include "door/door.h"

#include "taken_messages.h"

#include <gtest/gtest.h>
#include <vector>

namespace vexa::testing {
namespace {

// An output that remembers each order, and fails when told to.
class RecordingOutput final : public DoorOutput {
public:
    // The order is recorded before failWith is checked, so a refused order still shows in orders;
    // the retry test counts its failed locks this way.
    Result<Done> setPowered(bool powered) override {
        orders.push_back(powered);
        if (!failWith.isEmpty())
            return Failure{failWith};
        return Done{};
    }
    // Each powered value in call order; the first entry is always the lock order the Door
    // constructor sends.
    std::vector<bool> orders;
    // Empty means every order succeeds; any other text becomes the Failure's reason, which release
    // hands back unchanged.
    QString failWith;
};

// The hold is 5 s, so it ends 5000 ms after a release on the clock. The strike is left unset, and
// the orders then follow a fail-secure strike: false to lock, true to open.
class DoorTiming : public ::testing::Test {
protected:
    ManualClock clock;
    RecordingOutput output;
    DoorSettings settings{.output = DoorOutputKind::Gpio, .holdSeconds = 5};
};

// strikePowered(strike, open) gives the power for a door state. The two strikes are exact
// inverses: fail-secure is powered only when open, fail-safe only when locked.
TEST(DoorStrike, PowersAFailSecureStrikeToOpenAndAFailSafeOneToLock) {
    EXPECT_TRUE(strikePowered(Strike::FailSecure, true));
    EXPECT_FALSE(strikePowered(Strike::FailSecure, false));
    EXPECT_FALSE(strikePowered(Strike::FailSafe, true));
    EXPECT_TRUE(strikePowered(Strike::FailSafe, false));
}

TEST_F(DoorTiming, LocksFirstThingWhenMade) {
    // Each pass uses a fresh output, so orders holds only that Door's construction.
    // settings.strike must be set before the Door is made, because the constructor reads it.
    for (const Strike strike : {Strike::FailSecure, Strike::FailSafe}) {
        RecordingOutput fresh;
        settings.strike = strike;
        const Door door(clock, fresh, settings);
        // Construction sends exactly one order, the locked level: false for FailSecure, true for
        // FailSafe.
        EXPECT_EQ(fresh.orders, std::vector<bool>{strike == Strike::FailSafe});
        EXPECT_TRUE(door.lockedAtStart());
        EXPECT_FALSE(door.isOpen());
    }
}

TEST_F(DoorTiming, HoldsOpenForTheHoldThenLocks) {
    Door door(clock, output, settings);
    // The release comes long after construction, which shows that the hold counts from the
    // release. Trace: release at 60000, still open at 64999, lock order at 65000.
    clock.advance(60000); // a release long after the start
    EXPECT_TRUE(door.release(DoorRelease::AccessCode, u"Cleaning staff"_qs));
    EXPECT_EQ(output.orders, (std::vector<bool>{false, true}));
    clock.advance(4999);
    EXPECT_TRUE(door.isOpen());
    EXPECT_EQ(output.orders.size(), 2u);
    clock.advance(1);
    EXPECT_FALSE(door.isOpen());
    EXPECT_EQ(output.orders, (std::vector<bool>{false, true, false}));
    // A minute later there is still a third order only, so the lock is sent once and not repeated.
    clock.advance(60000);
    EXPECT_EQ(output.orders.size(), 3u);
}

// The second release at 3000 sends another open order and restarts the full hold. The lock then
// comes at 3000 + 5000 = 8000, not at 5000.
TEST_F(DoorTiming, ASecondReleaseWhileOpenHoldsAFullHoldFromThen) {
    Door door(clock, output, settings);
    ASSERT_TRUE(door.release(DoorRelease::DoorKey, u"1901"_qs));
    clock.advance(3000);
    ASSERT_TRUE(door.release(DoorRelease::AccessCode, u"Courier"_qs));
    clock.advance(4999); // 7.999 s after the first: the first hold would have ended at 5 s
    EXPECT_TRUE(door.isOpen());
    EXPECT_EQ(output.orders, (std::vector<bool>{false, true, true}));
    clock.advance(1);
    EXPECT_FALSE(door.isOpen());
    EXPECT_EQ(output.orders, (std::vector<bool>{false, true, true, false}));
}

// A successful release is an info line with the hold's seconds and VEXA_DOOR_ANSWERED=yes. A
// refused one is a warning with ANSWERED=no and a VEXA_DOOR_FAILURE field holding the output's
// reason. A lock that succeeds after the hold adds no line, so there are exactly two.
TEST_F(DoorTiming, EachReleaseIsOneJournalEntryWithHowByWhomAndWhetherTheOutputAnswered) {
    TakenMessages taken;
    Door door(clock, output, settings);
    ASSERT_TRUE(door.release(DoorRelease::AccessCode, u"Cleaning staff"_qs));
    clock.advance(5000);
    output.failWith = u"cannot write to the relay at /dev/x: Input/output error"_qs;
    const Result<Done> failed = door.release(DoorRelease::DoorKey, u"1901"_qs);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.why(), output.failWith);
    EXPECT_EQ(
        taken.lines,
        (QStringList{u"vexa.door info: door opened for 5 s by the access code of Cleaning staff "
                     "VEXA_DOOR_HOW=access-code VEXA_DOOR_BY=Cleaning staff VEXA_DOOR_ANSWERED=yes"_qs,
                     u"vexa.door warning: door not opened for the door key of the call to 1901: cannot write "
                     "to the relay at /dev/x: Input/output error VEXA_DOOR_HOW=door-key VEXA_DOOR_BY=1901 "
                     "VEXA_DOOR_ANSWERED=no VEXA_DOOR_FAILURE=cannot write to the relay at /dev/x: "
                     "Input/output error"_qs}));
}

// Trace: the constructor's lock fails and is warned. The failed release still starts the hold. At
// 5000 the lock fails, and it is retried at 6000 and 7000. isOpen stays true while no lock has
// been answered. Once failWith is cleared, the try at 8000 succeeds and no further orders follow.
TEST_F(DoorTiming, ALockThatFailsIsSaidAndTriedAgainEverySecondUntilItAnswers) {
    TakenMessages taken;
    output.failWith = u"no relay"_qs;
    Door door(clock, output, settings);
    EXPECT_FALSE(door.lockedAtStart());
    EXPECT_FALSE(door.release(DoorRelease::DoorKey, u"1901"_qs));
    clock.advance(5000 + 2 * 1000); // the hold's end and two tries after it
    EXPECT_TRUE(door.isOpen());
    EXPECT_EQ(output.orders, (std::vector<bool>{false, true, false, false, false}));
    output.failWith.clear();
    clock.advance(1000);
    EXPECT_FALSE(door.isOpen());
    clock.advance(10000);
    EXPECT_EQ(output.orders.size(), 6u);
    ASSERT_EQ(taken.lines.size(), 4);
    EXPECT_TRUE(taken.lines[0].startsWith(u"vexa.door warning: cannot lock the door at start: no relay"_qs));
    EXPECT_TRUE(taken.lines[2].startsWith(
        u"vexa.door critical: cannot lock the door after its hold, trying again every second: no relay"_qs));
    EXPECT_TRUE(taken.lines[3].startsWith(u"vexa.door info: the door is locked again"_qs));
}

// makeDoorOutput for DoorOutputKind::None gives an output that refuses. release returns that
// refusal with its reason, not success.
TEST_F(DoorTiming, ADoorWithNoOutputNeverSaysItOpened) {
    TakenMessages taken;
    settings.output = DoorOutputKind::None;
    const std::unique_ptr<DoorOutput> none = makeDoorOutput(settings);
    Door door(clock, *none, settings);
    const Result<Done> released = door.release(DoorRelease::AccessCode, u"Staff"_qs);
    EXPECT_FALSE(released);
    EXPECT_EQ(released.why(), u"the building file gives the door no output (output = \"none\")"_qs);
}

} // namespace
} // namespace vexa::testing
