// Access codes: hashed and checked, good only in their hours, locked out after wrong guesses,
// on a ManualClock.
#include "door/access_codes.h"

#include "taken_messages.h"

#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

// Builds a code from plain digits; empty hours give the default AccessHours, which allow any hour.
AccessCode code(const QString& name, QByteArrayView digits, const QString& hours = {}) {
    Result<QString> hash = hashAccessCode(digits);
    EXPECT_TRUE(hash) << hash.why().toStdString();
    Result<AccessHours> parsed = parseAccessHours(hours);
    // A parse failure is only an error when hours were given.
    EXPECT_TRUE(hours.isEmpty() || parsed) << parsed.why().toStdString();
    return {.name = name, .hash = *hash, .hours = hours.isEmpty() ? AccessHours{} : *parsed};
}

TEST(AccessCodeShape, IsFourToEightAsciiDigits) {
    for (const char* good : {"1234", "000000", "12345678"})
        EXPECT_TRUE(isAccessCodeShape(good)) << good;
    // Refused: empty, three digits, nine digits, a letter, a space, non-ASCII digits and a sign.
    for (const char* bad : {"", "123", "123456789", "12a4", "12 34", "١٢٣٤", "+1234"})
        EXPECT_FALSE(isAccessCodeShape(bad)) << bad;
}

TEST(AccessCodeHash, IsSaltedArgon2idThatOnlyItsDigitsOpen) {
    const AccessCode first = code(u"Staff"_qs, "482916");
    const AccessCode second = code(u"Staff"_qs, "482916");
    // The hash is a PHC string whose prefix fixes Argon2id version 19 with 8192 KiB memory, 3
    // passes and 1 lane.
    EXPECT_TRUE(first.hash.startsWith(u"$argon2id$v=19$m=8192,t=3,p=1$"_qs)) << first.hash.toStdString();
    EXPECT_NE(first.hash, second.hash); // salted: the same digits never hash alike
    EXPECT_FALSE(first.hash.contains(u"482916"_qs));

    ManualClock clock;
    // Two of the three codes share digits 482916; which one answers is the order of this list.
    AccessCodes codes(clock, {code(u"Cleaning staff"_qs, "482916"), code(u"Courier"_qs, "105733"), second});
    const AccessCodes::Answer courier = codes.check("105733");
    EXPECT_EQ(courier.verdict, AccessCodes::Granted);
    EXPECT_EQ(courier.name, u"Courier"_qs);
    EXPECT_EQ(codes.check("482916").name, u"Cleaning staff"_qs); // the first of two alike
    // Four: a fifth would lock codes out.
    for (const char* wrong : {"482917", "48291", "4829160", "105733 "})
        EXPECT_EQ(codes.check(wrong).verdict, AccessCodes::Refused) << wrong;
}

struct HoursCase {
    const char* name;
    QDate date;
    QTime time;
    AccessCodes::Verdict verdict;
};

// Lets gtest print a case by its name alone.
void PrintTo(const HoursCase& c, std::ostream* os) {
    *os << c.name;
}

class AccessHoursEdges : public ::testing::TestWithParam<HoursCase> {};

// "Mon-Fri 07:00-19:00, Sat 09:00-12:00": 2024-01-01 is a Monday.
TEST_P(AccessHoursEdges, OpenFromTheStartUpToButNotAtTheEnd) {
    // The clock starts at the case's time of day and the date below.
    ManualClock clock(GetParam().time);
    clock.setStartDate(GetParam().date);
    AccessCodes codes(clock,
                      {code(u"Cleaning staff"_qs, "2468", u"Mon-Fri 07:00-19:00, Sat 09:00-12:00"_qs)});
    const AccessCodes::Answer answer = codes.check("2468");
    EXPECT_EQ(answer.verdict, GetParam().verdict);
    // The name of the matching code comes back even when the verdict is OutsideHours.
    EXPECT_EQ(answer.name, u"Cleaning staff"_qs);
}

