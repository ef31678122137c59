#pragma once

// A real call with both its ends on a sound card of the test's (jack_sound_card.h): the panel's
// (its CallLink, the real agent and baresip) and a resident's phone (another baresip, answering
// at once), on 127.0.0.1, in a folder of the caller's. Mouth and ear 0 are the panel's microphone
// and loudspeaker, 1 the phone's.

#include "call/call_link.h"
#include "clock/clock.h"

#include "baresip_peer.h"
#include "jack_sound_card.h"

#include <memory>

namespace vexa::testing {

class CallOnCard {
public:
    // G.722's rate: the card runs at the rate of the codec both sides offer first, in periods of
    // 10 ms, as a sound card's are.
    static constexpr int kRate = 16000;
    static constexpr int kPeriod = 160;
    enum End { Panel, Phone };

    // On the card of the process's place (below); the agent is `agentProgram`; its files and the
    // phone's are in `folder`.
    CallOnCard(const QString& folder, const QString& agentProgram)
        : m_folder(folder), m_agentProgram(agentProgram) {
        m_folder.mkpath(QStringLiteral("."));
    }
    ~CallOnCard() {
        m_link.reset();
        stopOwned(m_agent);
        m_phone.reset();
        m_card.reset();
    }

    // The card's server at this rate and period, which the process makes once, before any call.
    static std::unique_ptr<JackPlace> place(const QString& folder) {
        return std::make_unique<JackPlace>(folder, kRate, kPeriod);
    }

    // The panel calls the phone, each end's microphone saying its signal, the ears keeping
    // `seconds`. Empty once both ends' sound is wired to the card; else what went wrong.
    QString start(JackCard::Signal panel, JackCard::Signal phone, int seconds) {
        m_card = std::make_unique<JackCard>(std::vector{std::move(panel), std::move(phone)}, 2, seconds);
        if (!m_card->ready() || m_card->rate() != kRate)
            return QStringLiteral("the JACK server did not answer at %1 Hz").arg(kRate);
        m_phone = std::make_unique<BaresipPeer>(m_folder.filePath(QStringLiteral("1901")),
                                                QStringLiteral("1901"), QStringLiteral("auto"), QString(), 0,
                                                QString(), phoneOnJack(QStringLiteral("phone")));
        if (!m_phone->ready())
            return QStringLiteral("the resident's baresip did not start");

        QFile building(m_folder.filePath(QStringLiteral("building.toml")));
        building.open(QIODevice::WriteOnly);
        building.write(QStringLiteral("[call]\naccount = \"sip:panel@127.0.0.1:%1\"\n"
                                      "address = \"sip:{suite}@127.0.0.1:5080\"\n")
                           .arg(freePort())
                           .toUtf8());
        building.close();
        const QString socket = m_folder.filePath(QStringLiteral("call.sock"));
        if (!startCallAgent(m_agent, m_agentProgram, building.fileName(), socket,
                            m_folder.filePath(QStringLiteral("agent")),
                            {QStringLiteral("--audio-source"), QStringLiteral("jack,panel"),
                             QStringLiteral("--audio-player"), QStringLiteral("jack,panel"),
                             QStringLiteral("--baresip"),
                             agentBaresipOnJack(m_folder.path(), QStringLiteral("panel"))},
                            m_folder.filePath(QStringLiteral("agent.log"))))
            return QStringLiteral("the agent stopped");
        m_link = std::make_unique<CallLink>(socket, m_clock,
                                            [this](const CallEvent& e) { m_events << describe(e); });
        if (!waitFor([&] { return m_link->agentThere(); }))
            return QStringLiteral("the link never reached the agent");

        m_link->call({m_phone->address()});
        if (!waitFor([&] { return m_events.contains(QStringLiteral("answered ") + m_phone->address()); }))
            return QStringLiteral("not answered: ") + m_events.join(u'|');
        if (!m_card->wire(Panel, Panel, QStringLiteral("panel")))
            return QStringLiteral("the panel's sound never reached the card");
        if (!m_card->wire(Phone, Phone, QStringLiteral("phone")))
            return QStringLiteral("the phone's sound never reached the card");
        return {};
    }

    JackCard& card() { return *m_card; }
    // What the agent said.
    QByteArray agentSaid() const {
        QFile said(m_folder.filePath(QStringLiteral("agent.log")));
        return said.open(QIODevice::ReadOnly) ? said.readAll() : QByteArray();
    }
    // What the panel's baresip said (the agent discards it): the call's codec is named there.
    QByteArray panelBaresipSaid() const {
        QFile said(m_folder.filePath(QStringLiteral("agent/baresip.out")));
        return said.open(QIODevice::ReadOnly) ? said.readAll() : QByteArray();
    }

private:
    QDir m_folder;
    QString m_agentProgram;
    std::unique_ptr<JackCard> m_card;
    std::unique_ptr<BaresipPeer> m_phone;
    QProcess m_agent;
    QtClock m_clock;
    std::unique_ptr<CallLink> m_link;
    QStringList m_events;
};

} // namespace vexa::testing
