// The window as built from the element table, and its state once started.
#include "form/units.h"
#include "layout/layout.h"
#include "panel_fixture.h"

#include <QWidget>

namespace vexa::testing {
namespace {

class Layout : public PanelTest {};

// Every row of the table is an element of its kind; every element, also the family members Load
// adds, is inside its container's widget, drawn at its place in pixels and shown or hidden as its
// properties say.
TEST_F(Layout, EveryElementIsDrawnWhereItStands) {
    const Units units;
    const Form& form = panel().form();
    for (const ElementDesign& row : entravoLayout()) {
        const QString name = row.index < 0 ? row.name : QStringLiteral("%1(%2)").arg(row.name).arg(row.index);
        EXPECT_EQ(form.element(name).kind(), row.kind) << name.toStdString();
    }
    for (const auto& e : form.elements()) {
        SCOPED_TRACE(e->name().toStdString());
        QWidget* w = e->widget();
        if (!w) {
            EXPECT_EQ(e->kind(), Kind::Timer);
            continue;
        }
        EXPECT_EQ(w->geometry(), units.rect({e->left(), e->top(), e->width(), e->height()}));
        EXPECT_EQ(w->isVisibleTo(w->parentWidget()), e->visible());
        const Element* container = nullptr;
        for (QWidget* up = w->parentWidget(); up && !container; up = up->parentWidget())
            container = form.elementOf(up);
        EXPECT_EQ(container ? container->name() : QString(), e->design().container);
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
