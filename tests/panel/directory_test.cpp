// The directory as a visitor uses it: the whole list, the letter search and its timed reset,
// the highlight, the Call buttons and the scroll bar, all touched through the window.
#include "call_story.h"
#include "panel_fixture.h"
#include "scroll_bar_parts.h"

#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace vexa::testing {
namespace {

constexpr OleColor plain{OleColor::WindowBackground};
constexpr OleColor grey{0x00E0E0E0};

// Row number, then the caption exactly as shown (it begins with the code's space).
const QStringList wholeList{
    "0 1901 Abrant, Lise",   "1 1401 Ashby, Nolan",    "2 1501 Corvo, Petra",  "3 1701 Dunmere, Ilse",
    "4 1901 Eskar, Tomas",   "5 1502 Fenwright, R.B.", "6 1301 Folland, Vera", "7 1302 Ivers, Milo",
    "8 1402 Jonquil, Odile", "9 1602 Kestrel, Yves",   "10 1601 Nardo, Fenna", "11 1702 Quillan, Bram",
};
const QStringList fRows{"0 1502 Fenwright, R.B.", "1 1301 Folland, Vera"};

class Directory : public PanelTest {
protected:
    // The shown rows as "row caption"; a row's label and Call button must agree, and the
    // window must show what the elements say.
    QStringList shownRows() {
        QStringList out;
        for (int r = 0; r <= 11; ++r) {
            const Label& name = f().lblName(r);
            EXPECT_EQ(f().cmdCall(r).visible(), name.visible()) << "row " << r;
            EXPECT_EQ(name.widget()->isVisibleTo(window()), name.visible()) << "row " << r;
            if (name.visible()) {
                EXPECT_EQ(static_cast<QLabel*>(name.widget())->text(), name.caption()) << "row " << r;
                out << QString::number(r) + name.caption();
            }
        }
        return out;
    }

    // The highlighted rows; every other row must have the plain window colour.
    std::vector<int> highlighted() {
        std::vector<int> out;
        for (int r = 0; r <= 11; ++r) {
            const Label& name = f().lblName(r);
            const QColor drawn = name.widget()->palette().color(QPalette::Window);
            if (name.backColor() == grey) {
                EXPECT_EQ(drawn, QColor(0xE0, 0xE0, 0xE0)) << "row " << r;
                out.push_back(r);
            } else {
                EXPECT_EQ(name.backColor(), plain)
                    << "row " << r << " has " << name.backColor().text().toStdString();
                EXPECT_NE(drawn, QColor(0xE0, 0xE0, 0xE0)) << "row " << r;
            }
        }
        return out;
    }

    // Opening the pane removes the highlight; the letter itself leaves it.
    void search(char letter) {
        touch(f().cmdSearchByName);
        touchLetter(letter);
    }
    void touchLetter(char letter) { touch(f().cmdSearchAlpha(letter - 'A')); }