// Each day's window includes its start time and excludes its end time; the last lambda names each
// case for gtest.
INSTANTIATE_TEST_SUITE_P(
    Windows, AccessHoursEdges,
    ::testing::Values(HoursCase{"MondayBeforeSeven", {2024, 1, 1}, {6, 59, 59}, AccessCodes::OutsideHours},
                      HoursCase{"MondayAtSeven", {2024, 1, 1}, {7, 0}, AccessCodes::Granted},
                      HoursCase{"FridayLastMinute", {2024, 1, 5}, {18, 59, 59}, AccessCodes::Granted},
                      HoursCase{"FridayAtNineteen", {2024, 1, 5}, {19, 0}, AccessCodes::OutsideHours},
                      HoursCase{"SaturdayMorning", {2024, 1, 6}, {9, 0}, AccessCodes::Granted},
                      HoursCase{"SaturdayAtNoon", {2024, 1, 6}, {12, 0}, AccessCodes::OutsideHours},
                      HoursCase{"SundayMidday", {2024, 1, 7}, {10, 0}, AccessCodes::OutsideHours}),
    [](const ::testing::TestParamInfo<HoursCase>& info) { return std::string(info.param.name); });

TEST(AccessHoursText, ReadsDaysOverTheWeekendAndTheWholeDay) {
    const Result<AccessHours> hours = parseAccessHours(u"Fri-Mon 00:00-24:00"_qs);
    ASSERT_TRUE(hours) << hours.why().toStdString();
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(hours->allows(day, QTime(23, 59)), day == 1 || day >= 5) << day;
    EXPECT_TRUE(AccessHours{}.allows(3, QTime(3, 0))); // no hours: at any hour
}

class Lockout : public ::testing::Test {
protected:
    // Each test starts with one code, 135790, and no wrong guesses counted.
    void SetUp() override { codes.emplace(clock, std::vector<AccessCode>{code(u"Staff"_qs, "135790")}); }

    // Five wrong codes in a row: the last starts the lockout.
    AccessCodes::Answer fiveWrong() {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(codes->check("000000").verdict, AccessCodes::Refused);
        // The fifth wrong code is returned for the caller to check the lockout.
        return codes->check("000000");
    }

    ManualClock clock;
    std::optional<AccessCodes> codes;
};

TEST_F(Lockout, FiveWrongCodesLockOutFor30sDoublingUpTo15Minutes) {
    TakenMessages taken;
    QStringList expected;
    // The lockout starts at 30 s and doubles each time: 30, 60, 120, 240, 480 s, then stays at 900
    // s.
    for (const Millis wait : {30000, 60000, 120000, 240000, 480000, 900000, 900000}) {
        const AccessCodes::Answer last = fiveWrong();
        EXPECT_EQ(last.verdict, AccessCodes::LockedOut);
        EXPECT_EQ(last.wait, wait);
        // One millisecond before the lockout ends, even the right code is answered LockedOut with
        // 1 ms left.
        clock.advance(wait - 1);
        // Locked out, the right code is not even tried.
        const AccessCodes::Answer during = codes->check("135790");
        EXPECT_EQ(during.verdict, AccessCodes::LockedOut);
        EXPECT_EQ(during.wait, 1);
        clock.advance(1);
        // One warning is expected per lockout, giving the wait in whole seconds both in words and
        // as VEXA_DOOR_LOCKOUT_S.
        expected << u"vexa.door warning: access codes refused for %1 s after 5 wrong codes in a row "
                    "VEXA_DOOR_LOCKOUT_S=%1"_qs.arg(wait / 1000);
    }
    EXPECT_EQ(taken.lines, expected); // one line a lockout, no digits
}

TEST_F(Lockout, AGoodCodeResetsTheCountAndTheWait) {
    TakenMessages taken;
    ASSERT_EQ(fiveWrong().wait, 30000);
    clock.advance(30000);
    // The second lockout is 60 s, showing the wait doubled before the reset below.
    ASSERT_EQ(fiveWrong().wait, 60000);
    clock.advance(60000);
    for (int i = 0; i < 4; ++i)
        codes->check("000000");
    // A granted code after four wrong ones clears both the wrong count and the doubling.
    EXPECT_EQ(codes->check("135790").verdict, AccessCodes::Granted);
    // Four more wrong ones are not five in a row, and the next lockout is a first one again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(codes->check("000000").verdict, AccessCodes::Refused);
    EXPECT_EQ(codes->check("135790").verdict, AccessCodes::Granted);
    // After the reset the next lockout is 30 s again, not 120 s.
    EXPECT_EQ(fiveWrong().wait, 30000);
}

} // namespace
} // namespace vexa::testing
