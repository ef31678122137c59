#include "callagent/call_agent.h"

#include "call/call_channel.h"
#include "io/log.h"
#include "io/printable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTcpServer>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace vexa::agent {
namespace {

// A port on 127.0.0.1 free at this moment, for baresip's control interface.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// baresip opens its control interface within a tenth of a second on a quiet machine; a machine
// busy with other work (a lobby computer's updates) can take seconds.
constexpr int kBaresipStartMs = 15000;

} // namespace

CallAgent::CallAgent(CallSettings call, Options options, Clock& clock)
    : m_call(std::move(call)), m_options(std::move(options)) {
    m_session = std::make_unique<CallSession>(
        CallSession::Settings{.doorKey = m_call.doorKey,
                              .noAnswer = Millis(m_call.noAnswerSeconds) * 1000,
                              .registers = !m_call.registrar.isEmpty(),
                              .keysNeedEncryptedSound =
                                  m_call.mediaEncryption == MediaEncryption::SrtpMandatory ||
                                  m_call.mediaEncryption == MediaEncryption::DtlsSrtp},
        clock,
        [this](const BaresipCommand& command) {
            if (m_control)
                m_control->send(command);
        },
        [this](const CallEvent& event) { tellPanel(event); });
}

CallAgent::~CallAgent() {
    QObject::disconnect(&m_baresip, nullptr, nullptr, nullptr);
    // Asked first, so that it says goodbye to a phone in a call.
    m_baresip.terminate();
    if (!m_baresip.waitForFinished(2000)) {
        m_baresip.kill();
        m_baresip.waitForFinished(2000);
    }
}

Result<Done> CallAgent::start(std::function<void(const QString& why)> stopped) {
    BaresipOptions& b = m_options.baresipOptions;
    b.controlPort = freePort();
    if (Result<Done> written = writeBaresipSetup(m_call, b); !written)
        return written;

    m_baresip.setProgram(m_options.baresip);
    m_baresip.setArguments({QStringLiteral("-f"), b.folder});
    // Its console prints the call's figures many times a second, on both outputs; what matters
    // comes through ctrl_tcp, and the agent says it.
    m_baresip.setStandardOutputFile(QProcess::nullDevice());
    m_baresip.setStandardErrorFile(QProcess::nullDevice());
    // baresip goes with the agent however the agent goes, even killed.
    m_baresip.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QObject::connect(&m_baresip, &QProcess::finished, [this, stopped](int code, QProcess::ExitStatus) {
        stopped(QStringLiteral("baresip stopped (exit status %1)").arg(code));
    });
    m_baresip.start();
    if (!m_baresip.waitForStarted(kBaresipStartMs))
        return Failure{QStringLiteral("cannot start %1: %2")
                           .arg(printable(m_options.baresip), printable(m_baresip.errorString()))};

    m_control = std::make_unique<BaresipControl>(
        [this](const QJsonObject& m) { m_session->baresipSaid(m); },
        [stopped] { stopped(QStringLiteral("baresip closed its control")); });
    QElapsedTimer waited;
    waited.start();
    while (!m_control->connectTo(b.controlPort, 200)) {
        if (waited.elapsed() > kBaresipStartMs || m_baresip.state() != QProcess::Running)
            return Failure{QStringLiteral("baresip did not open its control interface")};
        QThread::msleep(50);
    }
    const Result<QString> account = accountLine(m_call);
    if (!account)
        return Failure{account.why()};
    m_control->send({QStringLiteral("uanew"), *account});

    QLocalServer::removeServer(m_options.socketPath);
    // The panel's group shares the socket's folder; the socket is for the agent's user and group.
    m_server.setSocketOptions(QLocalServer::UserAccessOption | QLocalServer::GroupAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] { onPanel(); });
    if (!m_server.listen(m_options.socketPath))
        return Failure{QStringLiteral("cannot listen at %1: %2")
                           .arg(printable(m_options.socketPath), printable(m_server.errorString()))};
    qCInfo(lcCall).noquote() << "ready for calls at" << printable(m_options.socketPath) << "as"
                             << printable(m_call.account);
    return Done{};
}

void CallAgent::onPanel() {
    while (QLocalSocket* next = m_server.nextPendingConnection()) {
        // One panel: a new connection is the panel back after a restart.
        if (m_panel) {
            m_panel->disconnect();
            m_panel->abort();
            m_panel->deleteLater();
        }
        m_session->hangUp();
        m_panel = next;
        m_buffer.clear();
        QObject::connect(next, &QLocalSocket::readyRead, [this] { onPanelReadable(); });
        QObject::connect(next, &QLocalSocket::disconnected, [this, next] {
            if (m_panel == next)
                m_session->hangUp();
            next->deleteLater();
        });
    }
}

void CallAgent::onPanelReadable() {
    m_buffer += m_panel->readAll();
    const bool fits = callChannel::takeLines(m_buffer, [this](const QByteArray& line) {
        const std::optional<callChannel::Request> request = callChannel::decodeRequest(line);
        if (!request) {
            qCWarning(lcCall).noquote() << "the panel asked what the agent does not know:"
                                        << printable(QString::fromUtf8(line.left(200)));
            return;
        }
        if (const auto* call = std::get_if<callChannel::Call>(&*request)) {
            // The call it replaces ends under its own number.
            m_session->hangUp();
            m_number = call->number;
            m_session->call(call->addresses);
        } else {
            m_session->hangUp();
        }
    });
    if (!fits)
        m_panel->abort();
}

void CallAgent::tellPanel(const CallEvent& event) {
    if (m_panel && m_panel->state() == QLocalSocket::ConnectedState) {
        m_panel->write(callChannel::encode(callChannel::Told{m_number, event}));
        m_panel->flush();
    }
}

} // namespace vexa::agent