    // The widget that a touch at the element's middle would reach.
    QWidget* underTouch(const Element& element) {
        QWidget* w = element.widget();
        return window()->childAt(w->mapTo(window(), w->rect().center()));
    }
};

// ---- The letter search, every letter -------------------------------------------------------

struct LetterCase {
    char letter;
    QStringList rows; // what the rows show after the search, as in wholeList
};
void PrintTo(const LetterCase& c, std::ostream* os) {
    *os << c.letter;
}

class LetterSearch : public Directory, public ::testing::WithParamInterface<LetterCase> {};

// Every letter from the visitor's side: the rows it shows, and the codes their Call buttons
// dial, which are those of the entries the rows show, not of the rows' own entries.
TEST_P(LetterSearch, ShowsItsResidentsAndTheirCallButtonsDialThem) {
    const LetterCase& c = GetParam();
    const int index = c.letter - 'A';
    ASSERT_EQ(f().cmdSearchAlpha(index).caption(), QString(QChar(c.letter)));
    begin();
    touch(f().cmdSearchByName);
    ASSERT_EQ(underTouch(f().cmdSearchAlpha(index)), f().cmdSearchAlpha(index).widget());
    touch(f().cmdSearchAlpha(index));

    EXPECT_EQ(shownRows(), c.rows);
    EXPECT_FALSE(f().fraSearchAlphaButtons.visible());
    EXPECT_TRUE(f().fraInstructions.visible());
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    EXPECT_TRUE(f().tmrResetDirectory.counting());
    EXPECT_TRUE(highlighted().empty());

    for (int r = 0; r < c.rows.size(); ++r) {
        const std::size_t from = mark();
        touch(f().cmdCall(r));
        const QString code = c.rows[r].section(u' ', 1, 1);
        EXPECT_EQ(story(from), residentDial(code)) << "row " << r;
    }
    EXPECT_EQ(shownRows(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    AtoZ, LetterSearch,
    ::testing::Values(LetterCase{'A', {"0 1901 Abrant, Lise", "1 1401 Ashby, Nolan"}}, LetterCase{'B', {}},
                      LetterCase{'C', {"0 1501 Corvo, Petra"}}, LetterCase{'D', {"0 1701 Dunmere, Ilse"}},
                      LetterCase{'E', {"0 1901 Eskar, Tomas"}}, LetterCase{'F', fRows}, LetterCase{'G', {}},
                      LetterCase{'H', {}}, LetterCase{'I', {"0 1302 Ivers, Milo"}},
                      LetterCase{'J', {"0 1402 Jonquil, Odile"}}, LetterCase{'K', {"0 1602 Kestrel, Yves"}},
                      LetterCase{'L', {}}, LetterCase{'M', {}}, LetterCase{'N', {"0 1601 Nardo, Fenna"}},
                      LetterCase{'O', {}}, LetterCase{'P', {}}, LetterCase{'Q', {"0 1702 Quillan, Bram"}},
                      LetterCase{'R', {}}, LetterCase{'S', {}}, LetterCase{'T', {}}, LetterCase{'U', {}},
                      LetterCase{'V', {}}, LetterCase{'W', {}}, LetterCase{'X', {}}, LetterCase{'Y', {}},
                      LetterCase{'Z', {}}),
    [](const ::testing::TestParamInfo<LetterCase>& info) { return std::string(1, info.param.letter); });

// ---- A call from a filtered list ------------------------------------------------------------

// "F", then row 1: Folland's 1301, the same call as 1, 3, 0, 1 on the keypad. The search's own
// reset falls in the middle of it and shows the idle text until the next stage.
TEST_F(Directory, CallFromTheLetterSearchIsTheKeypadCall) {
    begin();
    search('F');
    const std::size_t from = mark();
    touch(f().cmdCall(1));

    // The dial comes first, then the row's highlight.
    const QStringList trace = traceSince(from);
    const auto dialled = std::find(trace.begin(), trace.end(), R"j({"set":"txtSuiteCode.Text","v":"1301"})j");
    const auto lit =
        std::find(trace.begin(), trace.end(), R"j({"set":"lblName(1).BackColor","v":"&H00E0E0E0&"})j");
    ASSERT_NE(dialled, trace.end());
    ASSERT_NE(lit, trace.end());
    EXPECT_LT(dialled, lit);
    EXPECT_EQ(highlighted(), std::vector<int>{1});
    EXPECT_EQ(f().varDialedCode, "");

    wait(10);
    EXPECT_EQ(shownRows(), wholeList);
    EXPECT_TRUE(highlighted().empty());
    wait(30);
    const QStringList call = residentCall("1301");
    EXPECT_EQ(story(from),
              storyBetween(call, 0, 10) + QStringList{"10 status Idle"} + storyBetween(call, 10, 60));
}

// Star mode ends before the code reaches the box: a resident's code, never an access code.
TEST_F(Directory, CallInStarModeDialsTheResident) {
    begin();
    touch(f().cmdStar);
    ASSERT_TRUE(f().blnStarMode);
    const std::size_t from = mark();
    touch(f().cmdCall(2));
    EXPECT_EQ(story(from), residentDial("1501"));
    EXPECT_FALSE(f().blnStarMode);
    EXPECT_EQ(f().varDialedCode, "*");
    EXPECT_TRUE(f().tmrRingerTimer.counting());
    EXPECT_EQ(highlighted(), std::vector<int>{2});
}

// ---- The timed reset -----------------------------------------------------------------------

// A second search 6 s after the first shows its own rows and puts the reset 10 s after itself.
// A highlight set while the pane is open stays on its row position, hidden or not, until then.
TEST_F(Directory, SecondSearchPostponesTheReset) {
    begin();
    search('F');
    wait(6);
    touch(f().cmdSearchByName);
    touch(f().lblName(1));
    touchLetter('B');
    EXPECT_TRUE(shownRows().isEmpty());
    EXPECT_EQ(highlighted(), std::vector<int>{1});

    const std::size_t from = mark();
    wait(9.999);
    EXPECT_TRUE(shownRows().isEmpty());
    EXPECT_TRUE(story(from).isEmpty());
    wait(0.001);
    EXPECT_EQ(shownRows(), wholeList);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(story(from), QStringList{"16 status Idle"});
    EXPECT_FALSE(f().tmrResetDirectory.counting());
}

// ---- Cancel and List All -------------------------------------------------------------------

// Cancel removes the highlight and the pending reset but leaves the list filtered.
TEST_F(Directory, CancelKeepsTheFilteredList) {
    begin();
    search('F');
    touch(f().lblName(0));
    touch(f().cmdCancel);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(shownRows(), fRows);
    EXPECT_FALSE(f().tmrResetDirectory.counting());

    const std::size_t from = mark();
    wait(30);
    EXPECT_EQ(shownRows(), fRows);
    EXPECT_TRUE(story(from).isEmpty());

    touch(f().cmdListAll);
    EXPECT_EQ(shownRows(), wholeList);
    EXPECT_FALSE(f().tmrResetDirectory.counting());
}

// ---- The highlight -------------------------------------------------------------------------

// A touch on a name sets the colours of the rows and does nothing else: no dial, no status,
// no prompt, no timer.
TEST_F(Directory, TouchOnANameOnlyHighlights) {
    begin();
    touch(f().lblName(3));
    const std::size_t from = mark();
    touch(f().lblName(7));
    EXPECT_EQ(highlighted(), std::vector<int>{7});
    const QStringList trace = traceSince(from);
    ASSERT_FALSE(trace.isEmpty());
    for (const QString& line : trace) {
        const bool own = line == R"j({"el":"lblName(7)","in":"Click"})j" ||
                         line == R"j({"el":"lblName(7)","ev":"Click"})j";
        const bool colour = line.startsWith(QLatin1String(R"({"set":"lblName()")) &&
                            line.contains(QLatin1String(".BackColor"));
        EXPECT_TRUE(own || colour) << line.toStdString();
    }
    EXPECT_EQ(f().txtSuiteCode.text(), "");
    EXPECT_FALSE(f().tmrRingerTimer.counting());
}

// The highlight belongs to the row position: a search relabels or hides the row under it.
// The directory stays in view and can be touched while the letter pane is open.
TEST_F(Directory, HighlightStaysOnItsRowThroughASearch) {
    begin();
    ASSERT_EQ(shownRows(), wholeList);
    ASSERT_TRUE(highlighted().empty());
    touch(f().lblName(4));
    touch(f().cmdSearchByName);
    EXPECT_TRUE(highlighted().empty());
    touch(f().lblName(1)); // Ashby
    touchLetter('F');
    EXPECT_EQ(shownRows(), fRows);
    EXPECT_EQ(highlighted(), std::vector<int>{1}); // now Folland

    touch(f().cmdSearchByName);
    touch(f().lblName(1));
    touchLetter('C');
    EXPECT_EQ(shownRows(), QStringList{"0 1501 Corvo, Petra"});
    EXPECT_EQ(highlighted(), std::vector<int>{1}); // hidden
    touch(f().lblName(0));
    EXPECT_EQ(highlighted(), std::vector<int>{0});

    touch(f().cmdListAll);
    EXPECT_EQ(shownRows(), wholeList);
    EXPECT_TRUE(highlighted().empty());
}

// ---- The letter pane and the language ------------------------------------------------------

TEST_F(Directory, LetterPaneFollowsTheLanguageItWasOpenedIn) {
    begin(false);
    touch(f().cmdSearchByName);
    EXPECT_TRUE(f().fraSearchAlphaButtons.visible());
    EXPECT_FALSE(f().fraInstructions.visible());
    EXPECT_TRUE(f().picAlphaSearchInstructionsFrench.visible());
    EXPECT_FALSE(f().picAlphaSearchInstructionsEnglish.visible());
    EXPECT_EQ(f().lblStatus.caption(), "En Attente");

    // The language button lies under the open pane, where a touch finds a letter instead: the
    // pane stays in its language while it is open. List All without a letter closes it and
    // starts no reset.
    EXPECT_NE(underTouch(f().cmdToggleLanguage), f().cmdToggleLanguage.widget());
    touch(f().cmdListAll);
    EXPECT_FALSE(f().fraSearchAlphaButtons.visible());
    EXPECT_TRUE(f().fraInstructions.visible());
    EXPECT_EQ(shownRows(), wholeList);
    EXPECT_FALSE(f().tmrResetDirectory.counting());
    EXPECT_EQ(f().lblStatus.caption(), "En Attente");

    // Switched with the pane closed, the pane opens in English.
    touch(f().cmdToggleLanguage);
    EXPECT_TRUE(f().blnEnglish);
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    EXPECT_EQ(f().cmdSearchByName.caption(), "Search by Name");
    touch(f().cmdSearchByName);
    EXPECT_TRUE(f().fraSearchAlphaButtons.visible());
    EXPECT_FALSE(f().fraInstructions.visible());
    EXPECT_FALSE(f().picAlphaSearchInstructionsFrench.visible());
    EXPECT_TRUE(f().picAlphaSearchInstructionsEnglish.visible());
}

// ---- Scrolling -----------------------------------------------------------------------------

enum class Gesture { UpArrow, DownArrow, TrackAbove, TrackBelow };

class Scrolling : public Directory {
protected:
    QScrollBar* bar() { return static_cast<QScrollBar*>(f().VScroll1.widget()); }

    void touchBar(Gesture gesture) {
        static constexpr QStyle::SubControl controls[] = {
            QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubPage,
            QStyle::SC_ScrollBarAddPage};
        harness().touchAt(scrollBarPart(bar(), controls[static_cast<int>(gesture)], window()));
    }

    // The bar's value, the frame's Top and where its widget is drawn must all agree.
    void expectRowsAt(int value) {
        EXPECT_EQ(f().VScroll1.value(), value);
        EXPECT_EQ(f().fraDirectory.top(), static_cast<float>(value));
        EXPECT_EQ(f().fraDirectory.widget()->y(), qRound(value / 15.0));
    }
};

struct ScrollCase {
    const char* name;
    std::vector<Gesture> gestures;
    int value;
};
void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class ScrollGesture : public Scrolling, public ::testing::WithParamInterface<ScrollCase> {};

// Touches on the arrows (100 twips) and in the track (2000 twips); the rows follow the bar and
// never leave 0 to -2500, not even for a moment.
TEST_P(ScrollGesture, MovesTheRowsWithTheBar) {
    begin();
    for (const Gesture g : GetParam().gestures)
        touchBar(g);
    expectRowsAt(GetParam().value);
    // Every value the bar took from the visitor, and every Top the frame was given.
    for (const QJsonObject& line : lines) {
        const QString set = line.value(QLatin1String("set")).toString();
        const bool barInput = line.value(QLatin1String("in")).toString() == u"Value";
        if (barInput || set == u"fraDirectory.Top") {
            const double v = line.value(QLatin1String("v")).toDouble();
            EXPECT_TRUE(v <= 0 && v >= -2500) << (barInput ? "bar " : "frame ") << v;
        }
    }
}

using enum Gesture;
INSTANTIATE_TEST_SUITE_P(
    Clicks, ScrollGesture,
    ::testing::Values(ScrollCase{"DownArrow", {DownArrow}, -100},
                      ScrollCase{"DownArrowPastTheEnd", std::vector<Gesture>(27, DownArrow), -2500},
                      ScrollCase{"UpArrowAtTheTop", {UpArrow, UpArrow}, 0},
                      ScrollCase{"DownTwiceUpOnce", {DownArrow, DownArrow, UpArrow}, -100},
                      ScrollCase{"TrackBelowTheThumb", {TrackBelow}, -2000},
                      ScrollCase{"TrackPastTheEnd", {TrackBelow, TrackBelow}, -2500},
                      ScrollCase{"TrackAboveFromTheEnd", {TrackBelow, TrackBelow, TrackAbove}, -500},
                      ScrollCase{"TrackAbovePastTheTop", {TrackBelow, TrackAbove, TrackAbove}, 0}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// The rows stay put while the thumb is dragged and move when it is let go.
TEST_F(Scrolling, ThumbMovesTheRowsOnlyWhenLetGo) {
    begin();
    QWindow* w = window()->windowHandle();
    const QPoint grab = scrollBarPart(bar(), QStyle::SC_ScrollBarSlider, window());
    const QPoint beyond = bar()->mapTo(window(), QPoint(bar()->width() / 2, bar()->height() + 100));
    QTest::mousePress(w, Qt::LeftButton, {}, grab);
    QTest::mouseMove(w, grab + QPoint(0, 40));
    QTest::mouseMove(w, beyond);
    expectRowsAt(0);
    QTest::mouseRelease(w, Qt::LeftButton, {}, beyond);
    expectRowsAt(-2500);

    // Some way back up: between the ends, the rows exactly where the bar says.
    const QPoint thumb = scrollBarPart(bar(), QStyle::SC_ScrollBarSlider, window());
    QTest::mousePress(w, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(w, thumb - QPoint(0, 60));
    expectRowsAt(-2500);
    QTest::mouseRelease(w, Qt::LeftButton, {}, thumb - QPoint(0, 60));
    const int v = f().VScroll1.value();
    EXPECT_GT(v, -2500);
    EXPECT_LT(v, 0);
    expectRowsAt(v);
}

// A search with the bar at the top leaves the rows 120 twips lower, since the bar's value does
// not change; with the bar moved it puts bar and rows back to 0. List All and the reset keep
// either, until the bar next moves.
struct SearchScrollCase {
    const char* name;
    int downArrows; // before the search
    float topAfterSearch;
};
void PrintTo(const SearchScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class SearchScroll : public Scrolling, public ::testing::WithParamInterface<SearchScrollCase> {};

TEST_P(SearchScroll, LeavesTheFrameWhereTheSearchPutIt) {
    const SearchScrollCase& c = GetParam();
    begin();
    expectRowsAt(0);
    const int rowY = f().lblName(0).widget()->mapTo(window(), QPoint()).y();
    for (int i = 0; i < c.downArrows; ++i)
        touchBar(DownArrow);

    const std::size_t from = mark();
    search('A');
    EXPECT_EQ(f().VScroll1.value(), 0);
    EXPECT_EQ(f().fraDirectory.top(), c.topAfterSearch);
    EXPECT_EQ(f().lblName(0).widget()->mapTo(window(), QPoint()).y(), rowY + qRound(c.topAfterSearch / 15));
    EXPECT_EQ(traceSince(from).contains(R"j({"el":"VScroll1","ev":"Change"})j"), c.downArrows > 0);

    // List All leaves the search's reset pending: it still comes, and takes this highlight.
    touch(f().cmdListAll);
    EXPECT_EQ(f().VScroll1.value(), 0);
    EXPECT_EQ(f().fraDirectory.top(), c.topAfterSearch);
    touch(f().lblName(2));
    wait(10);
    EXPECT_TRUE(highlighted().empty());
    ASSERT_EQ(shownRows(), wholeList);
    EXPECT_EQ(f().VScroll1.value(), 0);
    EXPECT_EQ(f().fraDirectory.top(), c.topAfterSearch);

    touchBar(DownArrow);
    expectRowsAt(-100);
}

INSTANTIATE_TEST_SUITE_P(Bar, SearchScroll,
                         ::testing::Values(SearchScrollCase{"AtTheTop", 0, 120.0f},
                                           SearchScrollCase{"Moved", 3, 0.0f}),
                         [](const ::testing::TestParamInfo<SearchScrollCase>& info) {
                             return std::string(info.param.name);
                         });

// Without a search, List All and a call's reset keep the visitor's scroll position.
TEST_F(Scrolling, ListAllAndTheCallsResetKeepTheScrollPosition) {
    begin();
    touchBar(TrackBelow);
    expectRowsAt(-2000);
    touch(f().cmdListAll);
    expectRowsAt(-2000);
    touch(f().cmdCall(5));
    ASSERT_EQ(f().txtSuiteCode.text(), "1502");
    wait(26);
    ASSERT_FALSE(f().tmrResetDirectory.counting());
    EXPECT_EQ(shownRows(), wholeList);
    expectRowsAt(-2000);
}

} // namespace
} // namespace vexa::testing
