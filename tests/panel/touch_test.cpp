// The panel under a finger: touch events from a touch screen, as libinput delivers them under
// the kiosk compositor, instead of mouse clicks. A tap must be a click, exactly; a covered
// element, a second finger or a finger that slides off presses nothing.
#include "form/replay_input.h"
#include "panel_fixture.h"
#include "scroll_bar_parts.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QPointingDevice>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <array>
#include <functional>

namespace vexa::testing {
namespace {

QPointingDevice* touchScreen() {
    return PanelHarness::touchScreen();
}

class Touch : public PanelTest {
protected:
    QWindow* screen() { return window()->windowHandle(); }
    QPoint at(const Element& element) { return harness().centreOf(element); }

    // The visitor's inputs since `from`, as the trace writes them, without the time.
    QStringList inputsSince(std::size_t from) const {
        QStringList out;
        for (const QString& line : traceSince(from))
            if (line.contains(QLatin1String("\"in\":")))
                out << line;
        return out;
    }
    static QString click(const QString& element) {
        return QStringLiteral(R"({"el":"%1","in":"Click"})").arg(element);
    }
};

// The same panel on its own, clicked with the mouse: what a tap must match line for line.
struct Clicked {
    RecordingPlayer player;
    std::vector<QJsonObject> lines;
    PanelHarness harness{HarnessSetup{
        .player = player,
        .traceSink =
            [this](const QByteArray& line) { lines.push_back(QJsonDocument::fromJson(line).object()); },
    }};

    // A mouse click at the element's middle.
    void click(const QString& name) {
        QTest::mouseClick(harness.window()->windowHandle(), Qt::LeftButton, {},
                          harness.centreOf(harness.form().element(name)));
    }

