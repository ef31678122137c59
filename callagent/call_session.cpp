#include "callagent/call_session.h"

#include "io/log.h"
#include "io/printable.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace vexa::agent {
namespace {

QString text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

// Which end of a failed call matters most when several phones were rung: a phone that was busy
// says more than one refused, and that more than one never reached.
int weight(CallEnd cause) {
    switch (cause) {
    case CallEnd::Busy:
        return 3;
    case CallEnd::Refused:
        return 2;
    default:
        return 1;
    }
}

} // namespace

QString dialledAs(const QString& address) {
    if (!address.startsWith(u"sips:", Qt::CaseInsensitive))
        return address;
    // A transport named with sips: is the one under TLS ("sips:x;transport=tcp" is TLS over TCP).
    static const QRegularExpression transport(QStringLiteral(";transport=[^;?]*"),
                                              QRegularExpression::CaseInsensitiveOption);
    const qsizetype headers = address.indexOf(u'?');
    return QStringLiteral("sip:") + address.mid(5, headers < 0 ? -1 : headers - 5).remove(transport) +
           QStringLiteral(";transport=tls") + (headers < 0 ? QString() : address.mid(headers));
}

CallEnd unansweredCause(QStringView detail) {
    bool isCode = false;
    const int code = detail.left(3).toInt(&isCode);
    if (!isCode || detail.size() < 3) {
        // The system's own words. This machine without a network cannot call anyone, nor can it
        // without its sound card (baresip then ends the call with the device's error number as
        // "Unknown error -16", busy, or "-2", missing); a phone the network cannot reach is
        // unreachable.
        for (QStringView down : {u"Network is unreachable", u"Network is down",
                                 u"Cannot assign requested address", u"Unknown error -"})
            if (detail.contains(down, Qt::CaseInsensitive))
                return CallEnd::NotRegistered;
        return CallEnd::Unreachable;
    }
    if (code == 486 || code == 600)
        return CallEnd::Busy;
    // Timeout, temporarily unavailable, service unavailable, server time-out: never reached.
    if (code == 408 || code == 480 || code == 503 || code == 504)
        return CallEnd::Unreachable;
    return CallEnd::Refused;
}

CallSession::CallSession(Settings settings, Clock& clock, Command command, Listener listener)
    : m_settings(std::move(settings)), m_clock(clock), m_command(std::move(command)),
      m_listener(std::move(listener)) {}

CallSession::~CallSession() {
    m_clock.cancel(m_noAnswer);
}

void CallSession::call(const QStringList& addresses) {
    if (m_active)
        hangUp();
    m_active = true;
    m_dialingTold = m_rangTold = m_earlyMediaTold = false;
    m_answered = nullptr;
    m_legs.clear();
    m_waiting.clear();
    if (m_settings.registers && m_registered == false) {
        end(CallEnd::NotRegistered, {}, m_registerDetail);
        return;
    }
    m_noAnswer = m_clock.schedule(m_clock.now() + m_settings.noAnswer, [this] { noAnswer(); });
    if (m_settings.registers && !m_registered)
        m_waiting = addresses;
    else
        dial(addresses);
}

void CallSession::dial(const QStringList& addresses) {
    m_legs.reserve(std::size_t(addresses.size()));
    for (const QString& address : addresses) {
        m_legs.push_back({address, dialledAs(address)});
        m_command({QStringLiteral("dial"), m_legs.back().dialled, QStringLiteral("dial")});
    }
}

void CallSession::hangUp() {
    if (!m_active)
        return;
    m_waiting.clear();
    hangUpAllBut(nullptr);
    end(CallEnd::HungUpHere);
}

CallSession::Leg* CallSession::legFor(const QJsonObject& event) {
    // A call coming in is never one the panel placed, whatever address it gives: until a leg has
    // its id, a stranger calling in that phone's name would otherwise take its place.
    if (text(event, "direction") == u"incoming")
        return nullptr;
    const QString id = text(event, "id");
    if (!id.isEmpty()) {
        for (Leg& leg : m_legs)
            if (leg.id == id)
                return &leg;
    }
    // baresip names the peer as it was dialled, with the parameters it added (";transport=udp").
    const QString peer = text(event, "peeruri");
    Leg* best = nullptr;
    for (Leg& leg : m_legs) {
        const bool same = peer == leg.dialled || peer.startsWith(leg.dialled + u';');
        if (same && leg.id.isEmpty() && leg.state != LegState::Closed)
            best = &leg;
    }
    if (best && !id.isEmpty())
        best->id = id;
    return best;
}

void CallSession::hangUpLeg(Leg& leg) {
    if (leg.state == LegState::Closed)
        return;
    leg.state = LegState::Closed;
    if (leg.id.isEmpty()) {
        // Not yet heard of: baresip names it when it next speaks of it, and is told then.
        return;
    }
    hangUpId(leg.id);
}

void CallSession::hangUpId(const QString& id) {
    m_hangUpWhenSeen.insert(id);
    // A call already gone is not found, and then "hangup" would end whichever call is current.
    m_command({QStringLiteral("callfind"), id});
    m_command({QStringLiteral("hangup"), {}, {}, true});
}

void CallSession::hangUpAllBut(const Leg* keep) {
    for (Leg& leg : m_legs)
        if (&leg != keep)
            hangUpLeg(leg);
}

