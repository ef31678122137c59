// The panel's link finds its agent whenever the agent comes: at once while an agent started with
// the panel comes up, saying nothing; and, once it has been there, every 2 s after it went away,
// however many tries find nobody, saying so once. A stand-in agent: a real Unix socket's server.
#include "call/call_link.h"
#include "taken_messages.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

class CallLinkTest : public ::testing::Test {
protected:
    // Moves the clock by `ms` in steps, letting the sockets answer in between.
    void pass(Millis ms) {
        for (Millis step = 0; step < ms; step += 50) {
            clock.advance(50);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    QString path() const { return folder.filePath(QStringLiteral("call.sock")); }

    QTemporaryDir folder;
    ManualClock clock;
    QLocalServer server;
};

TEST_F(CallLinkTest, ReachesAnAgentThatComesAfterItAndAgainAfterItWentAway) {
    TakenMessages taken;
    std::vector<CallEvent> heard;
    CallLink link(path(), clock, [&](const CallEvent& e) { heard.push_back(e); });
    pass(1000);
    ASSERT_TRUE(server.listen(path()));
    pass(200); // the agent's start: tried every startupRetry
    ASSERT_TRUE(link.agentThere());
    EXPECT_TRUE(taken.lines.filter(QStringLiteral("no call agent")).isEmpty())
        << taken.lines.join('\n').toStdString();

    QLocalSocket* agent = server.nextPendingConnection();
    ASSERT_NE(agent, nullptr);
    link.call({QStringLiteral("sip:1901@127.0.0.1")});
    server.close();
    agent->abort(); // the agent killed mid-call
    pass(100);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].end, CallEnd::AgentGone);
    pass(7000); // four tries that find nobody
    EXPECT_FALSE(link.agentThere());
    ASSERT_TRUE(server.listen(path()));
    pass(2100);
    EXPECT_TRUE(link.agentThere());
    EXPECT_EQ(taken.lines.filter(QStringLiteral("no call agent")).size(), 1)
        << taken.lines.join('\n').toStdString();
}

} // namespace
} // namespace vexa::testing
