// The libraries' messages go through Qt's logging: a fault met at every use said once, and an
// entry's fields handed to whoever handles the message, with its category and level.
#include "io/log.h"
#include "taken_messages.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vexa::testing {
namespace {

TEST(Log, AFaultMetAgainIsSaidOnceByItsKey) {
    TakenMessages taken;
    const struct {
        const char* key;
        const char* text;
        bool said;
    } uses[] = {
        {"picture /a.svg", "picture /a.svg is missing", true},
        {"picture /a.svg", "picture /a.svg is missing", false},
        {"picture /b.svg", "picture /b.svg is missing", true},
        {"picture /a.svg", "picture /a.svg is now another fault", false}, // the key decides
        {"prompt /a.svg", "cannot play /a.svg", true},
    };
    for (const auto& use : uses)
        EXPECT_EQ(warnOnce(lcPictures, QString::fromLatin1(use.key), QString::fromLatin1(use.text)), use.said)
            << use.key;
    EXPECT_EQ(taken.lines, (QStringList{"vexa.pictures warning: picture /a.svg is missing",
                                        "vexa.pictures warning: picture /b.svg is missing",
                                        "vexa.pictures warning: cannot play /a.svg"}));
}

// The window's thread and the sound worker's warn alike: every line arrives whole, each key once.
TEST(Log, ThreadsWarningAtOnceEachSayAKeyOnce) {
    TakenMessages taken;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                warnOnce(lcSound, QStringLiteral("threads %1").arg(i), QStringLiteral("fault %1").arg(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(taken.lines.size(), 100);
    taken.lines.sort();
    EXPECT_EQ(taken.lines.removeDuplicates(), 0);
}

// An entry's fields go with it, and with it only: the next message on the thread has none.
TEST(Log, AnEntrysFieldsReachTheHandlerWithItsLevel) {
    TakenMessages taken;
    logEntry(lcApp, QtInfoMsg, QStringLiteral("on the screen"),
             {{"VEXA_STARTUP_MS", QStringLiteral("6397")}, {"VEXA_SCALE", QStringLiteral("1.07")}});
    qCWarning(lcApp) << "plain";
    EXPECT_EQ(taken.lines, (QStringList{"vexa.app info: on the screen VEXA_STARTUP_MS=6397 VEXA_SCALE=1.07",
                                        "vexa.app warning: plain"}));
}

} // namespace
} // namespace vexa::testing