    QStringList linesSince(std::size_t from) const { return withoutTimes(lines, from); }
};

struct TapCase {
    const char* name;
    const char* element;
    bool begin;        // past the welcome screen first
    bool letterSearch; // with the letter pane open
};

// ctest lists the case by its name, not its bytes.
void PrintTo(const TapCase& c, std::ostream* os) {
    *os << c.name;
}

const TapCase tapCases[] = {
    {"WelcomeScreenButton", "cmdStopScreenSaver(0)", false, false},
    {"KeypadKey", "cmdKeypad(3)", true, false},
    {"CallButton", "cmdCall(6)", true, false},
    {"ResidentName", "lblName(6)", true, false},
    {"Letter", "cmdSearchAlpha(5)", true, true},
    {"Concierge", "cmdHotButton(0)", true, false},
};

class TapIsAClick : public Touch, public ::testing::WithParamInterface<TapCase> {};

TEST_P(TapIsAClick, SameTraceLineForLine) {
    const TapCase& c = GetParam();
    Clicked clicked;
    const auto prepare = [&c](PanelHarness& h) {
        if (c.begin)
            h.begin();
        if (c.letterSearch)
            h.touch(h.frm().cmdSearchByName);
    };
    prepare(harness());
    prepare(clicked.harness);
    const QString name = QString::fromLatin1(c.element);
    const std::size_t from = mark();
    const std::size_t clickedFrom = clicked.lines.size();

    touch(name);
    clicked.click(name);

    EXPECT_EQ(inputsSince(from), QStringList{click(name)});
    EXPECT_EQ(traceSince(from), clicked.linesSince(clickedFrom));
}

INSTANTIATE_TEST_SUITE_P(Elements, TapIsAClick, ::testing::ValuesIn(tapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Touch, DraggingTheScrollBarIsOneValueAsWithTheMouse) {
    Clicked clicked;
    begin();
    clicked.harness.begin();
    const auto* bar = static_cast<const QScrollBar*>(f().VScroll1.widget());
    const QPoint from = scrollBarPart(bar, QStyle::SC_ScrollBarSlider, window());
    const QPoint to = from + QPoint(0, bar->height() / 3);
    const std::size_t mine = mark();
    const std::size_t theirs = clicked.lines.size();

    // Each window active in its turn: the focus goes only to the active window.
    window()->activateWindow();
    QApplication::processEvents();
    QTest::touchEvent(screen(), touchScreen()).press(0, from, screen());
    for (int step = 1; step <= 4; ++step)
        QTest::touchEvent(screen(), touchScreen()).move(0, from + (to - from) * step / 4, screen());
    QTest::touchEvent(screen(), touchScreen()).release(0, to, screen());
    QApplication::processEvents();

    clicked.harness.window()->activateWindow();
    QApplication::processEvents();
    QWindow* other = clicked.harness.window()->windowHandle();
    QTest::mousePress(other, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(other, from + (to - from) * step / 4);
    QTest::mouseRelease(other, Qt::LeftButton, {}, to);
    QApplication::processEvents();

    // The bar takes the focus (and passes it on) as under the mouse, and one value, at the end.
    const QString valueInput = QStringLiteral("{\"el\":\"VScroll1\",\"in\":\"Value\"");
    const QStringList inputs = inputsSince(mine);
    ASSERT_EQ(inputs.size(), 2) << inputs.join(u'\n').toStdString();
    EXPECT_EQ(inputs.front(), QStringLiteral(R"({"el":"VScroll1","in":"Focus"})"));
    EXPECT_TRUE(inputs.back().startsWith(valueInput)) << inputs.back().toStdString();
    EXPECT_NE(f().VScroll1.value(), 0);
    EXPECT_EQ(traceSince(mine), clicked.linesSince(theirs));
}

// Every element drawn but covered (by the welcome screen, or by the letter pane), tapped where
// it lies: the finger lands on the cover, and nothing reaches the panel.
TEST_F(Touch, ATapOnACoveredElementDoesNothing) {
    const auto tapCovered = [this](const char* cover) {
        int tapped = 0;
        for (const auto& e : panel().form().elements()) {
            QWidget* w = e->widget();
            if (!w || !w->isVisible() || harness().reachable(*e) ||
                (e->kind() != Kind::CommandButton && !e->hasHandler(Event::Click)))
                continue;
            // Skip a spot where the cover has a button of its own: that one would be pressed.
            const Element* hit = panel().form().elementOf(window()->childAt(at(*e)));
            if (hit && (hit->kind() == Kind::CommandButton || hit->hasHandler(Event::Click)))
                continue;
            SCOPED_TRACE(std::string(cover) + ": " + e->name().toStdString());
            const std::size_t from = mark();
            touch(*e);
            // Nothing, or the touch of the label that lies on top there, as a click would give.
            const QStringList onTop =
                hit && hit->kind() == Kind::Label ? QStringList{click(hit->name())} : QStringList{};
            EXPECT_EQ(inputsSince(from), onTop);
            ++tapped;
        }
        return tapped;
    };
    EXPECT_GT(tapCovered("welcome screen"), 20);
    begin();
    touch(f().cmdSearchByName);
    EXPECT_GT(tapCovered("letter pane"), 0);
}

TEST_F(Touch, ASecondFingerPressesNothingMore) {
    begin();
    const QPoint one = at(f().cmdKeypad(1));
    const QPoint two = at(f().cmdKeypad(2));
    struct Case {
        const char* name;
        std::function<void()> fingers;
    };
    const Case cases[] = {
        {"second finger lifted first",
         [&] {
             QTest::touchEvent(screen(), touchScreen()).press(0, one, screen());
             QTest::touchEvent(screen(), touchScreen()).stationary(0).press(1, two, screen());
             QTest::touchEvent(screen(), touchScreen()).stationary(0).release(1, two, screen());
             QTest::touchEvent(screen(), touchScreen()).release(0, one, screen());
         }},
        {"first finger lifted first",
         [&] {
             QTest::touchEvent(screen(), touchScreen()).press(0, one, screen());
             QTest::touchEvent(screen(), touchScreen()).stationary(0).press(1, two, screen());
             QTest::touchEvent(screen(), touchScreen()).release(0, one, screen()).stationary(1);
             QTest::touchEvent(screen(), touchScreen()).release(1, two, screen());
         }},
        {"both at once",
         [&] {
             QTest::touchEvent(screen(), touchScreen()).press(0, one, screen()).press(1, two, screen());
             QTest::touchEvent(screen(), touchScreen()).release(0, one, screen()).release(1, two, screen());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        touch(f().cmdCancel);
        const std::size_t from = mark();
        c.fingers();
        QApplication::processEvents();
        EXPECT_EQ(inputsSince(from), QStringList{click("cmdKeypad(1)")});
        EXPECT_EQ(f().txtSuiteCode.text(), "1");
    }
}

TEST_F(Touch, AFingerThatSlidesOffPressesNothing) {
    begin();
    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"cmdKeypad(1)", "cmdKeypad(2)"},
        {"cmdCall(6)", "cmdCall(7)"},
        {"lblName(6)", "lblName(7)"},
        {"cmdKeypad(5)", "picHeader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        const QPoint from = at(panel().form().element(QString::fromLatin1(c.from)));
        const QPoint to = at(panel().form().element(QString::fromLatin1(c.to)));
        const std::size_t mark0 = mark();
        QTest::touchEvent(screen(), touchScreen()).press(0, from, screen());
        QTest::touchEvent(screen(), touchScreen()).move(0, (from + to) / 2, screen());
        QTest::touchEvent(screen(), touchScreen()).move(0, to, screen());
        QTest::touchEvent(screen(), touchScreen()).release(0, to, screen());
        QApplication::processEvents();
        EXPECT_EQ(inputsSince(mark0), QStringList{});
    }
}

// Directory rows at a scroll position, seen through Qt's own hit test: a row shows on the window's
// pixel rows from `firstY` to `lastY` (none when firstY > lastY), cut by the directory's frame,
// the header above it, and the search buttons and status bar in front of its lower part.
struct RowCase {
    const char* name;
    int value; // VScroll1
    int row;
    int firstY, lastY;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

const RowCase rowCases[] = {
    {"FullyShown", 0, 3, 325, 369},
    {"TopStripAboveTheSearchButtons", -2000, 11, 557, 575},
    {"BottomStripBelowTheHeader", -2000, 2, 179, 190},
    {"OnePixelAboveTheSearchButtons", -1725, 11, 575, 575},
    {"OnePixelBelowTheHeader", -2160, 2, 179, 179},
    {"UnderTheHeader", -2000, 1, 1, 0},
    {"UnderTheSearchButtonsAndTheStatusBar", 0, 9, 1, 0},
    {"BelowTheList", 0, 11, 1, 0},
};

class RowsScrolled : public Touch, public ::testing::WithParamInterface<RowCase> {
protected:
    void SetUp() override {
        Touch::SetUp();
        begin();
        f().VScroll1.setValue(GetParam().value);
    }
    bool shows() const { return GetParam().firstY <= GetParam().lastY; }
    std::array<Element*, 2> row() { return {&f().lblName(GetParam().row), &f().cmdCall(GetParam().row)}; }
};

TEST_P(RowsScrolled, TheRowShowsWhereTheTableSays) {
    const RowCase& c = GetParam();
    for (Element* e : row()) {
        SCOPED_TRACE(e->name().toStdString());
        const QRect place(at(*e) - e->widget()->rect().center(), e->widget()->size());
        std::vector<int> showing;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            const QWidget* hit = window()->childAt(at(*e).x(), y);
            if (hit && (hit == e->widget() || e->widget()->isAncestorOf(hit)))
                showing.push_back(y);
        }
        std::vector<int> expected;
        for (int y = c.firstY; y <= c.lastY; ++y)
            expected.push_back(y);
        EXPECT_EQ(showing, expected);
    }
}

// A finger counts where it lands: on the strip that shows, whatever covers the row's middle.
TEST_P(RowsScrolled, ATouchCountsWhereItLands) {
    const RowCase& c = GetParam();
    for (Element* e : row()) {
        SCOPED_TRACE(e->name().toStdString());
        const int x = at(*e).x();
        const std::vector<int> ys = shows() ? std::vector<int>{c.firstY, (c.firstY + c.lastY) / 2, c.lastY}
                                            : std::vector<int>{at(*e).y()};
        for (const int y : ys) {
            SCOPED_TRACE(y);
            const std::size_t from = mark();
            harness().touchAt(QPoint(x, y));
            const bool reached = inputsSince(from).contains(click(e->name()));
            EXPECT_EQ(reached, shows());
        }
    }
}

// Inputs without a point reach a row when some part of it shows: a replayed touch and a screen
// reader's Press alike.
TEST_P(RowsScrolled, AnInputWithoutAPointReachesARowThatShows) {
    for (Element* e : row()) {
        SCOPED_TRACE(e->name().toStdString());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(e->widget())->state().offscreen, !shows());

        std::size_t from = mark();
        const Result<Done> replayed =
            replayInput(panel().form(),
                        {.t = clock.now(), .kind = QStringLiteral("Click"), .element = e->name(), .line = 1});
        EXPECT_EQ(static_cast<bool>(replayed), shows()) << replayed.why().toStdString();
        EXPECT_EQ(inputsSince(from), shows() ? QStringList{click(e->name())} : QStringList{});

        from = mark();
        QAccessible::queryAccessibleInterface(e->widget())
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(inputsSince(from), shows() ? QStringList{click(e->name())} : QStringList{});
    }
}

INSTANTIATE_TEST_SUITE_P(Directory, RowsScrolled, ::testing::ValuesIn(rowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A finger put down on the strip of a row that shows and let go where the row lies under the
// search buttons has slid off it: nothing is pressed, as on any other cover.
TEST_F(Touch, AFingerThatSlidesUnderTheSearchButtonsPressesNothing) {
    begin();
    f().VScroll1.setValue(-2000);
    for (const Element* e :
         {static_cast<const Element*>(&f().cmdCall(11)), static_cast<const Element*>(&f().lblName(11))}) {
        SCOPED_TRACE(e->name().toStdString());
        const QPoint from(at(*e).x(), 566);
        const QPoint to(at(*e).x(), 590);
        const std::size_t mark0 = mark();
        QTest::touchEvent(screen(), touchScreen()).press(0, from, screen());
        QTest::touchEvent(screen(), touchScreen()).move(0, to, screen());
        QTest::touchEvent(screen(), touchScreen()).release(0, to, screen());
        QApplication::processEvents();
        EXPECT_EQ(inputsSince(mark0), QStringList{});
    }
}

// A screen reader's Press is one more finger: on a covered element it does nothing, and a
// screen reader is told the element is not showing.
TEST_F(Touch, AScreenReaderPressesOnlyWhatAFingerReaches) {
    const auto pressThroughAccessibility = [](const Element& e) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e.widget());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->actionInterface(), nullptr);
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    const auto offscreen = [](const Element& e) {
        return QAccessible::queryAccessibleInterface(e.widget())->state().offscreen;
    };
    EXPECT_TRUE(offscreen(f().cmdCall(6)));
    EXPECT_TRUE(offscreen(f().lblName(6)));
    EXPECT_FALSE(offscreen(f().cmdStopScreenSaver(0)));
    std::size_t from = mark();
    pressThroughAccessibility(f().cmdCall(6));
    pressThroughAccessibility(f().lblName(6));
    pressThroughAccessibility(f().cmdHotButton(0));
    EXPECT_EQ(inputsSince(from), QStringList{});

    pressThroughAccessibility(f().cmdStopScreenSaver(0));
    EXPECT_FALSE(offscreen(f().cmdCall(6)));
    from = mark();
    pressThroughAccessibility(f().lblName(6));
    pressThroughAccessibility(f().cmdCall(6));
    EXPECT_EQ(inputsSince(from), (QStringList{click("lblName(6)"), click("cmdCall(6)")}));
}

} // namespace
} // namespace vexa::testing
