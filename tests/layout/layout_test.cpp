// The window as built from the element table, and its state once started.
#include "layout/layout.h"
#include "panel_fixture.h"

#include <QJsonValue>
#include <QWidget>

#include <string>

namespace vexa::testing {
namespace {

class Layout : public PanelTest {};

// The panel drawn at a scale: 1 pixel for 15 twips at scale 1, `scale` times as many at another.
class LayoutAtScale : public PanelTest, public ::testing::WithParamInterface<double> {
protected:
    LayoutAtScale() { panelScale = GetParam(); }
};

// Every row of the table is an element of its kind; every element, also the family members Load
// adds, is inside its container's widget, shown or hidden as its properties say, and drawn with
// each edge within half a pixel of where its twips put it, at any scale.
TEST_P(LayoutAtScale, EveryElementIsDrawnWhereItStands) {
    const double pixelsPerTwip = GetParam() / 15;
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
        const QRect g = w->geometry();
        EXPECT_NEAR(g.x(), e->left() * pixelsPerTwip, 0.5);
        EXPECT_NEAR(g.y(), e->top() * pixelsPerTwip, 0.5);
        EXPECT_NEAR(g.x() + g.width(), (e->left() + e->width()) * pixelsPerTwip, 0.5);
        EXPECT_NEAR(g.y() + g.height(), (e->top() + e->height()) * pixelsPerTwip, 0.5);
        EXPECT_EQ(w->isVisibleTo(w->parentWidget()), e->visible());
        const Element* container = nullptr;
        for (QWidget* up = w->parentWidget(); up && !container; up = up->parentWidget())
            container = form.elementOf(up);
        EXPECT_EQ(container ? container->name() : QString(), e->design().container);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, LayoutAtScale, ::testing::Values(1.0, 1.5, 2.0, 2.25),
                         [](const auto& info) { return "Scale" + std::to_string(int(info.param * 100)); });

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

// The start-up trace begins with Load, where a replay begins, and tells the state Load leaves:
// the last value it gives each property is the one the panel shows (a default that differs
// from it where the trace gives none).
TEST_F(Layout, StartUpTraceTellsWhatLoadLeft) {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(traceSince(0).first(), R"({"el":"frmEntravo","ev":"Load"})");
    const auto last = [this](const QString& property) {
        QJsonValue value;
        for (const QJsonObject& line : lines)
            if (line.value(QLatin1String("set")).toString() == property)
                value = line.value(QLatin1String("v"));
        return value;
    };
    EXPECT_EQ(last("lblSystemTime.Caption").toString(), f().lblSystemTime.caption());
    for (Timer* t : {&f().tmrRingerTimer, &f().tmrClearStatusAndCode, &f().tmrDoorOpenMessage,
                     &f().tmrWelcomeMessage, &f().tmrResetDirectory, &f().tmrSystemTimer}) {
        SCOPED_TRACE(t->name().toStdString());
        EXPECT_EQ(last(t->name() + ".Enabled").toBool(!t->counting()), t->counting());
    }
    EXPECT_EQ(last("tmrSystemTimer.Interval").toInt(), f().tmrSystemTimer.interval());
    // Row 0 is in the table; Load adds the other rows and places them.
    for (int r = 0; r <= 11; ++r) {
        SCOPED_TRACE(r);
        const QString row = QStringLiteral("lblName(%1).").arg(r);
        EXPECT_EQ(last(row + "Caption").toString(), f().lblName(r).caption());
        if (r == 0)
            continue;
        EXPECT_EQ(last(row + "Visible").toBool(!f().lblName(r).visible()), f().lblName(r).visible());
        EXPECT_EQ(last(row + "Top").toDouble(), f().lblName(r).top());
    }
}

} // namespace
} // namespace vexa::testing
