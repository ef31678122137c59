// A visitor who touches anything, types or pastes anything, scrolls, moves the focus and waits
// any time: one input per call, drawn from a seeded generator, so that a seed replays a run.
#pragma once

#include "panel_harness.h"
#include "trace_keeper.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <random>
#include <vector>

namespace vexa::reliability {

using vexa::testing::PanelHarness;

class RandomVisitor {
public:
    RandomVisitor(PanelHarness& rig, std::uint64_t seed);

    // Acts out one input and says what it was: "touch cmdKeypad(3)", "type U+0031", "wait 1200 ms".
    QString next();

private:
    int below(int n);               // 0 .. n-1
    int between(int low, int high); // low .. high
    bool chance(int percent);

    QString touchAnyElement();
    QString touchPlannedKey();
    QString touchRow();
    QString touchAnyPoint();
    QString dragOnScrollBar();
    QString scroll();
    QString typeNextKey();
    QString paste();
    QString editKey();
    QString keypadKey();
    QString moveFocus();
    QString pause();

    QString randomText();
    uint randomCodePoint();
    void key(Qt::Key code, const QString& text = {}, Qt::KeyboardModifiers modifiers = {});
    QWidget* codeBox();

    PanelHarness& m_rig;
    std::mt19937_64 m_random;
    std::vector<const Element*> m_placed; // every element drawn in the window
    QList<uint> m_typing;                 // code points still to type, one per input
    QStringList m_plan;                   // keys still to touch for a code
};

} // namespace vexa::reliability
