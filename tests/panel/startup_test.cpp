// The panel as Load leaves it, behind the screensaver.
#include "visitor.h"

#include <QApplication>

namespace vexa::testing {
namespace {

class StartUp : public Visitor {};

TEST_F(StartUp, PanelBeforeTheFirstTouch) {
    EXPECT_EQ(window()->windowTitle(), "Vexa Panel Demo");
    EXPECT_EQ(window()->size(), QSize(1025, 749));
    EXPECT_EQ(f().lblSystemTime.caption(), "9:00:00 AM");
    EXPECT_TRUE(f().picScreensaver.visible());
    EXPECT_EQ(QApplication::focusWidget(), f().picHeader.widget());
    EXPECT_TRUE(f().blnEnglish);
    EXPECT_FALSE(f().blnConciergeCall);
    EXPECT_FALSE(f().blnKeyToneArmed);
    EXPECT_FALSE(f().blnStarMode);
    EXPECT_TRUE(f().varDialedCode.isEmpty());
    for (Timer* t : {&f().tmrRingerTimer, &f().tmrClearStatusAndCode, &f().tmrDoorOpenMessage,
                     &f().tmrWelcomeMessage, &f().tmrResetDirectory})
        EXPECT_FALSE(t->counting()) << t->name().toStdString();
    EXPECT_TRUE(f().tmrSystemTimer.counting());
    EXPECT_EQ(f().tmrSystemTimer.interval(), 1000);

    EXPECT_EQ(f().txtSuiteCode.text(), "");
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    EXPECT_TRUE(player.played.empty());

    // No language texts yet: the design's own stand until the screensaver is touched.
    EXPECT_EQ(f().cmdSearchByName.caption(), "Search By Name");
    EXPECT_EQ(f().cmdCall(11).fontSize(), 9.75f);

    // Each row 10 twips below the one above: row k at 240 + 685 k.
    for (int r = 0; r <= 11; ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(f().lblName(r).visible());
        EXPECT_TRUE(f().cmdCall(r).visible());
        EXPECT_EQ(f().cmdCall(r).caption(), "Call");
        EXPECT_EQ(f().lblName(r).top(), 240 + 685 * r);
        EXPECT_EQ(f().cmdCall(r).top(), 240 + 685 * r);
    }
    EXPECT_EQ(f().lblName(0).caption(), " 1901 Abrant, Lise");
    EXPECT_EQ(f().lblName(4).caption(), " 1901 Eskar, Tomas");
    EXPECT_EQ(f().lblName(11).caption(), " 1702 Quillan, Bram");
}

} // namespace
} // namespace vexa::testing
