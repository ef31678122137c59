// The libraries' messages go through Qt's logging: a fault met at every use said once, and an
// entry's fields handed to whoever handles the message, with its category and level.
#include "io/log.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace vexa::testing {
namespace {

// What reached the message handler while it lives: "category level: text [NAME=value...]".
class TakenMessages {
public:
    TakenMessages() : m_before(qInstallMessageHandler(take)) { current = this; }
    ~TakenMessages() {
        qInstallMessageHandler(m_before);
        current = nullptr;
    }
    QStringList lines;

private:
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        static const char* const levels[] = {"debug", "warning", "critical", "fatal", "info"};
        QString line = QStringLiteral("%1 %2: %3")
                           .arg(QLatin1String(context.category), QLatin1String(levels[type]), text);
        for (const LogField& field : currentLogFields())
            line += QStringLiteral(" %1=%2").arg(QLatin1String(field.name), field.value);
        const std::lock_guard lock(current->m_lock);
        current->lines << line;
    }
    static inline TakenMessages* current = nullptr;
    QtMessageHandler m_before;
    std::mutex m_lock;
};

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
