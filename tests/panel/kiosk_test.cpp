// The panel drawn larger, pressed from a physical keypad, and read by a screen reader.
#include "panel_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vexa::testing {
namespace {

// Each case pairs a scale factor with an element, looked up on the form by that name, and the
// widget geometry expected at that factor.
struct ScaledCase {
    double scale;
    const char* element;
    QRect pixels; // relative to its container
};

// Both factors share one table, with four elements each; a test instance checks only the entries
// whose scale matches its own parameter.
const ScaledCase scaledCases[] = {
    {1.5, "picScreensaver", {174, 114, 1202, 920}},  {1.5, "cmdKeypad(5)", {117, 342, 110, 62}},
    {1.5, "lblName(11)", {9, 778, 641, 67}},         {1.5, "cmdSearchAlpha(25)", {114, 600, 101, 50}},
    {2.0, "picScreensaver", {232, 152, 1602, 1226}}, {2.0, "cmdKeypad(5)", {156, 456, 146, 82}},
    {2.0, "lblName(11)", {12, 1037, 854, 90}},       {2.0, "txtSuiteCode", {8, 232, 446, 120}},
};

class Scaled : public PanelTest, public ::testing::WithParamInterface<double> {
public:
    // The factor is stored in the constructor, so every test body of this suite already runs with
    // the panel at that scale.
    Scaled() { panelScale = GetParam(); }
};

TEST_P(Scaled, EveryElementAndTheWindowGrowTogether) {
    for (const ScaledCase& c : scaledCases) {
        if (c.scale != GetParam())
            continue;
        // Puts the element's name on any failure inside this loop.
        SCOPED_TRACE(c.element);
        EXPECT_EQ(panel().form().element(QString::fromLatin1(c.element)).widget()->geometry(), c.pixels);
    }
    // The window grows from 1025 × 749 by the factor, and toSize rounds the result: at 1.5 that is
    // 1537.5 × 1123.5, so 1538 × 1124.
    EXPECT_EQ(window()->size(), (QSizeF(1025, 749) * GetParam()).toSize());
}

TEST_P(Scaled, ATouchAtTheScaledPlaceReachesItsHandler) {
    begin();
    touch(f().cmdKeypad(5)); // the fixture clicks the widget's middle, wherever it is drawn
    EXPECT_EQ(f().txtSuiteCode.text(), "5");
    // The story starts three trace lines before the current mark, which covers this touch; its
    // last entry must be the code box showing 5.
    EXPECT_EQ(story(mark() - 3).last(), "0 code 5");
}

INSTANTIATE_TEST_SUITE_P(Factors, Scaled, ::testing::Values(1.5, 2.0));

class PhysicalKeys : public PanelTest {
protected:
    // The key goes to the focused widget, or to the window when nothing has focus. sendEvent
    // delivers it at once, so the trace is complete when this returns.
    void press(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window();
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
    }
    // Walks the trace from its newest line back to the first one with an "in" key and returns that
    // line's element. Returns an empty string when no line has one.
    QString lastInput() const {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->contains(QLatin1String("in")))
                return it->value(QLatin1String("el")).toString();
        return {};
    }
};

TEST_F(PhysicalKeys, ActExactlyAsTouchesOnTheKeypadColumn) {
    begin();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* element;
    };
    // Both the keypad asterisk and the shifted one must reach cmdStar, and Escape must reach
    // cmdCancel.
    const Case cases[] = {
        {Qt::Key_1, {}, "1", "cmdKeypad(1)"},
        {Qt::Key_9, Qt::KeypadModifier, "9", "cmdKeypad(9)"},
        {Qt::Key_0, {}, "0", "cmdKeypad(0)"},
        {Qt::Key_Escape, {}, "", "cmdCancel"},
        {Qt::Key_Asterisk, Qt::KeypadModifier, "*", "cmdStar"},
        {Qt::Key_Asterisk, Qt::ShiftModifier, "*", "cmdStar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const std::size_t from = mark();
        press(c.key, c.modifiers, QString::fromLatin1(c.text));
        // Stops this case if the press left no trace, before first() and at(1) are read.
        ASSERT_GT(lines.size(), from);
        // A key must leave the same pair of lines as a touch: first the input, then the event.
        EXPECT_EQ(traceSince(from).first(), QStringLiteral(R"({"el":"%1","in":"Click"})").arg(c.element));
        EXPECT_EQ(traceSince(from).at(1), QStringLiteral(R"({"el":"%1","ev":"Click"})").arg(c.element));
    }
}

