// Every prompt the panel can ask for lies beside the program, and no name reaches elsewhere.
#include "clock/clock.h"
#include "panel/prompts.h"
#include "sound/prompt_player.h"
#include "trace/trace.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

QStringList everyPromptName() {
    QStringList names;
    for (const bool english : {true, false}) {
        for (int digit = 0; digit <= 9; ++digit)
            names << digitPrompt(digit, english);
        for (int p = 0; p < static_cast<int>(PanelPrompt::Count); ++p)
            names << panelPrompt(static_cast<PanelPrompt>(p), english);
    }
    names.removeDuplicates();
    return names;
}

class Recorder final : public PromptPlayer {
public:
    void play(const QString& path) override { played << path; }
    QStringList played;
};

TEST(PromptSet, EveryNameIsAFileBesideTheProgram) {
    const QStringList names = everyPromptName();
    EXPECT_EQ(names.size(), 46);
    ManualClock clock;
    Trace trace(clock);
    Recorder player;
    Prompts prompts(trace, player, QStringLiteral(VEXA_PROGRAM_DIR));
    for (const QString& name : names) {
        prompts.PlayPrompt(name);
        ASSERT_FALSE(player.played.isEmpty());
        EXPECT_TRUE(QFileInfo(player.played.last()).isFile()) << player.played.last().toStdString();
    }
}

TEST(PromptSet, NamesThatCouldReachElsewhereAreNotPlayed) {
    ManualClock clock;
    Trace trace(clock);
    Recorder player;
    Prompts prompts(trace, player, QStringLiteral("/opt/vexa"));
    for (const char* name : {"\\..\\..\\etc\\passwd.wav", "\\../x.wav", "\\a/b.wav", "en-1.wav",
                             "\\en-1.wav.mp3", "\\", "\\\\server\\share.wav"})
        prompts.PlayPrompt(QString::fromLatin1(name));
    EXPECT_TRUE(player.played.isEmpty()) << player.played.join(u' ').toStdString();
    prompts.PlayPrompt(QStringLiteral("\\en-stopSS.wav"));
    EXPECT_EQ(player.played, QStringList{"/opt/vexa/en-stopSS.wav"});
}

} // namespace
} // namespace vexa::testing
