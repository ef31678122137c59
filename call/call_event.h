#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vexa {

// What happens to a call, in the order it happens: Dialing once the first INVITE is out,
// Ringing (again if early media starts later), Answered, any number of DoorKey, then Ended once.
enum class CallStage { Dialing, Ringing, Answered, DoorKey, Ended };

// Why a call ended.
enum class CallEnd {
    None,          // not ended
    HungUp,        // the far end hung up after answering
    HungUpHere,    // the panel hung up (hangUp())
    Busy,          // 486 Busy Here or 600 Busy Everywhere, from every phone called
    NoAnswer,      // rang until the building's no-answer time
    Refused,       // a final refusal other than busy (403, 404, 603…)
    Unreachable,   // nothing answered the INVITE at all, or the network said no
    NotRegistered, // the agent is not registered, or has no network
    AgentGone,     // the call agent is not there, or went away during the call
};

struct CallEvent {
    CallStage stage = CallStage::Dialing;
    bool earlyMedia = false;     // Ringing: the far end sends its own ringback (183)
    CallEnd end = CallEnd::None; // Ended
    QString address;             // Answered: the phone that answered; Ended: the one that ended it, if any
    QString detail;              // Ended: what the SIP stack said ("486 Busy Here"); plain text from outside

    friend bool operator==(const CallEvent&, const CallEvent&) = default;
};

// The words each stage and end has on the agent's channel and in the panel's trace: "ringing",
// "busy". One table each, so that the two never drift apart.
QString stageName(CallStage stage);
QString endName(CallEnd end);
std::optional<CallStage> stageFromName(QStringView name);
std::optional<CallEnd> endFromName(QStringView name);

// "ended busy (486 Busy Here)": a line for a log or a test's failure, the outside detail made printable.
QString describe(const CallEvent& event);

} // namespace vexa
