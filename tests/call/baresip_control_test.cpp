// The agent's side of baresip's control interface, against a stand-in server that answers as
// ctrl_tcp does: commands go one at a time, and a hang-up chained to a callfind that found
// nothing is never sent, where it would end whichever call baresip has current.
#include "callagent/baresip_control.h"

#include "baresip_peer.h"
#include "qt_printers.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

QByteArray netstring(const QJsonObject& o) {
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return QByteArray::number(json.size()) + ':' + json + ',';
}

TEST(BaresipControl, SendsOneCommandAtATimeAndDropsAHangUpWhenTheCallIsNotFound) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QStringList heard;
    QStringList responses;
    agent::BaresipControl control(
        [&](const QJsonObject& m) {
            if (m.value(u"response"_qs).toBool())
                responses << m.value(u"token"_qs).toString();
        },
        [] {});
    ASSERT_TRUE(control.connectTo(server.serverPort(), 5000));
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* baresip = server.nextPendingConnection();

    control.send({u"callfind"_qs, u"gone"_qs, u"find-gone"_qs});
    control.send({u"hangup"_qs, {}, u"hangup-gone"_qs, true});
    control.send({u"callfind"_qs, u"there"_qs, u"find-there"_qs});
    control.send({u"hangup"_qs, {}, u"hangup-there"_qs, true});

    QByteArray buffer;
    // Answers each command as it comes, found or not, and notes what it was sent.
    auto answer = [&](bool ok) {
        EXPECT_TRUE(waitFor([&] { return baresip->bytesAvailable() > 0 || buffer.contains(','); }));
        buffer += baresip->readAll();
        const qsizetype colon = buffer.indexOf(':');
        const qsizetype length = buffer.left(colon).toInt();
        const QJsonObject command = QJsonDocument::fromJson(buffer.mid(colon + 1, length)).object();
        buffer.remove(0, colon + length + 2);
        heard << command.value(u"command"_qs).toString() + u' ' + command.value(u"params"_qs).toString();
        // Nothing else may come before this one's response.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(baresip->bytesAvailable() > 0 || buffer.contains(',')) << heard.last().toStdString();
        baresip->write(
            netstring({{u"response"_qs, true}, {u"ok"_qs, ok}, {u"token"_qs, command.value(u"token"_qs)}}));
        baresip->flush();
    };
    answer(false); // callfind gone: not found
    answer(true);  // callfind there
    answer(true);  // hangup there
    EXPECT_EQ(heard, (QStringList{u"callfind gone"_qs, u"callfind there"_qs, u"hangup "_qs}));
    EXPECT_TRUE(waitFor([&] { return responses.size() == 3; }));
    EXPECT_EQ(responses, (QStringList{u"find-gone"_qs, u"find-there"_qs, u"hangup-there"_qs}));
}

TEST(BaresipControl, TakesABaresipThatLeavesACommandUnansweredForClosed) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    bool closed = false;
    agent::BaresipControl control([](const QJsonObject&) {}, [&] { closed = true; }, 300);
    ASSERT_TRUE(control.connectTo(server.serverPort(), 5000));
    ASSERT_TRUE(waitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* baresip = server.nextPendingConnection();
    control.send({u"uastate"_qs, {}, u"answered"_qs});
    ASSERT_TRUE(waitFor([&] { return baresip->bytesAvailable() > 0; }));
    baresip->write(netstring({{u"response"_qs, true}, {u"ok"_qs, true}, {u"token"_qs, u"answered"_qs}}));
    baresip->flush();
    waitFor([] { return false; }, 500); // longer than the limit: an answered command keeps it open
    EXPECT_FALSE(closed);
    control.send({u"hangup"_qs, {}, u"never"_qs});
    EXPECT_TRUE(waitFor([&] { return closed; }, 5000));
}

} // namespace
} // namespace vexa::testing
