#pragma once

#include "building/building.h"
#include "callagent/baresip_control.h"
#include "callagent/baresip_setup.h"
#include "callagent/call_session.h"
#include "io/result.h"

#include <QLocalServer>
#include <QPointer>
#include <QProcess>
#include <memory>

class QLocalSocket;

namespace vexa::agent {

// The call agent: runs the building's own baresip, talks to it through ctrl_tcp, and serves the
// panel one CallSession over the local channel (call/call_channel.h). When baresip stops, the
// agent stops too and systemd starts both again; the panel hears AgentGone meanwhile.
class CallAgent {
public:
    struct Options {
        QString socketPath;
        QString baresip = QStringLiteral("baresip");
        BaresipOptions baresipOptions; // its controlPort is chosen here
    };

    CallAgent(CallSettings call, Options options, Clock& clock);
    ~CallAgent();

    // Starts baresip and then serves the panel; `stopped` is called with why, if baresip stops.
    Result<Done> start(std::function<void(const QString& why)> stopped);

private:
    void onPanel();
    void onPanelReadable();
    void tellPanel(const CallEvent& event);

    CallSettings m_call;
    Options m_options;
    QProcess m_baresip;
    std::unique_ptr<BaresipControl> m_control;
    std::unique_ptr<CallSession> m_session;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_panel;
    QByteArray m_buffer;
    qint64 m_number = 0; // the panel's number of the call under way
};

} // namespace vexa::agent