void CallSession::baresipSaid(const QJsonObject& message) {
    if (message.value(QLatin1String("response")).toBool()) {
        if (text(message, "token") != u"dial" || !m_active)
            return;
        if (message.value(QLatin1String("ok")).toBool()) {
            if (!m_dialingTold) {
                m_dialingTold = true;
                tell({.stage = CallStage::Dialing});
            }
            return;
        }
        // A dial baresip refused outright: which leg is not said, so the first still calling.
        const auto leg = std::find_if(m_legs.begin(), m_legs.end(), [](const Leg& l) {
            return l.state == LegState::Calling && l.id.isEmpty();
        });
        if (leg != m_legs.end())
            legClosed(*leg, text(message, "data"));
        return;
    }
    if (!message.value(QLatin1String("event")).toBool())
        return;
    const QString type = text(message, "type");
    if (type == u"REGISTER_OK") {
        if (m_registered != true)
            qCInfo(lcCall) << "registered";
        m_registered = true;
        if (!m_waiting.isEmpty())
            dial(std::exchange(m_waiting, {}));
        return;
    }
    if (type == u"REGISTER_FAIL") {
        m_registered = false;
        m_registerDetail = text(message, "param");
        qCWarning(lcCall).noquote() << "registration refused:" << printable(m_registerDetail);
        if (!m_waiting.isEmpty()) {
            m_waiting.clear();
            end(CallEnd::NotRegistered, {}, m_registerDetail);
        }
        return;
    }
    const QString id = text(message, "id");
    if (!id.isEmpty() && m_hangUpWhenSeen.contains(id)) {
        if (type == u"CALL_CLOSED")
            m_hangUpWhenSeen.remove(id);
        return;
    }
    Leg* leg = m_active ? legFor(message) : nullptr;
    if (!leg) {
        // A call that is no panel's: one given up on before baresip named it, or one coming in
        // (the panel takes no calls). It ends now that it has a name.
        if (!id.isEmpty() && type != u"CALL_CLOSED" && type.startsWith(u"CALL_")) {
            hangUpId(id);
        }
        return;
    }
    if (leg->state == LegState::Closed) {
        if (type == u"CALL_CLOSED")
            leg->detail = text(message, "param");
        else if (!leg->id.isEmpty())
            hangUpLeg(*leg);
        return;
    }
    if (type == u"CALL_RINGING" || type == u"CALL_PROGRESS") {
        const bool early = type == u"CALL_PROGRESS";
        if (leg->state == LegState::Calling)
            leg->state = LegState::Ringing;
        if (!m_answered && (!m_rangTold || (early && !m_earlyMediaTold))) {
            m_rangTold = true;
            m_earlyMediaTold = m_earlyMediaTold || early;
            tell({.stage = CallStage::Ringing, .earlyMedia = early});
        }
    } else if (type == u"CALL_ESTABLISHED") {
        if (m_answered)
            return hangUpLeg(*leg);
        leg->state = LegState::Answered;
        m_answered = leg;
        m_clock.cancel(m_noAnswer);
        hangUpAllBut(leg);
        tell({.stage = CallStage::Answered, .address = leg->address});
    } else if (type == u"CALL_MENC") {
        // "0,audio,AES_CM_128_HMAC_SHA1_80" with keys in the SDP, "0,audio,RTP" once DTLS has
        // keyed the sound's RTP.
        leg->soundEncrypted = leg->soundEncrypted || text(message, "param").contains(u",audio,");
    } else if (type == u"CALL_DTMF_START") {
        if (leg == m_answered && text(message, "param") == m_settings.doorKey &&
            (leg->soundEncrypted || !m_settings.keysNeedEncryptedSound))
            tell({.stage = CallStage::DoorKey, .address = leg->address});
    } else if (type == u"CALL_CLOSED") {
        legClosed(*leg, text(message, "param"));
    }
}

void CallSession::legClosed(Leg& leg, const QString& detail) {
    leg.detail = detail;
    if (&leg == m_answered) {
        leg.state = LegState::Closed;
        end(CallEnd::HungUp, leg.address, detail);
        return;
    }
    leg.state = LegState::Closed;
    if (m_answered ||
        std::any_of(m_legs.begin(), m_legs.end(), [](const Leg& l) { return l.state != LegState::Closed; }))
        return;
    const Leg* worst = &m_legs.front();
    for (const Leg& l : m_legs)
        if (weight(unansweredCause(l.detail)) > weight(unansweredCause(worst->detail)))
            worst = &l;
    end(unansweredCause(worst->detail), worst->address, worst->detail);
}

void CallSession::noAnswer() {
    if (!m_waiting.isEmpty()) {
        m_waiting.clear();
        end(CallEnd::NotRegistered, {}, QStringLiteral("no answer from the registrar"));
        return;
    }
    // A phone that never rang was never reached.
    hangUpAllBut(nullptr);
    end(m_rangTold ? CallEnd::NoAnswer : CallEnd::Unreachable);
}

void CallSession::end(CallEnd cause, const QString& address, const QString& detail) {
    // Made before the legs go: `address` and `detail` may be a leg's own.
    const CallEvent ended{.stage = CallStage::Ended, .end = cause, .address = address, .detail = detail};
    m_clock.cancel(m_noAnswer);
    m_active = false;
    m_answered = nullptr;
    m_legs.clear();
    tell(ended);
}

void CallSession::tell(const CallEvent& event) {
    // baresip reports a call's first events while it dials, before it answers the dial command:
    // a phone heard of was dialled.
    if (!m_dialingTold && event.stage != CallStage::Dialing && event.stage != CallStage::Ended) {
        m_dialingTold = true;
        tell({.stage = CallStage::Dialing});
    }
    qCInfo(lcCall).noquote() << describe(event);
    m_listener(event);
}

} // namespace vexa::agent
