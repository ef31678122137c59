// The libraries' warnings: each line where the program sends it, begun as the program says, and
// a fault met at every use said once.
#include "io/warn.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vexa::testing {
namespace {

// Takes the warnings while it lives, then gives the test's main its output back.
class TakenWarnings {
public:
    TakenWarnings() : m_before(warningOutput()) {
        setWarningOutput(
            {.prefix = QStringLiteral("panel: "), .sink = [this](const QString& line) { lines << line; }});
    }
    ~TakenWarnings() { setWarningOutput(m_before); }
    QStringList lines;

private:
    WarningOutput m_before;
};

TEST(Warn, EachLineGoesToTheProgramsSinkWithItsPrefix) {
    TakenWarnings taken;
    warn(QStringLiteral("no audio device"));
    warn(QStringLiteral("no audio device"));
    EXPECT_EQ(taken.lines, (QStringList{"panel: no audio device", "panel: no audio device"}));
}

TEST(Warn, AFaultMetAgainIsSaidOnceByItsKey) {
    TakenWarnings taken;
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
        EXPECT_EQ(warnOnce(QString::fromLatin1(use.key), QString::fromLatin1(use.text)), use.said) << use.key;
    EXPECT_EQ(taken.lines, (QStringList{"panel: picture /a.svg is missing",
                                        "panel: picture /b.svg is missing", "panel: cannot play /a.svg"}));
}

// The window's thread and the sound worker's warn alike: every line arrives whole, each key once.
TEST(Warn, ThreadsWarningAtOnceEachSayAKeyOnceAndWholeLines) {
    TakenWarnings taken;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i)
                warnOnce(QStringLiteral("threads %1").arg(i), QStringLiteral("fault %1").arg(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(taken.lines.size(), 100);
    taken.lines.sort();
    EXPECT_EQ(taken.lines.removeDuplicates(), 0);
    EXPECT_TRUE(taken.lines.filter(QStringLiteral("panel: fault ")).size() == 100);
}

// Without a sink, standard error, a line each.
TEST(Warn, WithoutASinkGoesToStandardError) {
    const WarningOutput before = warningOutput();
    setWarningOutput({.prefix = QStringLiteral("panel: ")});
    ::testing::internal::CaptureStderr();
    warn(QStringLiteral("font Liberation Sans is not installed"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    setWarningOutput(before);
    EXPECT_EQ(err, "panel: font Liberation Sans is not installed\n");
}

} // namespace
} // namespace vexa::testing
