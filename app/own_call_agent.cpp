#include "app/own_call_agent.h"

#include "io/log.h"
#include "io/printable.h"

#include <QDir>
#include <csignal>
#include <sys/prctl.h>

namespace vexa {

namespace {
// The agent's status for a building file that is wrong or places no call: starting it again
// would not mend that (the kiosk's unit does not restart it either).
constexpr int buildingRefused = 2;
} // namespace

OwnCallAgent::OwnCallAgent(QString program, QString buildingFile, Clock& clock)
    : m_program(std::move(program)), m_buildingFile(std::move(buildingFile)), m_clock(clock),
      m_folder(QDir::tempPath() + QStringLiteral("/vexa-panel-call-XXXXXX")) {
    // Its messages are the panel's: on the same standard error, or in the same journal.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QObject::connect(&m_process, &QProcess::finished,
                     [this](int status, QProcess::ExitStatus how) { onFinished(status, how); });
    QObject::connect(&m_process, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            qCCritical(lcApp).noquote()
                << QStringLiteral("the call agent cannot be started (%1); calls will end as not placed")
                       .arg(printable(m_process.errorString()));
    });
}

OwnCallAgent::~OwnCallAgent() {
    m_stopping = true;
    m_clock.cancel(m_restart);
    if (m_process.state() == QProcess::NotRunning)
        return;
    // SIGTERM: the agent ends its calls and takes its baresip down with it.
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString OwnCallAgent::socketPath() const {
    return m_folder.filePath(QStringLiteral("call.sock"));
}

void OwnCallAgent::start() {
    if (!m_folder.isValid()) {
        qCCritical(lcApp).noquote() << "no folder for the call agent's socket:"
                                    << printable(m_folder.errorString());
        return;
    }
    m_process.start(m_program,
                    {QStringLiteral("--building"), m_buildingFile, QStringLiteral("--socket"), socketPath()});
}

void OwnCallAgent::onFinished(int status, QProcess::ExitStatus how) {
    if (m_stopping)
        return;
    if (how == QProcess::NormalExit && status == buildingRefused) {
        qCCritical(lcApp) << "the call agent refused the building file; calls will end as not placed";
        return;
    }
    const QString ended = how == QProcess::NormalExit ? QStringLiteral("with status %1").arg(status)
                                                      : QStringLiteral("by a signal");
    qCWarning(lcApp).noquote() << QStringLiteral("the call agent ended %1; starting it again in %2 s")
                                      .arg(ended)
                                      .arg(restartDelay / 1000);
    m_restart = m_clock.schedule(m_clock.now() + restartDelay, [this] { start(); });
}

} // namespace vexa
