// The two languages: the screensaver's choice, the language button, and what a switch leaves
// alone. Texts exactly as the panel must show them.
#include "language_look.h"
#include "visitor.h"

namespace vexa::testing {
namespace {

// Written out here rather than taken from the panel's texts table, which they check.
const LanguageLook englishLook{"Français", "Search by Name", "List All", "Cancel", "Call", 10, true, true};
const LanguageLook frenchLook{
    "English", "Recherche par nom de famille", "Affichez tout", "Annuler", "Appelez", 8, false, false};

class Language : public Visitor {
protected:
    // Every Call button, shown or not, the status line idle in that language, and only that
    // language's code instructions.
    void expectLook(const LanguageLook& look) {
        for (int r = 0; r <= 11; ++r)
            EXPECT_EQ(languageLookOf(f(), r), look) << "with cmdCall(" << r << ")";
        EXPECT_EQ(f().lblStatus.caption(), look.englishInstructions ? "Idle" : "En Attente");
        EXPECT_NE(f().picInstructionsDefaultFrench.visible(), look.englishInstructions);
    }
};

// The screensaver's buttons: the language chosen, the panel rewritten, then the greeting.
struct Choice {
    const char* name;
    int button;
    const LanguageLook* look;
    QString greeting;
};

// Failures name the row.
void PrintTo(const Choice& row, std::ostream* os) {
    *os << row.name;
}

const Choice choices[] = {
    {"English", 0, &englishLook, "\\en-stopSS.wav"},
    {"Francais", 1, &frenchLook, "\\fr-stopSS.wav"},
};

class ScreensaverChoice : public Language, public ::testing::WithParamInterface<Choice> {};

TEST_P(ScreensaverChoice, SetsTheLanguageAndGreets) {
    const Choice& c = GetParam();
    ASSERT_EQ(f().cmdStopScreenSaver(c.button).caption(), c.button == 0 ? "English" : "Français");
    const std::size_t from = mark();
    touch(f().cmdStopScreenSaver(c.button));
    EXPECT_FALSE(f().picScreensaver.visible());
    EXPECT_EQ(f().blnEnglish, c.look == &englishLook);
    EXPECT_TRUE(f().fraInstructions.visible());
    expectLook(*c.look);
    EXPECT_EQ(player.played, std::vector<QString>{programDir + "/" + c.greeting.mid(1)});
    // The greeting starts once the texts are written.
    EXPECT_EQ(story(from).last(), "0 prompt " + c.greeting);

    wait(3600);
    EXPECT_FALSE(f().picScreensaver.visible()) << "it never comes back";
}

INSTANTIATE_TEST_SUITE_P(Choices, ScreensaverChoice, ::testing::ValuesIn(choices),
                         [](const auto& info) { return std::string(info.param.name); });

// The language button swaps the texts and shows the idle text, whatever the status line
// showed; it leaves the code being entered, star mode, the rows and their highlight alone,
// and says nothing.
TEST_F(Language, ButtonSwitchesBackAndForth) {
    begin();
    touch(f().lblName(3)); // highlights row 3
    press("1234*1");       // "Wrong Number", then star mode with "**" in the box
    ASSERT_EQ(f().lblStatus.caption(), "Wrong Number");
    const auto played = player.played.size();
    const QString clock = f().lblSystemTime.caption();

    touch(f().cmdToggleLanguage);
    EXPECT_FALSE(f().blnEnglish);
    expectLook(frenchLook);
    EXPECT_EQ(f().txtSuiteCode.text(), "**");
    EXPECT_EQ(f().varDialedCode, "**");
    EXPECT_TRUE(f().blnStarMode);
    EXPECT_EQ(f().lblName(3).backColor().value(), 0x00E0E0E0u);
    EXPECT_EQ(f().lblName(3).caption(), " 1701 Dunmere, Ilse");
    EXPECT_EQ(f().lblSystemTime.caption(), clock);

    touch(f().cmdToggleLanguage);
    EXPECT_TRUE(f().blnEnglish);
    expectLook(englishLook);
    EXPECT_EQ(player.played.size(), played);
}

// The open letter pane lies over the language button, so a visitor switches with the pane closed:
// the pane opened next shows its own instructions in the new language, and the code
// instructions behind it are the new language's too.
TEST_F(Language, LetterPaneOpensInTheLanguageSwitchedTo) {
    begin();
    touch(f().cmdSearchByName);
    ASSERT_TRUE(f().fraSearchAlphaButtons.visible());
    EXPECT_FALSE(harness().reachable(f().cmdToggleLanguage));
    touch(f().cmdListAll);
    ASSERT_FALSE(f().fraSearchAlphaButtons.visible());

    touch(f().cmdToggleLanguage);
    touch(f().cmdSearchByName);
    EXPECT_FALSE(f().blnEnglish);
    EXPECT_TRUE(f().fraSearchAlphaButtons.visible());
    EXPECT_FALSE(f().fraInstructions.visible());
    EXPECT_TRUE(f().picInstructionsDefaultFrench.visible());
    EXPECT_TRUE(f().picAlphaSearchInstructionsFrench.visible());
    EXPECT_FALSE(f().picAlphaSearchInstructionsEnglish.visible());
}

} // namespace
} // namespace vexa::testing