TEST_F(PhysicalKeys, DoNothingWhereATouchCouldNot) {
    // Behind the welcome screen.
    press(Qt::Key_5, {}, "5");
    EXPECT_TRUE(f().varDialedCode.isEmpty());
    // Under the letter pane.
    begin();
    touch(f().cmdSearchByName);
    // The letter pane is open here, so the keypad column is covered.
    press(Qt::Key_5, {}, "5");
    EXPECT_TRUE(f().varDialedCode.isEmpty());
}

// A visitor who touched the code box leaves it the keyboard focus; the steel keypad must still
// work the panel's keys, with their tones, and an access code must stay a secret.
TEST_F(PhysicalKeys, PressThePanelsKeysWhenTheCodeBoxHasTheFocus) {
    begin();
    touch(f().txtSuiteCode);
    // The asserted focus makes sure the key presses below land on the code box, not on the window.
    ASSERT_EQ(QApplication::focusWidget(), f().txtSuiteCode.widget());
    const std::size_t from = mark();
    press(Qt::Key_Asterisk, {}, "*");
    for (const int digit : {4, 7, 1, 9})
        press(Qt::Key_0 + digit, {}, QString::number(digit));
    // The star and four digits give the status "Access Denied".
    EXPECT_EQ(f().lblStatus.caption(), "Access Denied");
    const QString trace = traceSince(from).join(u'\n');
    // In star mode the trace names the key as "*" rather than the digit, and none of the code's
    // digits may appear.
    const QString maskedKey = QStringLiteral(R"x({"el":"cmdKeypad(*)","in":"Click"})x");
    EXPECT_TRUE(trace.contains(maskedKey)) << trace.toStdString();
    EXPECT_FALSE(trace.contains(QLatin1String("4719"))) << trace.toStdString();

    // Escape leaves star mode, so the next digit is dialled plainly as "1".
    press(Qt::Key_Escape);
    EXPECT_EQ(lastInput(), "cmdCancel");
    press(Qt::Key_1, {}, "1");
    EXPECT_EQ(f().varDialedCode, "1");
}

TEST_F(PhysicalKeys, TextTypedInStarModeIsMaskedInTheTrace) {
    begin();
    touch(f().cmdStar);
    const std::size_t from = mark();
    type("4719");
    const QString trace = traceSince(from).join(u'\n');
    // In star mode, text typed into the code box is traced as one asterisk per character.
    const QString maskedText = QStringLiteral(R"x({"el":"txtSuiteCode","in":"Text","v":"****"})x");
    EXPECT_TRUE(trace.contains(maskedText)) << trace.toStdString();
    EXPECT_FALSE(trace.contains(QLatin1String("4719"))) << trace.toStdString();
}

class ScreenReader : public PanelTest {
protected:
    static QString nameOf(const Element& e) {
        // A widget without an accessible interface gives an empty name or NoRole, so the checks
        // fail instead of crashing.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e.widget());
        return a ? a->text(QAccessible::Name) : QString();
    }
    static QAccessible::Role roleOf(const Element& e) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e.widget());
        return a ? a->role() : QAccessible::NoRole;
    }
};

TEST_F(ScreenReader, NamesWhatAVisitorCanTouch) {
    EXPECT_EQ(nameOf(f().cmdHotButton(0)), "Concierge");
    EXPECT_EQ(roleOf(f().cmdHotButton(0)), QAccessible::Button);
    EXPECT_EQ(nameOf(f().cmdKeypad(7)), "7");
    EXPECT_EQ(nameOf(f().cmdStopScreenSaver(1)), "Français");
    EXPECT_EQ(nameOf(f().cmdCall(6)), "Call 1301 Folland, Vera");
    EXPECT_EQ(roleOf(f().cmdCall(6)), QAccessible::Button);
    EXPECT_EQ(nameOf(f().txtSuiteCode), "Suite code");
    EXPECT_EQ(nameOf(f().cmdSearchAlpha(5)), "F");
    // A search relabels the rows, and the Call buttons follow.
    begin();
    touch(f().cmdSearchByName);
    // Letter F puts Fenwright in row 0, and that row's Call button must take the new name.
    touch(f().cmdSearchAlpha(5));
    EXPECT_EQ(nameOf(f().cmdCall(0)), "Call 1502 Fenwright, R.B.");
}

} // namespace
} // namespace vexa::testing
