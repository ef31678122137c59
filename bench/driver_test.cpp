// The bench's own logic: that the printed goal and the verdict come from one figure entry and
// agree at the boundary, that the report numbers and fills its footnotes, and that the element
// places the panel lists are read right (or refused with a reason).
#include "elements.h"
#include "figures.h"
#include "report.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>

namespace vexa::bench {
namespace {

// Each id must appear once, with a positive goal and a non-empty footnote. The count check below
// relies on PageScroll being the last enumerator, so an id added after it must change that line.
TEST(FigureTable, EveryFigureOnceWithAGoal) {
    std::set<FigureId> seen;
    for (const Figure& f : figures()) {
        EXPECT_TRUE(seen.insert(f.id).second) << f.name;
        EXPECT_GT(f.atMost, 0) << f.name;
        EXPECT_NE(QLatin1String(f.how), QLatin1String()) << f.name;
    }
    // Ids are numbered from zero, so PageScroll + 1 is the number of ids (18). Together with the
    // uniqueness check, this proves every id has exactly one entry.
    EXPECT_EQ(seen.size(), std::size_t(FigureId::PageScroll) + 1);
}

// The goal is inclusive: a value equal to atMost is met, and 0.1% over it is not. An incomplete
// result fails even at half the goal, and a not-measured one has no value to compare.
TEST(FigureTable, VerdictAgreesWithTheGoalAtItsBoundary) {
    for (const Figure& f : figures()) {
        SCOPED_TRACE(f.name);
        EXPECT_TRUE(met({.figure = f.id, .value = f.atMost}));
        EXPECT_FALSE(met({.figure = f.id, .value = f.atMost * 1.001}));
        EXPECT_FALSE(met({.figure = f.id, .value = f.atMost / 2, .complete = false}));
        EXPECT_FALSE(met(Result::notMeasured(f.id, QStringLiteral("no X server"))));
        // The printed goal must start with the same number that met() compares against, so the
        // text and the verdict cannot drift apart.
        EXPECT_TRUE(goalText(f).startsWith(QStringLiteral("<= %1").arg(f.atMost)))
            << goalText(f).toStdString();
    }
}

// A ratio has an empty unit, so nothing follows its number; 8 prints as "8", not "8.0", because
// goals use QString::number's default format.
TEST(FigureTable, StartupAndMemoryGoals) {
    EXPECT_EQ(goalText(figure(FigureId::Startup)), QStringLiteral("<= 1.3"));
    EXPECT_EQ(goalText(figure(FigureId::Memory)), QStringLiteral("<= 8 MiB"));
}

TEST(FigureTable, ValueText) {
    struct Case {
        const char* name;
        Result result;
        const char* expected;
    };
    // Startup prints 2 decimals, so 1.234 becomes "1.23" with its detail in brackets. Memory
    // prints 1, so 7.96 rounds to "8.0 MiB". A non-empty shown replaces the number and unit, and
    // an unmeasured result prints its reason.
    const Case cases[] = {
        {"ratio, no unit",
         {.figure = FigureId::Startup, .value = 1.234, .detail = QStringLiteral("panel 1 ms")},
         "1.23 (panel 1 ms)"},
        {"unit after the number", {.figure = FigureId::Memory, .value = 7.96}, "8.0 MiB"},
        {"shown instead of the number",
         {.figure = FigureId::CallStage, .value = 1.3, .shown = QStringLiteral("1.30 ms, missing")},
         "1.30 ms, missing"},
        {"not measured", Result::notMeasured(FigureId::IdleCpu, QStringLiteral("no X server")),
         "not measured: no X server"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(c.result), QLatin1String(c.expected)) << c.name;
}

// Memory is pushed before Startup, yet the report must list the start-up rows first, following the
// figure table rather than the order of insertion.
TEST(Report, RowsInTableOrderFootnotesSharedAndFilled) {
    Findings findings;
    findings.results.push_back(
        {.figure = FigureId::Memory, .about = QStringLiteral("offscreen"), .value = 9});
    findings.results.push_back(
        {.figure = FigureId::Startup, .about = QStringLiteral("offscreen"), .value = 1.1});
    findings.results.push_back({.figure = FigureId::Startup, .about = QStringLiteral("Xvfb"), .value = 1.2});
    findings.facts[QStringLiteral("pairs")] = QStringLiteral("17");
    const QString text = reportText(QStringLiteral("Machine: test"), findings);

    const qsizetype offscreen =
        text.indexOf(QStringLiteral("Start-up to first frame, offscreen: panel / floor"));
    const qsizetype xvfb = text.indexOf(QStringLiteral("Start-up to first frame, Xvfb"));
    const qsizetype memory = text.indexOf(QStringLiteral("Peak memory, offscreen: panel - floor"));
    ASSERT_GE(offscreen, 0);
    EXPECT_LT(offscreen, xvfb);
    EXPECT_LT(xvfb, memory);
    // Both start-up rows are expected to share footnote [1], and the memory row alone to carry
    // [2].
    EXPECT_EQ(text.count(QStringLiteral("| [1] |")), 2) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("| [2] |")), 1);
    // The "pairs" fact (17) must fill every {pairs} in the start-up footnote, with no placeholder
    // left behind.
    EXPECT_TRUE(text.contains(QStringLiteral("median of the 17 pairwise wall-time ratios")));
    EXPECT_FALSE(text.contains(QStringLiteral("{pairs}")));
    // 9 MiB exceeds the 8 MiB goal, so the row must read NO, with the value printed to Memory's
    // one decimal.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(R"(\| 9\.0 MiB +\| <= 8 MiB +\| NO )"))));
    // A goal that is not met still gives exit status 0; only a missing measurement or a failure
    // does not.
    EXPECT_EQ(exitStatus(findings), 0);
}

// One unmeasured row among measured ones turns the status to 1, and so does the failed flag with
// no rows at all.
TEST(Report, ARowNotMeasuredFailsTheRun) {
    Findings findings;
    findings.results.push_back({.figure = FigureId::IdleCpu, .about = QStringLiteral("a"), .value = 0.01});
    EXPECT_EQ(exitStatus(findings), 0);
    findings.results.push_back(Result::notMeasured(FigureId::IdleWakeUps, QStringLiteral("no window")));
    EXPECT_EQ(exitStatus(findings), 1);
    Findings otherwise;
    otherwise.failed = true;
    EXPECT_EQ(exitStatus(otherwise), 1);
}

TEST(ElementList, FindsTheNamedElementOrSaysWhyNot) {
    const QString english = QStringLiteral(R"j({"name":"cmdStopScreenSaver(0)","kind":"CommandButton",)j"
                                           R"j("x":164,"y":376,"width":217,"height":101,"visible":true})j");
    struct Case {
        const char* name;
        QString listing;
        std::optional<QRect> place;
        const char* why;
    };
    const Case cases[] = {
        {"among others",
         QStringLiteral(
             R"j({"name":"lblStatus","kind":"Label","x":1,"y":2,"width":3,"height":4,"visible":true})j"
             "\n\n") +
             english + u'\n',
         QRect(164, 376, 217, 101), ""},
        {"absent",
         QStringLiteral(
             R"j({"name":"cmdStopScreenSaver(1)","x":0,"y":0,"width":9,"height":9,"visible":true})j"),
         std::nullopt, "cmdStopScreenSaver(0) is not in the element list"},
        {"hidden", QString(english).replace(QStringLiteral("true"), QStringLiteral("false")), std::nullopt,
         "cmdStopScreenSaver(0) is not shown at start-up"},
        {"a line that is not JSON", QStringLiteral("Qt: something\n") + english, std::nullopt,
         "line 1 of the element list is not a JSON object"},
        {"a place missing", QString(english).remove(QStringLiteral(R"j("width":217,)j")), std::nullopt,
         "line 1 of the element list lacks x, y, width, height or visible"},
    };
    for (const Case& c : cases) {
        QString why;
        const std::optional<ElementPlace> place =
            findElement(c.listing, QStringLiteral("cmdStopScreenSaver(0)"), why);
        // Both optionals must agree before *c.place is read below, so the check stops the case
        // here rather than reading an empty expected place.
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.name << ": " << why.toStdString();
        if (place)
            EXPECT_EQ(place->rect, *c.place) << c.name;
        else
            EXPECT_TRUE(why.startsWith(QLatin1String(c.why))) << c.name << ": " << why.toStdString();
    }
}

} // namespace
} // namespace vexa::bench
