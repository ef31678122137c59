// A strike on a GPIO line. No GPIO chip can be made here (the container has neither gpio-sim's
// configfs nor gpio-mockup), so the output's logic runs on a stand-in line; libgpiod's own
// file is met only where it fails, on a file of the test's that is no chip.
#include "door/door.h"
#include "door/gpio_output.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vexa::testing {
namespace {

// Every level a line was requested at or set to, in order, and failures on demand.
struct LineLog {
    // Each request and each set, as text, in the order GpioOutput made them.
    std::vector<QString> events;
    // While true, the next request fails before anything is logged.
    bool refuseRequest = false;
    bool failSet = false;
};

class StandInLine final : public GpioLine {
public:
    explicit StandInLine(LineLog& log) : m_log(log) {}
    // A failing set logs nothing, so events holds only levels that were actually set.
    Result<Done> setLevel(int level) override {
        if (m_log.failSet)
            return Failure{u"gpiod_line_set_value: No such device"_qs};
        m_log.events.push_back(u"set %1"_qs.arg(level));
        return Done{};
    }

private:
    LineLog& m_log;
};

// The returned GpioLineRequest is what GpioOutput calls with the chip, the offset and the initial
// level. It captures log by reference, so the LineLog must outlive the GpioOutput.
GpioLineRequest standIn(LineLog& log) {
    return [&log](const QString& chip, int offset, int level) -> Result<std::unique_ptr<GpioLine>> {
        if (log.refuseRequest)
            return Failure{u"gpiod_chip_open_lookup: No such file or directory"_qs};
        log.events.push_back(u"request %1:%2 at %3"_qs.arg(chip).arg(offset).arg(level));
        // The explicit unique_ptr<GpioLine> lets the lambda's return convert to its declared
        // Result type.
        return std::unique_ptr<GpioLine>(std::make_unique<StandInLine>(log));
    };
}

struct LevelCase {
    const char* name;
    bool activeHigh;
    Strike strike;
    // Expected in order: the request at the locked level made by the constructor's lock, the set
    // at release, and the set back when the hold ends.
    std::vector<QString> events; // at start, at a release, after the hold
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

class GpioLevels : public ::testing::TestWithParam<LevelCase> {};

// The constructor's lock requests the line already at the locked level, so no set appears at
// start. Trace HighFailSecure: locked is unpowered, so request at 0; the release powers it, set 1;
// the hold's end gives set 0.
TEST_P(GpioLevels, TheLineIsRequestedAtTheLockedLevelThenSwitched) {
    LineLog log;
    const DoorSettings settings{.output = DoorOutputKind::Gpio,
                                .device = u"gpiochip0"_qs,
                                .line = 17,
                                .activeHigh = GetParam().activeHigh,
                                .strike = GetParam().strike};
    GpioOutput output(settings, standIn(log));
    ManualClock clock;
    Door door(clock, output, settings);
    ASSERT_TRUE(door.release(DoorRelease::DoorKey, u"1901"_qs));
    // holdSeconds is left unset here, and 5000 ms is enough to end the hold and log the final set.
    clock.advance(5000);
    EXPECT_EQ(log.events, GetParam().events);
}

// activeHigh false and FailSafe each invert the level, so two inversions cancel: HighFailSecure
// and LowFailSafe log the same events, and so do the other two cases.
INSTANTIATE_TEST_SUITE_P(
    ActiveLevelAndStrike, GpioLevels,
    ::testing::Values(
        LevelCase{
            "HighFailSecure", true, Strike::FailSecure, {"request gpiochip0:17 at 0", "set 1", "set 0"}},
        LevelCase{
            "LowFailSecure", false, Strike::FailSecure, {"request gpiochip0:17 at 1", "set 0", "set 1"}},
        LevelCase{"HighFailSafe", true, Strike::FailSafe, {"request gpiochip0:17 at 1", "set 0", "set 1"}},
        LevelCase{"LowFailSafe", false, Strike::FailSafe, {"request gpiochip0:17 at 0", "set 1", "set 0"}}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// A refused request logs nothing. A failed set drops the line, and the next order requests it anew
// with the wanted level as its initial level.
TEST(GpioFailures, SaysWhichLineFailedAndAsksForItAnewAtTheNextOrder) {
    LineLog log;
    const DoorSettings settings{.output = DoorOutputKind::Gpio, .device = u"gpiochip2"_qs, .line = 4};
    GpioOutput output(settings, standIn(log));

    log.refuseRequest = true;
    const Result<Done> refused = output.setPowered(false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(
        refused.why(),
        u"cannot take line 4 of gpiochip2 as an output: gpiod_chip_open_lookup: No such file or directory"_qs);

    // A successful request at level 0 for setPowered(false); the following failed set is reported
    // as a set failure, not a request failure.
    log.refuseRequest = false;
    ASSERT_TRUE(output.setPowered(false));
    log.failSet = true;
    const Result<Done> failed = output.setPowered(true);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.why(), u"cannot set line 4 of gpiochip2: gpiod_line_set_value: No such device"_qs);
    log.failSet = false;
    ASSERT_TRUE(output.setPowered(true));
    // No set entries: the last order requested the line again at level 1 instead of setting it.
    EXPECT_EQ(log.events, (std::vector<QString>{"request gpiochip2:4 at 0", "request gpiochip2:4 at 1"}));
}

// No request function is given, so libgpiod itself is used. An empty regular file and a missing
// path are both refused, with libgpiod's reason after the line and chip prefix.
TEST(GpioLibgpiod, ANameThatIsNoChipIsRefusedWithLibgpiodsReason) {
    QTemporaryDir dir;
    const QString notAChip = dir.filePath("gpiochip9");
    QFile file(notAChip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString& chip : {notAChip, dir.filePath("none")}) {
        // setPowered(false) is the first order, so it is the one that requests the line.
        GpioOutput output({.output = DoorOutputKind::Gpio, .device = chip, .line = 0});
        const Result<Done> refused = output.setPowered(false);
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.why().startsWith(u"cannot take line 0 of "_qs + chip +
                                             u" as an output: gpiod_chip_open_lookup: "_qs))
            << refused.why().toStdString();
    }
}

} // namespace
} // namespace vexa::testing
