/*
 * Draws one input per call from a seeded 64-bit Mersenne Twister and acts it out on the panel
 * through the harness: touches, scroll-bar drags and actions, typing, pastes, edit and keypad
 * keys, screen-reader presses, focus moves and clock waits. next() picks an input by weight. The
 * exception is a typed text still under way, which sends one key per call until it runs out. Some
 * inputs that press an element that takes presses leave an InputDue in m_due for takeDue() to hand
 * over. Every input returns a line naming what it did, so that a failure can be read against its
 * seed.
 */
#include "random_visitor.h"

#include "form/reach.h"
#include "panel/directory.h"
#include "panel/frm_entravo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <array>

namespace vexa::testing {

namespace {

// Characters a keyboard, a paste or an input method can bring, by family. The code box must
// cope with all of them: only "0".."9" and "*" mean anything to the panel.
constexpr std::array<uint, 12> otherBmp{0x0301, 0x05D0, 0x0627, 0x0661, 0x4E2D, 0x3000,
                                        0xFF11, 0xFFFD, 0x00E9, 0x0130, 0x1E9E, 0x2167};
// Every one of these lies above U+FFFF, so in a QString each becomes a surrogate pair: one typed
// character, two UTF-16 units.
constexpr std::array<uint, 8> astral{0x1F600, 0x1F468, 0x1F1EB, 0x1F3FD, 0x1D7D9, 0x10348, 0x20BB7, 0xE0031};
// randomCodePoint draws from these for its last 6 families in 100.
constexpr std::array<uint, 8> formatting{0x200B, 0x200D, 0x200E, 0x202E, 0xFEFF, 0x2028, 0x00AD, 0x180E};

// Goes through UCS-4 because a QChar holds only 16 bits; a code point above U+FFFF comes out as
// its surrogate pair.
QString fromCodePoint(uint c) {
    const auto c32 = static_cast<char32_t>(c);
    return QString::fromUcs4(&c32, 1);
}

// Text as it can be read in a failure message: printable ASCII as is, the rest as U+XXXX.
QString shown(const QString& text) {
    // Counts code points, not UTF-16 units, so a surrogate pair shows as one <U+...>.
    QString out = QStringLiteral("\"");
    int count = 0;
    for (const uint c : text.toUcs4()) {
        // The first 40 code points are shown and the 41st stops the loop: a 400-code-point paste
        // reads as 40 characters, "..." and "(400 code points)".
        if (++count > 40) {
            out += QStringLiteral("...");
            break;
        }
        // Tab (9) becomes "<U+0009>", and 0x1F600 becomes "<U+1f600>": the width of 4 only pads,
        // and arg writes hex digits in lower case.
        out += c >= 0x20 && c < 0x7F ? QString(QChar(static_cast<char16_t>(c)))
                                     : QStringLiteral("<U+%1>").arg(c, 4, 16, QChar(u'0'));
    }
    return out + QStringLiteral("\" (%1 code points)").arg(text.toUcs4().size());
}

// The key a keyboard sends with a character, so that Tab moves the focus and Return is Return.
Qt::Key keyFor(uint c) {
    // Qt's digit and letter keys run in order, so the offset from '0' or 'a' picks the key. Upper
    // and lower case share one key, and the event text carries the case.
    if (c >= '0' && c <= '9')
        return static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
    if (c >= 'a' && c <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    if (c >= 'A' && c <= 'Z')
        return static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
    // Control characters get their own keys so that the widgets act on them. Any other character
    // gets Key_unknown and arrives only as event text.
    switch (c) {
    case '*':
        return Qt::Key_Asterisk;
    case ' ':
        return Qt::Key_Space;
    case '\t':
        return Qt::Key_Tab;
    case '\n':
    case '\r':
        return Qt::Key_Return;
    case '\b':
        return Qt::Key_Backspace;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x7F:
        return Qt::Key_Delete;
    default:
        return Qt::Key_unknown;
    }
}

// A label counts only when it has a Click handler. Command buttons always count.
bool takesPresses(const Element& element) {
    return element.kind() == Kind::CommandButton ||
           (element.kind() == Kind::Label && element.hasHandler(Event::Click));
}

// The element a finger at `point` lands on, as Qt finds it.
const Element* elementUnder(PanelHarness& rig, QPoint point) {
    // childAt gives the deepest widget at the point, and the walk up its parents finds the first
    // one that belongs to an element. A point on an inner child therefore counts for the element
    // around it. A point on no element, or outside the window, gives null.
    for (const QWidget* w = rig.window()->childAt(point); w; w = w->parentWidget())
        if (const Element* element = rig.form().elementOf(w))
            return element;
    return nullptr;
}

// Whether some pixel of the element shows: one the reach rule offers, checked by Qt's own hit
// test, so that the rule is not its own judge.
bool showsSomewhere(PanelHarness& rig, const Element& element) {
    // Only the centre of the region's first rectangle is tried, mapped into window coordinates. An
    // empty region means the element shows nowhere.
    const QRegion region = reachableRegion(element.widget());
    return !region.isEmpty() &&
           elementUnder(rig, element.widget()->mapTo(rig.window(), region.begin()->center())) == &element;
}

} // namespace

// Elements without a widget are left out of both lists, so every later draw can call widget().
// touchAnyElement and pressWithScreenReader draw from these lists, so the form needs at least one
// placed element and one that takes presses.
RandomVisitor::RandomVisitor(PanelHarness& rig, std::uint64_t seed) : m_rig(rig), m_random(seed) {
    for (const auto& element : rig.form().elements()) {
        if (!element->widget())
            continue;
        m_placed.push_back(element.get());
        if (takesPresses(*element))
            m_pressed.push_back(element.get());
    }
}

// Every draw advances the one generator, so the same seed and the same order of draws replay a run
// exactly. n must be at least 1.
int RandomVisitor::below(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(m_random);
}

// Both ends are included: between(-3, 3) gives seven values.
int RandomVisitor::between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

// chance(30) is true for draws 0..29, which is 30 in 100.
bool RandomVisitor::chance(int percent) {
    return below(100) < percent;
}

QString RandomVisitor::next() {
    // While code points are left, no weighted draw is made and no other input comes between the
    // keys.
    if (!m_typing.isEmpty())
        return typeNextKey();
    using Input = QString (RandomVisitor::*)();
    struct Weighted {
        Input input;
        int weight;
    };
    // The weights add up to 100, so each one is a percent.
    static constexpr Weighted inputs[] = {
        {&RandomVisitor::touchAnyElement, 22},
        {&RandomVisitor::touchPlannedKey, 14},
        {&RandomVisitor::touchRow, 9},
        {&RandomVisitor::touchAnyPoint, 8},
        {&RandomVisitor::dragOnScrollBar, 3},
        {&RandomVisitor::scroll, 7},
        {&RandomVisitor::typeNextKey, 5},
        {&RandomVisitor::paste, 2},
        {&RandomVisitor::editKey, 3},
        {&RandomVisitor::keypadKey, 4},
        {&RandomVisitor::pressWithScreenReader, 4},
        {&RandomVisitor::moveFocus, 2},
        {&RandomVisitor::pause, 17},
    };
    int total = 0;
    for (const Weighted& w : inputs)
        total += w.weight;
    // Walks the weights in order. A roll of 40 passes 22 (leaving 18) and then 14 (leaving 4), and
    // 4 < 9 picks touchRow.
    int roll = below(total);
    for (const Weighted& w : inputs) {
        if (roll < w.weight)
            return (this->*w.input)();
        roll -= w.weight;
    }
    // The roll is always below the total, so the loop returns first. This line only gives every
    // path a value.
    return pause();
}

// A finger put down and lifted at `point` of the window, through the touch screen. Where it lands
// on an element that takes presses, that element must have taken it.
QString RandomVisitor::touchAt(QPoint point, const QString& aim) {
    // The element is looked up before the touch changes the form. A touch on anything that takes
    // no presses leaves m_due as it was.
    const Element* under = elementUnder(m_rig, point);
    if (under && takesPresses(*under))
        m_due = InputDue{.element = under->tracedName()};
    m_rig.touchAt(point);
    // The aim and the landing can differ when something covers the aimed element.
    return QStringLiteral("touch (%1, %2), aimed at %3, landed on %4")
        .arg(point.x())
        .arg(point.y())
        .arg(aim, under ? under->name() : QStringLiteral("the window"));
}

// Anywhere on an element's place, covered, hidden or partly scrolled away as it may be.
QString RandomVisitor::touchAnyElement() {
    const Element& element = *m_placed[static_cast<size_t>(below(static_cast<int>(m_placed.size())))];
    const QWidget* w = element.widget();
    // The element's rectangle in window coordinates, clipped to the window. It is empty when the
    // element is wholly outside, as a row scrolled away can be.
    const QRect place = QRect(w->mapTo(m_rig.window(), QPoint(0, 0)), w->size()) & m_rig.window()->rect();
    if (place.isEmpty())
        return touchAnyPoint();
    return touchAt(place.topLeft() + QPoint(below(place.width()), below(place.height())), element.name());
}

// Codes get dialled only when digits come in fours: a plan is a code touched key by key.
QString RandomVisitor::touchPlannedKey() {
    if (m_plan.isEmpty()) {
        // Kinds 0..5 use a demonstration code. Kind 9 uses one after cmdCancel. Kinds 6..8 make
        // four random digits, and kind 8 puts cmdStar before them.
        const int kind = below(10);
        QString digits;
        if (kind < 6 || kind == 9)
            digits = Directory::demonstration()
                         .codes()[below(static_cast<int>(Directory::demonstration().codes().size()))];
        else
            for (int i = 0; i < 4; ++i)
                digits += QString::number(below(10));
        if (kind == 8)
            m_plan << QStringLiteral("cmdStar");
        if (kind == 9)
            m_plan << QStringLiteral("cmdCancel");
        for (const QChar d : digits)
            m_plan << QStringLiteral("cmdKeypad(%1)").arg(d);
    }
    // One key per call, so a five-key plan spans five calls to this input, with other inputs
    // between them.
    const QString name = m_plan.takeFirst();
    // The harness touches the element itself rather than a point, and no m_due is set.
    m_rig.touch(m_rig.form().element(name));
    return QStringLiteral("touch ") + name + QStringLiteral(" (a code)");
}

QString RandomVisitor::touchRow() {
    FrmEntravo& frm = m_rig.frm();
    const int row = below(12);
    // what 0 (1 in 5) picks hot button 0, 1..2 the row's Call button, and 3..4 its name label. The
    // row runs from 0 to 11.
    const int what = below(5);
    const Element& element =
        what == 0 ? static_cast<const Element&>(frm.cmdHotButton(0))
                  : (what <= 2 ? static_cast<const Element&>(frm.cmdCall(row)) : frm.lblName(row));
    if (chance(50)) {
        m_rig.touch(element);
        return QStringLiteral("touch ") + element.name();
    }
    const QWidget* w = element.widget();
    const QPoint corner = w->mapTo(m_rig.window(), QPoint(0, 0));
    // Unlike in touchAnyElement, the rectangle is not clipped to the window, so the point can fall
    // outside it or on a widget above.
    return touchAt(corner + QPoint(below(w->width()), below(w->height())), element.name());
}

QString RandomVisitor::touchAnyPoint() {
    // A point anywhere in the window, on an element or not.
    return touchAt(QPoint(below(m_rig.window()->width()), below(m_rig.window()->height())),
                   QStringLiteral("the window"));
}

// A finger put down anywhere on the bar and slid: on the thumb a drag, elsewhere a step.
QString RandomVisitor::dragOnScrollBar() {
    const QWidget* bar = m_rig.frm().VScroll1.widget();
    const QPoint origin = bar->mapTo(m_rig.window(), QPoint(0, 0));
    const QPoint from = origin + QPoint(below(bar->width()), below(bar->height()));
    // The end keeps the start's x, and its y runs from 20 pixels above the bar to 20 below it, so
    // a drag can overshoot either end.
    const QPoint to(from.x(), origin.y() + between(-20, bar->height() + 20));
    QWindow* window = m_rig.window()->windowHandle();
    // Sent to the window handle, so Qt routes press, move and release by position like a real
    // pointer.
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    return QStringLiteral("drag on the scroll bar from (%1, %2) to (%3, %4)")
        .arg(from.x())
        .arg(from.y())
        .arg(to.x())
        .arg(to.y());
}

// The bar's own actions, as its arrows, track, thumb and a mouse wheel produce them; only
// while a finger could reach the bar.
QString RandomVisitor::scroll() {
    // When the bar cannot be reached, an element touch is made instead, so these actions come only
    // while a finger could use the bar.
    if (!m_rig.reachable(m_rig.frm().VScroll1))
        return touchAnyElement();
    auto* bar = static_cast<QScrollBar*>(m_rig.frm().VScroll1.widget());
    static constexpr std::array actions{
        QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
        QAbstractSlider::SliderPageStepAdd,   QAbstractSlider::SliderPageStepSub,
        QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum};
    // Kinds 0..5 are the bar actions, 6 is a thumb drag and 7 is the wheel: 1 in 8 each.
    const int kind = below(static_cast<int>(actions.size()) + 2);
    if (kind < static_cast<int>(actions.size())) {
        bar->triggerAction(actions[static_cast<size_t>(kind)]);
        return QStringLiteral("scroll bar action %1").arg(actions[static_cast<size_t>(kind)]);
    }
    if (kind == static_cast<int>(actions.size())) {
        const int position = between(bar->minimum(), bar->maximum());
        // Holding the slider down while it moves makes the change arrive as a thumb drag that is
        // let go at the end, rather than as a plain value set.
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
        return QStringLiteral("scroll bar thumb let go at %1").arg(position);
    }
    // 120 is one wheel notch in Qt's angle delta. Zero notches still send an event, with no delta.
    const int notches = between(-3, 3);
    const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
    // Local coordinates at the bar's centre, with the matching global point.
    QWheelEvent wheel(at, bar->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    return QStringLiteral("mouse wheel on the scroll bar, %1 notches").arg(notches);
}

QWidget* RandomVisitor::codeBox() {
    return m_rig.frm().txtSuiteCode.widget();
}

void RandomVisitor::key(Qt::Key code, const QString& text, Qt::KeyboardModifiers modifiers) {
    // A press and release sent to the window handle, so Qt delivers them to whatever has the
    // focus.
    QTest::sendKeyEvent(QTest::Click, m_rig.window()->windowHandle(), code, text, modifiers);
}

// A text typed on a keyboard into the code box: the box is touched, then one key per input.
// The focus is not put back between keys: a Tab typed on the way moves it, as it would.
QString RandomVisitor::typeNextKey() {
    // A new text is drawn, and the box focused, only when none is under way. An empty text types
    // nothing and leaves m_typing empty, so the next call draws again.
    if (m_typing.isEmpty()) {
        m_typing = randomText().toUcs4();
        codeBox()->setFocus(Qt::MouseFocusReason);
        if (m_typing.isEmpty())
            return QStringLiteral("touch the code box to type");
    }
    const uint c = m_typing.takeFirst();
    // For a code point above U+FFFF, the event text is a surrogate pair, with Key_unknown.
    key(keyFor(c), fromCodePoint(c));
    return QStringLiteral("type ") + shown(fromCodePoint(c));
}

QString RandomVisitor::paste() {
    const QString text = randomText();
    QApplication::clipboard()->setText(text);
    codeBox()->setFocus(Qt::MouseFocusReason);
    // Half the time Ctrl+A comes first, so the paste replaces the box's text instead of going in
    // at the cursor.
    const bool replace = chance(50);
    if (replace)
        key(Qt::Key_A, {}, Qt::ControlModifier);
    key(Qt::Key_V, {}, Qt::ControlModifier);
    return (replace ? QStringLiteral("select all and paste ") : QStringLiteral("paste ")) + shown(text);
}

QString RandomVisitor::editKey() {
    struct Edit {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    static const std::array<Edit, 14> edits{{
        {Qt::Key_Backspace, {}, "Backspace"},
        {Qt::Key_Delete, {}, "Delete"},
        {Qt::Key_Left, {}, "Left"},
        {Qt::Key_Right, {}, "Right"},
        {Qt::Key_Home, {}, "Home"},
        {Qt::Key_End, Qt::ShiftModifier, "Shift+End"},
        {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
        {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
        {Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"},
        {Qt::Key_Return, {}, "Return"},
        {Qt::Key_Escape, {}, "Escape"},
    }};
    // The box is focused 70 times in 100. Otherwise the key goes to whatever holds the focus,
    // which a Tab may have moved anywhere.
    const bool focusBox = chance(70);
    if (focusBox)
        codeBox()->setFocus(Qt::MouseFocusReason);
    const Edit& edit = edits[static_cast<size_t>(below(static_cast<int>(edits.size())))];
    key(edit.key, {}, edit.modifiers);
    return QStringLiteral("key %1%2")
        .arg(QLatin1String(edit.name), focusBox ? QStringLiteral(" in the code box") : QString());
}

// The steel keypad: digits, "*" and Escape go to whatever has the focus; a held key repeats.
QString RandomVisitor::keypadKey() {
    const int which = below(12);
    // which 0..9 is a digit, 10 is "*" and 11 is Escape, each with the text a keyboard would send.
    const Qt::Key code = which < 10 ? static_cast<Qt::Key>(Qt::Key_0 + which)
                                    : (which == 10 ? Qt::Key_Asterisk : Qt::Key_Escape);
    const QString text =
        which < 10 ? QString::number(which) : (which == 10 ? QStringLiteral("*") : QStringLiteral("\x1b"));
    const Qt::KeyboardModifiers modifiers = chance(30) ? Qt::KeypadModifier : Qt::NoModifier;
    // One time in 5, a single auto-repeat press goes straight to the focus widget, or the window
    // when none has the focus. No release follows, and no m_due is set.
    if (chance(20)) {
        QKeyEvent held(QEvent::KeyPress, code, modifiers, text, true);
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_rig.window();
        QApplication::sendEvent(target, &held);
        return QStringLiteral("keypad key %1 held down (repeat)").arg(which);
    }
    FrmEntravo& frm = m_rig.frm();
    const Element& button = which < 10 ? static_cast<const Element&>(frm.cmdKeypad(which))
                                       : (which == 10 ? frm.cmdStar : frm.cmdCancel);
    // m_due names the on-screen button the key stands for. reached records whether that button
    // shows anywhere.
    m_due = InputDue{.element = button.tracedName(), .reached = showsSomewhere(m_rig, button)};
    key(code, text, modifiers);
    return QStringLiteral("keypad key %1").arg(which);
}

// A screen reader's Press on anything that takes one, showing or not.
QString RandomVisitor::pressWithScreenReader() {
    const Element& element = *m_pressed[static_cast<size_t>(below(static_cast<int>(m_pressed.size())))];
    // The press comes through accessibility, without a position, so covered and scrolled-away
    // elements can be pressed too. reached records whether the element shows.
    m_due = InputDue{.element = element.tracedName(), .reached = showsSomewhere(m_rig, element)};
    QAccessible::queryAccessibleInterface(element.widget())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    return QStringLiteral("screen reader press on ") + element.name();
}

QString RandomVisitor::moveFocus() {
    switch (below(4)) {
    case 0:
        key(Qt::Key_Tab);
        return QStringLiteral("key Tab");
    case 1:
        // Qt sends Shift+Tab as Key_Backtab with the Shift modifier.
        key(Qt::Key_Backtab, {}, Qt::ShiftModifier);
        return QStringLiteral("key Shift+Tab");
    case 2:
        if (m_rig.reachable(m_rig.frm().VScroll1)) {
            m_rig.frm().VScroll1.widget()->setFocus(Qt::MouseFocusReason);
            return QStringLiteral("focus VScroll1 by touch");
        }
        // With the bar out of reach, the code box is focused instead.
        [[fallthrough]];
    default:
        codeBox()->setFocus(Qt::MouseFocusReason);
        return QStringLiteral("focus txtSuiteCode by touch");
    }
}

QString RandomVisitor::pause() {
    // Kinds 0..9 jump to the next timer deadline, 10..14 wait 0 ms, 15..49 wait under a second,
    // 50..79 wait 1..10 s and 80..99 wait 10..40 s.
    const int kind = below(100);
    if (kind < 10) {
        // Exactly to the next deadline, so that an input and a timer meet at the same moment.
        const Millis before = m_rig.clock().now();
        // false means no timer is pending, so the clock does not move.
        if (!m_rig.clock().advanceToNext())
            return QStringLiteral("wait 0 ms");
        return QStringLiteral("wait %1 ms (to the next timer)").arg(m_rig.clock().now() - before);
    }
    const int ms =
        kind < 15 ? 0 : (kind < 50 ? below(1000) : (kind < 80 ? between(1000, 9999) : between(10000, 40000)));
    m_rig.clock().advance(ms);
    return QStringLiteral("wait %1 ms").arg(ms);
}

QString RandomVisitor::randomText() {
    // 12 in 100 is a demonstration code. Otherwise the length is 1..4 (48 in 100), 5..12 (25),
    // 0..40 (10, so it can be empty) or 100..400 (5).
    const int kind = below(100);
    if (kind < 12)
        return Directory::demonstration()
            .codes()[below(static_cast<int>(Directory::demonstration().codes().size()))];
    const int length = kind < 60
                           ? between(1, 4)
                           : (kind < 85 ? between(5, 12) : (kind < 95 ? between(0, 40) : between(100, 400)));
    QString text;
    // The length counts code points, so the UTF-16 length can be larger.
    for (int i = 0; i < length; ++i)
        text += fromCodePoint(randomCodePoint());
    return text;
}

uint RandomVisitor::randomCodePoint() {
    // The families take 40 in 100 for digits, 5 for "*", 15 for printable ASCII, 8 for 0xA0..0xFF,
    // 10 each for the two tables, 6 for control characters and 6 for formatting. They add up to
    // 100.
    const int family = below(100);
    if (family < 40)
        return static_cast<uint>('0' + below(10));
    if (family < 45)
        return '*';
    if (family < 60)
        return static_cast<uint>(between(0x20, 0x7E));
    if (family < 68)
        return static_cast<uint>(between(0xA0, 0xFF));
    if (family < 78)
        return otherBmp[static_cast<size_t>(below(static_cast<int>(otherBmp.size())))];
    if (family < 88)
        return astral[static_cast<size_t>(below(static_cast<int>(astral.size())))];
    if (family < 94)
        return below(8) == 0 ? 0x7Fu : static_cast<uint>(below(0x20));
    return formatting[static_cast<size_t>(below(static_cast<int>(formatting.size())))];
}

} // namespace vexa::testing
