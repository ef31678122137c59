#pragma once

#include "call/call_event.h"
#include "callagent/baresip_control.h"
#include "clock/clock.h"

#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

namespace vexa::agent {

// One panel's calls, told in CallEvents from what baresip reports of each leg (one leg an
// address rung): several phones ring at once, the first to answer has the call and the others
// are hung up; the door key counts only from the phone that answered.
class CallSession {
public:
    using Command = std::function<void(const BaresipCommand&)>;
    using Listener = std::function<void(const CallEvent&)>;

    struct Settings {
        QString doorKey = QStringLiteral("9");
        Millis noAnswer = 30000;
        bool registers = false; // a registrar is configured: calls wait for its first answer
        // The sound must be encrypted: a key counts only once baresip says it is. Until DTLS has
        // keyed SRTP, baresip takes plain RTP from anyone, a key pressed by a stranger included.
        bool keysNeedEncryptedSound = false;
    };

    CallSession(Settings settings, Clock& clock, Command command, Listener listener);
    ~CallSession();

    void call(const QStringList& addresses);
    void hangUp();
    // A message from baresip's control interface, event or response.
    void baresipSaid(const QJsonObject& message);

    bool active() const { return m_active; }

private:
    enum class LegState { Calling, Ringing, Answered, Closed };
    struct Leg {
        QString address; // as the panel gave it
        QString dialled; // as baresip is told it, and names it
        QString id;      // baresip's call id, once an event has told it
        LegState state = LegState::Calling;
        bool soundEncrypted = false;
        QString detail; // why it closed
    };

    Leg* legFor(const QJsonObject& event);
    void hangUpLeg(Leg& leg);
    void hangUpId(const QString& id);
    void hangUpAllBut(const Leg* keep);
    void legClosed(Leg& leg, const QString& detail);
    void dial(const QStringList& addresses);
    void noAnswer();
    void end(CallEnd cause, const QString& address = {}, const QString& detail = {});
    void tell(const CallEvent& event);

    Settings m_settings;
    Clock& m_clock;
    Command m_command;
    Listener m_listener;
    bool m_active = false;
    bool m_dialingTold = false;
    bool m_rangTold = false;
    bool m_earlyMediaTold = false;
    Leg* m_answered = nullptr;
    std::vector<Leg> m_legs;
    QStringList m_waiting;          // a call's addresses, until the registrar has first answered
    QSet<QString> m_hangUpWhenSeen; // ids of legs of calls already over, still alive in baresip
    std::optional<bool> m_registered;
    QString m_registerDetail;
    Clock::Handle m_noAnswer = 0;
};

// `address` as baresip 1.0.0 can dial it: it takes every address for a sip: one ("sips:x" would
// become "sip:sips:x"), so a sips: address goes as sip: over TLS, its headers (?…) after.
QString dialledAs(const QString& address);

// The cause a SIP stack's closing words give ("486 Busy Here", "408 Request Timeout",
// "Connection refused", "Network is unreachable") for a leg that was never answered.
CallEnd unansweredCause(QStringView detail);

} // namespace vexa::agent
