#pragma once

#include "clock/clock.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vexa {

// The call agent of a panel run outside systemd (a desktop, the tests): started as the panel's
// child with a socket in a private folder of its own, started again 2 s after it dies, and ended
// with the panel (and with it, should the panel be killed). In a kiosk, systemd runs the agent in
// a unit of its own and the panel is told its socket (--call-socket).
class OwnCallAgent {
public:
    static constexpr Millis restartDelay = 2000;

    // `program` is vexa-call-agent; nothing starts before start().
    OwnCallAgent(QString program, QString buildingFile, Clock& clock);
    ~OwnCallAgent();
    OwnCallAgent(const OwnCallAgent&) = delete;
    OwnCallAgent& operator=(const OwnCallAgent&) = delete;

    // Where the agent will listen, known before it starts, so that the panel's link can be made.
    QString socketPath() const;
    void start();

private:
    void onFinished(int status, QProcess::ExitStatus how);

    QString m_program;
    QString m_buildingFile;
    Clock& m_clock;
    QTemporaryDir m_folder;
    QProcess m_process;
    Clock::Handle m_restart = 0;
    bool m_stopping = false;
};

} // namespace vexa
