// The screensaver in front of the panel, the clock, and the scroll bar that never keeps the focus.
#include "visitor.h"

#include <QRegularExpression>

namespace vexa::testing {
namespace {

class Screensaver : public Visitor {};

// Until a language is chosen a touch anywhere on the panel, away from the two buttons, lands
// on the screensaver and does nothing.
TEST_F(Screensaver, CoversThePanelUntilALanguageIsChosen) {
    const auto centre = [this](const Element& e) {
        return e.widget()->mapTo(window(), e.widget()->rect().center());
    };
    const auto underAButton = [&](const QPoint& p) {
        for (int i = 0; i <= 1; ++i) {
            const QWidget* b = f().cmdStopScreenSaver(i).widget();
            if (QRect(b->mapTo(window(), QPoint(0, 0)), b->size()).contains(p))
                return true;
        }
        return false;
    };
    std::vector<const Element*> behind{
        &f().cmdStar,    &f().cmdCancel,  &f().cmdToggleLanguage, &f().cmdHotButton(0), &f().cmdCall(0),
        &f().lblName(0), &f().cmdListAll, &f().cmdSearchByName,   &f().txtSuiteCode,    &f().VScroll1};
    for (int d = 0; d <= 9; ++d)
        behind.push_back(&f().cmdKeypad(d));

    const std::size_t from = mark();
    int touched = 0;
    for (const Element* e : behind) {
        if (underAButton(centre(*e)))
            continue;
        touch(*e);
        ++touched;
    }
    ASSERT_GT(touched, 10);
    EXPECT_EQ(traceSince(from), QStringList{});
    EXPECT_TRUE(player.played.empty());
}

// The clock on a ManualClock that starts just before one o'clock.
class ClockDisplay : public Visitor {
protected:
    void SetUp() override {
        clock = ManualClock(QTime(12, 59, 58));
        Visitor::SetUp();
    }

    // Seconds since midnight of a US time text such as "1:00:01 PM", or -1.
    static int secondsOf(const QString& text) {
        static const QRegularExpression us(
            QStringLiteral(R"(^(1[0-2]|[1-9]):([0-5]\d):([0-5]\d)[ \x{a0}\x{202f}]([AP]M)$)"));
        const auto m = us.match(text);
        if (!m.hasMatch())
            return -1;
        const int hour = m.captured(1).toInt() % 12 + (m.captured(4) == u"PM" ? 12 : 0);
        return hour * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    }
};

// Once a second, on the second, each text one second after the last, while the panel is busy
// with calls and language changes that fall between the ticks.
TEST_F(ClockDisplay, TicksEverySecondWithoutDriftOrSkips) {
    const std::size_t from = mark();
    begin(false);
    waitUntil(0.25);
    act("call(6)");
    waitUntil(13.5);
    act("H");
    waitUntil(14.75);
    press("L");
    waitUntil(31.001);
    press("X1234");
    waitUntil(300);

    int ticks = 0;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].value("set").toString() != "lblSystemTime.Caption")
            continue;
        ++ticks;
        const QString text = lines[i].value("v").toString();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(lines[i].value("t").toInteger(), ticks * 1000);
        EXPECT_EQ(secondsOf(text), (12 * 3600 + 59 * 60 + 58 + ticks) % 86400);
    }
    EXPECT_EQ(ticks, 300);
}

// Hours, minutes and seconds in the locale's own way, and never the time zone's name.
struct RegionalTime {
    const char* name;
    QLocale locale;
    QString at12h59m59s; // written by Load
    QString at13h;       // written by the first tick
};

// Failures name the row.
void PrintTo(const RegionalTime& row, std::ostream* os) {
    *os << row.name;
}

const RegionalTime regionalTimes[] = {
    {"UnitedStates", QLocale(QLocale::English, QLocale::UnitedStates), "12:59:59 PM", "1:00:00 PM"},
    {"CanadianFrench", QLocale(QLocale::French, QLocale::Canada), "12 h 59 min 59 s", "13 h 00 min 00 s"},
    // The zone comes first in one, in brackets in the other.
    {"Chinese", QLocale(QLocale::Chinese, QLocale::China), "12:59:59", "13:00:00"},
    {"Catalan", QLocale(QLocale::Catalan, QLocale::Spain), "12:59:59", "13:00:00"},
};

class RegionalClock : public Visitor, public ::testing::WithParamInterface<RegionalTime> {
protected:
    void SetUp() override {
        QLocale::setDefault(GetParam().locale);
        clock = ManualClock(QTime(12, 59, 59));
        Visitor::SetUp();
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_P(RegionalClock, ShowsTheLocalTimeFormat) {
    EXPECT_EQ(f().lblSystemTime.caption(), GetParam().at12h59m59s);
    wait(1);
    EXPECT_EQ(f().lblSystemTime.caption(), GetParam().at13h);
}

INSTANTIATE_TEST_SUITE_P(Locales, RegionalClock, ::testing::ValuesIn(regionalTimes),
                         [](const auto& info) { return std::string(info.param.name); });

// However the scroll bar gets the focus, it hands it to the header and leaves the tab order.
class ScrollBarFocus : public Visitor, public ::testing::WithParamInterface<bool> {
protected:
    void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
};

TEST_P(ScrollBarFocus, PassesTheFocusToTheHeader) {
    const bool byTouch = GetParam();
    begin();
    ASSERT_TRUE(f().VScroll1.tabStop());
    if (byTouch) {
        touch(f().VScroll1); // the track below the thumb: a page down
        EXPECT_NE(f().VScroll1.value(), 0) << "the bar still moves the directory";
    } else {
        for (int i = 0; i < 100 && f().VScroll1.tabStop(); ++i)
            tab();
    }
    EXPECT_FALSE(f().VScroll1.tabStop());
    EXPECT_EQ(QApplication::focusWidget(), f().picHeader.widget());

    // Round the tab order several times: the scroll bar is never stopped on again.
    const std::size_t from = mark();
    for (int i = 0; i < 200; ++i) {
        tab();
        ASSERT_NE(QApplication::focusWidget(), f().VScroll1.widget());
    }
    for (const QString& line : traceSince(from))
        EXPECT_FALSE(line.contains("VScroll1")) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, ScrollBarFocus, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Touched" : "Tabbed"; });

} // namespace
} // namespace vexa::testing
