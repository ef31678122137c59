// What must hold between any two inputs, whatever a visitor did before: what the window shows
// agrees with itself, with the panel's texts and directory, and with the timers' rules.
#pragma once

#include "language_look.h"
#include "panel_harness.h"
#include "trace_keeper.h"

#include <QStringList>
#include <optional>

namespace vexa::testing {

// The input an element must have written after a touch on a pixel where it shows, or after a
// press without a point (the steel keypad, a screen reader) while some part of it shows; or,
// when it showed nowhere, that no input at all was written.
struct InputDue {
    QString element; // as the trace names it
    bool reached = true;
};

// Rules read from the trace as it is written. The five call timers are one-shot: each start
// gives at most one event, and none comes after Cancel until the timer is started again. And
// every prompt the panel plays names a file.
class TraceRules {
public:
    void see(const QByteArray& line);
    // What was broken since the last call, `due` included: what the input since then owed.
    QStringList takeBroken(const std::optional<InputDue>& due = std::nullopt);

private:
    struct CallTimer {
        const char* name;
        bool enabled = false;
        int interval = 0;
        bool started = false; // a countdown began since the last event
    };
    CallTimer* callTimer(const QByteArray& name);

    CallTimer m_timers[5] = {{"tmrClearStatusAndCode"},
                             {"tmrResetDirectory"},
                             {"tmrRingerTimer"},
                             {"tmrDoorOpenMessage"},
                             {"tmrWelcomeMessage"}};
    QStringList m_broken;
    QList<QByteArray> m_inputs; // since the last takeBroken
};

class PanelInvariants {
public:
    // Takes the window's look as it was designed: call it before the first input.
    explicit PanelInvariants(PanelHarness& rig);

    // Every rule that does not hold now, in words; empty when all hold.
    QStringList broken();

private:
    void checkStatusAndCode(QStringList& out) const;
    void checkPanes(QStringList& out) const;
    void checkRows(QStringList& out) const;
    void checkTimers(QStringList& out) const;
    void checkScrolling(QStringList& out) const;
    void checkScreensaverAndLanguage(QStringList& out);
    void checkWidgetsShowElements(QStringList& out) const;
    LanguageLook lookNow(QStringList& out) const;

    PanelHarness& m_rig;
    LanguageLook m_design;
    bool m_screensaverGone = false;
};

} // namespace vexa::testing
