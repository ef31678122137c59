// The whole chain of a real call: the panel, touched as a visitor touches it, its link, the real
// call agent with Debian's baresip, and a resident's phone that is another real baresip, on
// 127.0.0.1. The status line follows the call; the resident's door key is answered (this building
// has no door, so nothing opens and the panel says so) and the panel hangs up, leaving one entry
// in the building's call history; the trace of it all replays offscreen without a network. Skipped where
// baresip is not installed.
#include "baresip_peer.h"
#include "panel_fixture.h"
#include "taken_messages.h"

#include <QTemporaryDir>

namespace vexa::testing {
namespace {

class PanelCall : public PanelTest {
protected:
    void SetUp() override {
        if (baresipProgram().isEmpty())
            GTEST_SKIP() << "baresip is not installed (Debian's baresip-core)";
        const QString tone = m_dir.filePath("tone.wav");
        writeTone(tone, 60);
        m_phone = std::make_unique<BaresipPeer>(m_dir.filePath("1901"), QStringLiteral("1901"),
                                                QStringLiteral("auto"), tone);
        ASSERT_TRUE(m_phone->ready()) << "the resident's baresip did not start";
        QFile file(m_dir.filePath("building.toml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[call]\naccount = \"sip:panel@127.0.0.1:%1\"\n"
                                  "address = \"sip:{suite}@127.0.0.1:%2\"\n\n"
                                  "[[resident]]\nsuite = \"1901\"\nsurname = \"Abrant\"\n")
                       .arg(freePort())
                       .arg(m_phone->sipPort())
                       .toUtf8());
        file.close();
        const QString socket = m_dir.filePath("call.sock");
        ASSERT_TRUE(startCallAgent(m_agent, QStringLiteral(VEXA_CALL_AGENT), file.fileName(), socket,
                                   m_dir.filePath("agent"), tone, m_dir.filePath("agent.log")))
            << "the agent stopped";
        buildingFile = file.fileName();
        liveBuilding = true;
        callSocket = socket;
        PanelTest::SetUp();
    }
    void TearDown() override { stopOwned(m_agent); }

    bool waitForStatus(const QString& text) {
        return waitFor([&] { return f().lblStatus.caption() == text; });
    }

    QTemporaryDir m_dir;
    std::unique_ptr<BaresipPeer> m_phone;
    QProcess m_agent;
};

TEST_F(PanelCall, TheResidentAnswersPressesTheDoorKeyAndThePanelHangsUp) {
    TakenMessages taken;
    begin();
    type("1901");
    EXPECT_EQ(f().lblStatus.caption(), "Dialing...");
    ASSERT_TRUE(waitForStatus("Connected")) << f().lblStatus.caption().toStdString();
    m_phone->command(QStringLiteral("sndcode"), QStringLiteral("9"));
    ASSERT_TRUE(waitForStatus("The door did not open. Please call the concierge."))
        << f().lblStatus.caption().toStdString();
    EXPECT_TRUE(m_phone->waitToSee(QStringLiteral("CALL_CLOSED"))) << "the panel did not hang up";
    ASSERT_TRUE(waitFor([&] { return !f().callUp(); }));
    QStringList inputs;
    for (const QJsonObject& line : lines)
        if (line.value("in").toString() == "Call" || line.value("in").toString() == "Access")
            inputs << line.value("v").toString();
    EXPECT_EQ(inputs.first(), "dialing");
    EXPECT_TRUE(inputs.contains("answered"));
    EXPECT_EQ(inputs.mid(inputs.indexOf("door-key")),
              (QStringList{"door-key", "not-opened", "ended hung-up-here"}));
    wait(5);
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    // The building's call history: one entry, with no address in it.
    const QStringList entries = taken.lines.filter(QStringLiteral("call to 1901"));
    ASSERT_EQ(entries.size(), 1) << entries.join('\n').toStdString();
    EXPECT_TRUE(entries[0].startsWith("vexa.panel info: call to 1901: answered, the door not released, ended "
                                      "hung-up-here after "))
        << entries[0].toStdString();
    EXPECT_TRUE(entries[0].contains(" VEXA_CALL_ANSWERED=yes VEXA_CALL_DOOR_RELEASED=no VEXA_CALL_SECONDS="));
    EXPECT_FALSE(entries[0].contains("sip:")) << entries[0].toStdString();
    EXPECT_TRUE(replaysTheSame());
}

} // namespace
} // namespace vexa::testing
