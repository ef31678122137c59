// A visitor who touches anything anywhere, types or pastes anything, presses the steel keypad,
// scrolls, moves the focus, presses through a screen reader and waits any time: one input per
// call, drawn from a seeded generator, so that a seed replays a run.
#pragma once

#include "panel_harness.h"
#include "panel_invariants.h"
#include "trace_keeper.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace vexa::testing {

class RandomVisitor {
public:
    RandomVisitor(PanelHarness& rig, std::uint64_t seed);

    // Acts out one input and says what it was: "touch cmdKeypad(3)", "type U+0031", "wait 1200 ms".
    QString next();
    // What the last input must have written, when it pressed an element.
    std::optional<InputDue> takeDue() { return std::exchange(m_due, std::nullopt); }

private:
    int below(int n);               // 0 .. n-1
    int between(int low, int high); // low .. high
    bool chance(int percent);

    QString touchAnyElement();
    QString touchAt(QPoint point, const QString& aim);
    QString touchPlannedKey();
    QString touchRow();
    QString touchAnyPoint();
    QString dragOnScrollBar();
    QString scroll();
    QString typeNextKey();
    QString paste();
    QString editKey();
    QString keypadKey();
    QString pressWithScreenReader();
    QString moveFocus();
    QString pause();

    QString randomText();
    uint randomCodePoint();
    void key(Qt::Key code, const QString& text = {}, Qt::KeyboardModifiers modifiers = {});
    QWidget* codeBox();

    PanelHarness& m_rig;
    std::mt19937_64 m_random;
    std::vector<const Element*> m_placed;  // every element drawn in the window
    std::vector<const Element*> m_pressed; // every element a screen reader can press
    QList<uint> m_typing;                  // code points still to type, one per input
    QStringList m_plan;                    // keys still to touch for a code
    std::optional<InputDue> m_due;
};

} // namespace vexa::testing
