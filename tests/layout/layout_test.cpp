// The window as built from the element table, and its state once started.
#include "form/units.h"
#include "panel_fixture.h"

#include <QApplication>
#include <QWidget>

namespace vexa::testing {
namespace {

struct Placed {
    const char* name;
    TwipsRect rect;
    int tabIndex;
    bool visible;
};

// The odd ones and one of each kind; the rest come from the same loops in the table.
const Placed placements[] = {
    {"picScreensaver", {1740, 1140, 12015, 9195}, 63, true},
    {"picHeader", {1740, 1140, 11985, 1545}, 0, true},
    {"fraSearchAlphaButtons", {10260, 2640, 3435, 6945}, 1, false},
    {"picBackground", {0, 0, 15375, 11235}, 66, true},
    {"cmdStopScreenSaver(0)", {720, 4500, 3255, 1515}, 64, true},
    {"cmdStopScreenSaver(1)", {8040, 4500, 3255, 1515}, 65, true},
    {"cmdHotButton(0)", {5520, 300, 915, 915}, 67, true},
    {"cmdSearchAlpha(0)", {240, 2160, 945, 495}, 26, true},
    {"cmdSearchAlpha(22)", {1200, 5520, 945, 495}, 4, true},
    {"cmdSearchAlpha(23)", {2160, 5520, 975, 495}, 60, true}, // "X" is wider
    {"cmdSearchAlpha(24)", {240, 6000, 945, 495}, 3, true},
    {"cmdSearchAlpha(25)", {1140, 6000, 1005, 495}, 2, true}, // "Z" stands left of its column
    {"picInstructionsDefaultFrench", {120, 300, 3255, 1005}, 51, false},
    {"cmdKeypad(1)", {60, 2760, 1095, 615}, 29, true},
    {"cmdKeypad(0)", {1170, 4740, 1095, 615}, 40, true},
    {"cmdStar", {60, 4740, 1095, 615}, 39, true},
    {"cmdToggleLanguage", {2280, 4740, 1095, 615}, 41, true},
    {"txtSuiteCode", {60, 1740, 3345, 900}, 31, true},
    {"Picture2", {0, 0, 3555, 30}, 28, true},
    {"lblSystemTime", {120, 210, 2475, 345}, 44, true},
    {"VScroll1", {7440, 120, 1005, 5925}, 46, true},
    {"fraDirectory", {60, 0, 7365, 8505}, 54, true},
    {"lblName(0)", {90, 240, 6405, 675}, 56, true},
    {"lblName(1)", {90, 925, 6405, 675}, -1, true},
    {"cmdCall(11)", {6540, 7775, 765, 675}, -1, true},
    {"lblName(11)", {90, 7775, 6405, 675}, -1, true},
};

class Layout : public PanelTest {};

TEST_F(Layout, ElementsStandWhereTheTablePutsThem) {
    const Units units;
    for (const Placed& p : placements) {
        SCOPED_TRACE(p.name);
        const Element& e = panel().form().element(QString::fromLatin1(p.name));
        EXPECT_FLOAT_EQ(e.left(), p.rect.left);
        EXPECT_FLOAT_EQ(e.top(), p.rect.top);
        EXPECT_FLOAT_EQ(e.width(), p.rect.width);
        EXPECT_FLOAT_EQ(e.height(), p.rect.height);
        if (p.tabIndex >= 0) {
            EXPECT_EQ(e.spec().tabIndex, p.tabIndex);
        }
        EXPECT_EQ(e.visible(), p.visible);
        EXPECT_EQ(e.widget()->geometry(), units.rect(p.rect));
    }
}

// What a touch at a point would reach: the element drawn on top there.
TEST_F(Layout, WhatLiesOnTopAtAPoint) {
    const auto topAt = [this](const char* name, QPointF twipsOffset = {}) {
        const Element& e = panel().form().element(QString::fromLatin1(name));
        QWidget* w = e.widget();
        const QPoint inWindow =
            w->mapTo(window(), QPoint(qRound(twipsOffset.x() / 15), qRound(twipsOffset.y() / 15)));
        for (QWidget* hit = window()->childAt(inWindow); hit; hit = hit->parentWidget())
            if (const Element* owner = panel().form().elementOf(hit))
                return owner->name();
        return QString();
    };
    EXPECT_EQ(topAt("cmdKeypad(5)", {500, 300}), "cmdStopScreenSaver(1)");
    EXPECT_EQ(topAt("lblName(0)", {500, 300}), "picScreensaver");
    begin();
    EXPECT_EQ(topAt("cmdKeypad(5)", {500, 300}), "cmdKeypad(5)");
    // The header overlaps the top 105 twips of the keypad column.
    EXPECT_EQ(topAt("fraKeypadArea", {1000, 50}), "picHeader");
    // The strip over the keypad frame's top edge is cut off at the frame's right edge.
    EXPECT_GT(f().form().element("Picture2").widget()->width(),
              f().form().element("fraKeypadArea").widget()->width());
    // Rows below row 8 pass under the search buttons.
    EXPECT_EQ(topAt("lblName(9)", {500, 300}), "cmdListAll");
    touch(f().cmdSearchByName);
    EXPECT_EQ(topAt("cmdKeypad(5)", {500, 300}), "cmdSearchAlpha(10)");
    EXPECT_EQ(topAt("txtSuiteCode", {500, 300}), "fraSearchAlphaButtons");
    EXPECT_EQ(topAt("lblName(0)", {500, 300}), "lblName(0)");
}

TEST_F(Layout, StartUpLeavesThePanelReadyBehindTheWelcomeScreen) {
    EXPECT_TRUE(f().blnEnglish);
    EXPECT_FALSE(f().blnConciergeCall);
    EXPECT_FALSE(f().blnKeyToneArmed);
    EXPECT_FALSE(f().blnStarMode);
    EXPECT_TRUE(f().varDialedCode.isEmpty());
    EXPECT_EQ(f().lblSystemTime.caption(), "9:00:00 AM");
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    EXPECT_TRUE(f().txtSuiteCode.text().isEmpty());
    EXPECT_EQ(f().lblName(0).caption(), " 1901 Abrant, Lise");
    EXPECT_EQ(f().lblName(4).caption(), " 1901 Eskar, Tomas");
    EXPECT_EQ(f().lblName(11).caption(), " 1702 Quillan, Bram");
    for (int row = 0; row < 12; ++row) {
        EXPECT_TRUE(f().lblName(row).visible()) << row;
        EXPECT_TRUE(f().cmdCall(row).visible()) << row;
        EXPECT_EQ(f().cmdCall(row).caption(), "Call") << row;
    }
    for (const Timer* t : {&f().tmrRingerTimer, &f().tmrClearStatusAndCode, &f().tmrDoorOpenMessage,
                           &f().tmrWelcomeMessage, &f().tmrResetDirectory})
        EXPECT_FALSE(t->counting()) << t->name().toStdString();
    EXPECT_TRUE(f().tmrSystemTimer.counting());
    EXPECT_EQ(QApplication::focusWidget(), f().picHeader.widget());
    EXPECT_TRUE(player.played.empty());
    EXPECT_EQ(window()->windowTitle(), "Vexa Panel Demo");
    EXPECT_EQ(window()->size(), QSize(1025, 749));
}

TEST_F(Layout, LoadRunsItsStepsInOrder) {
    const QStringList trace = traceSince(0);
    ASSERT_GE(trace.size(), 9);
    EXPECT_EQ(trace.mid(0, 9), (QStringList{
                                   R"({"el":"frmEntravo","ev":"Load"})",
                                   R"({"set":"lblSystemTime.Caption","v":"9:00:00 AM"})",
                                   R"({"set":"tmrRingerTimer.Enabled","v":false})",
                                   R"({"set":"tmrClearStatusAndCode.Enabled","v":false})",
                                   R"({"set":"tmrDoorOpenMessage.Enabled","v":false})",
                                   R"({"set":"tmrWelcomeMessage.Enabled","v":false})",
                                   R"({"set":"tmrResetDirectory.Enabled","v":false})",
                                   R"({"set":"tmrSystemTimer.Enabled","v":true})",
                                   R"({"set":"tmrSystemTimer.Interval","v":1000})",
                               }));
    EXPECT_TRUE(trace.contains(R"({"set":"lblName(11).Top","v":7775})"));
    EXPECT_EQ(trace.indexOf(R"({"set":"lblName(1).Visible","v":true})") + 1,
              trace.indexOf(R"({"set":"lblName(1).Top","v":925})"));
    EXPECT_EQ(trace.last(), R"({"set":"lblName(11).Caption","v":" 1702 Quillan, Bram"})");
}

} // namespace
} // namespace vexa::testing
