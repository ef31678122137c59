/*
 * Tracks at most one call and writes one log entry when it ends: on its Ended event, when a new
 * call is placed over it, or when the journal is destroyed. Events and door releases heard with no
 * call under way are dropped.
 */
#include "panel/call_journal.h"

#include "io/log.h"

namespace vexa {

CallJournal::~CallJournal() {
    if (m_call)
        write(CallEnd::HungUpHere);
}

void CallJournal::placed(const QString& code) {
    if (m_call)
        write(CallEnd::HungUpHere);
    m_call = Call{.code = code, .placedAt = m_clock.now()};
}

void CallJournal::heard(const CallEvent& event) {
    if (!m_call)
        return;
    // Stages other than Answered and Ended change nothing.
    if (event.stage == CallStage::Answered)
        m_call->answered = true;
    else if (event.stage == CallStage::Ended)
        write(event.end);
}

void CallJournal::write(CallEnd end) {
    // Copied and reset before logging, so each call is written once and later events find no call.
    const Call call = *m_call;
    m_call.reset();
    // Rounds to the nearest second: 1499 ms gives 1, 1500 gives 2.
    const QString seconds = QString::number((m_clock.now() - call.placedAt + 500) / 1000);
    const auto yesNo = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    logEntry(lcPanel, QtInfoMsg,
             QStringLiteral("call to %1: %2, %3, %4 after %5 s")
                 .arg(call.code, call.answered ? QStringLiteral("answered") : QStringLiteral("not answered"),
                      call.doorReleased ? QStringLiteral("the door released")
                                        : QStringLiteral("the door not released"),
                      QStringLiteral("ended ") + endName(end), seconds),
             {{"VEXA_CALL_SUITE", call.code},
              {"VEXA_CALL_END", endName(end)},
              {"VEXA_CALL_ANSWERED", yesNo(call.answered)},
              {"VEXA_CALL_DOOR_RELEASED", yesNo(call.doorReleased)},
              {"VEXA_CALL_SECONDS", seconds}});
}

} // namespace vexa
