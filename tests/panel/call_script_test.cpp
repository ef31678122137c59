// The call acted out on a ManualClock: what the visitor sees and hears, second by second.
#include "panel_fixture.h"

namespace vexa::testing {
namespace {

class CallScript : public PanelTest {
protected:
    // Begins in the given language and dials `code` on the keypad; returns the trace mark
    // taken just before the last key, so that story() times count from the acceptance.
    std::size_t dial(const QString& code) {
        std::size_t from = 0;
        for (const QChar c : code) {
            from = mark();
            touch(f().cmdKeypad(c.digitValue()));
        }
        return from;
    }
};

// The fourth key completes the code: its evaluation disarms the key tone, so the key itself
// stays silent and only the dial prompt is heard.
TEST_F(CallScript, ResidentCallFromTheKeypad) {
    begin();
    const Millis start = clock.now();
    const std::size_t from = dial(QStringLiteral("1301"));
    ASSERT_EQ(clock.now(), start);
    wait(40);
    EXPECT_EQ(story(from), (QStringList{
                               "0 code 1301",
                               "0 status Dialing...",
                               "0 prompt \\en-dial.wav",
                               "4 status Ringing",
                               "4 prompt \\ringtone.wav",
                               "12 prompt \\answer.wav",
                               "12 status Connected",
                               "16 prompt \\en-grant.wav",
                               "16 status Access Granted",
                               "20 code ",
                               "20 status Idle",
                               "26 status Idle",
                           }));
}

} // namespace
} // namespace vexa::testing
