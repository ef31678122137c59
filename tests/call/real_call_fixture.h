#pragma once

// The real call agent with Debian's baresip, reached through the panel's CallLink, in the test's
// own folder on 127.0.0.1; the residents' phones are baresips too (baresip_peer.h). Skipped
// where baresip is not installed.

#include "call/call_link.h"
#include "clock/clock.h"

#include "baresip_peer.h"
#include "qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::testing {

class RealCalls : public ::testing::Test {
protected:
    void SetUp() override {
        if (baresipProgram().isEmpty())
            GTEST_SKIP() << "baresip is not installed (Debian's baresip-core)";
        ASSERT_TRUE(dir.isValid());
        tone = dir.filePath(u"tone.wav"_qs);
        writeTone(tone, 60);
    }
    void TearDown() override {
        stopOwned(agent);
        // Under the sanitizers, the agent's own faults are in what it said.
        QFile log(dir.filePath(u"agent.log"_qs));
        if (log.open(QIODevice::ReadOnly)) {
            const QByteArray said = log.readAll();
            EXPECT_FALSE(said.contains("Sanitizer") || said.contains("runtime error")) << said.toStdString();
        }
    }

    // The agent, for a building whose phones wait `noAnswer` seconds; registering at
    // 127.0.0.1:`registrar` with `password`, if given.
    void startAgent(int noAnswer = 30, quint16 registrar = 0, const QByteArray& password = {}) {
        stopOwned(agent);
        const QString building = dir.filePath(u"building.toml"_qs);
        QFile file(building);
        file.open(QIODevice::WriteOnly);
        panelPort = freePort();
        file.write(QStringLiteral("[call]\naccount = \"sip:panel@127.0.0.1:%1\"\n"
                                  "address = \"sip:{suite}@127.0.0.1:5080\"\nno-answer = %2\n")
                       .arg(panelPort)
                       .arg(noAnswer)
                       .toUtf8());
        if (registrar) {
            const QString passwordFile = dir.filePath(u"sip-password"_qs);
            QFile secret(passwordFile);
            secret.open(QIODevice::WriteOnly);
            secret.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            secret.write(password + '\n');
            file.write(QStringLiteral("registrar = \"sip:127.0.0.1:%1\"\npassword-file = \"%2\"\n")
                           .arg(registrar)
                           .arg(passwordFile)
                           .toUtf8());
        }
        file.write(callKeys);
        file.close();
        ASSERT_TRUE(startCallAgent(agent, QStringLiteral(VEXA_CALL_AGENT), building, socket,
                                   dir.filePath(u"agent"_qs), tone, dir.filePath(u"agent.log"_qs)))
            << "the agent stopped, saying: " << readAll(dir.filePath(u"agent.log"_qs)).toStdString();
        if (!link)
            link = std::make_unique<CallLink>(socket, clock,
                                              [this](const CallEvent& e) { events << describe(e); });
        ASSERT_TRUE(waitFor([&] { return link->agentThere(); })) << "the link never reached the agent";
    }

    std::unique_ptr<BaresipPeer> phone(const QString& user, const char* answerMode) {
        auto peer =
            std::make_unique<BaresipPeer>(dir.filePath(user), user, QString::fromLatin1(answerMode), tone);
        EXPECT_TRUE(peer->ready()) << "the resident's baresip did not start";
        return peer;
    }

    // The answered resident presses the door key and the panel hangs up: the call's events, in
    // order, from its start.
    void keyThenHangUp(BaresipPeer& resident) {
        resident.command(u"sndcode"_qs, u"9"_qs);
        ASSERT_TRUE(waitForEvent(u"door-key "_qs + resident.address())) << events.join(u'|').toStdString();
        link->hangUp();
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(events, (QStringList{u"dialing"_qs, u"ringing"_qs, u"answered "_qs + resident.address(),
                                       u"door-key "_qs + resident.address(), u"ended hung-up-here"_qs}));
    }

    bool waitForEvent(const QString& event) {
        return waitFor([&] { return events.contains(event); });
    }
    bool waitForEnd() {
        return waitFor([&] { return !events.isEmpty() && events.last().startsWith(u"ended"_qs); });
    }

    QTemporaryDir dir;
    QString tone;
    QString socket = dir.filePath(u"call.sock"_qs);
    QProcess agent;
    QtClock clock;
    std::unique_ptr<CallLink> link;
    QStringList events;
    quint16 panelPort = 0; // where the panel's own baresip takes SIP
    QByteArray callKeys;   // more lines of [call] for the next agent started
};

} // namespace vexa::testing
