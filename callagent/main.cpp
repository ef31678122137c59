// vexa-call-agent: the panel's calls over SIP, through Debian's baresip. The panel has no
// network; it reaches this program through a Unix socket and hears each call's events there.
#include "building/building.h"
#include "callagent/call_agent.h"
#include "clock/clock.h"
#include "io/log.h"
#include "io/printable.h"
#include "io/stop_on_signal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace vexa;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vexa-call-agent"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Places the panel's calls over SIP through baresip."));
    parser.addHelpOption();
    const QCommandLineOption building(QStringLiteral("building"), QStringLiteral("The building file."),
                                      QStringLiteral("FILE"),
                                      QStringLiteral("/etc/vexa-panel/building.toml"));
    const QCommandLineOption socket(QStringLiteral("socket"),
                                    QStringLiteral("Where the panel reaches the agent."),
                                    QStringLiteral("PATH"), QStringLiteral("/run/vexa-panel-call/call.sock"));
    const QCommandLineOption baresip(QStringLiteral("baresip"), QStringLiteral("The baresip program."),
                                     QStringLiteral("PROGRAM"), QStringLiteral("baresip"));
    const QCommandLineOption folder(
        QStringLiteral("folder"),
        QStringLiteral("A private folder for baresip's setup (default: a new one in the temporary folder)."),
        QStringLiteral("DIR"));
    const QCommandLineOption source(QStringLiteral("audio-source"),
                                    QStringLiteral("The microphone, as baresip names it (alsa,default)."),
                                    QStringLiteral("DRIVER,DEVICE"), QStringLiteral("alsa,default"));
    const QCommandLineOption player(QStringLiteral("audio-player"),
                                    QStringLiteral("The loudspeaker, as baresip names it (alsa,default)."),
                                    QStringLiteral("DRIVER,DEVICE"), QStringLiteral("alsa,default"));
    parser.addOptions({building, socket, baresip, folder, source, player});
    parser.process(app);

    const BuildingRead read = readBuilding(parser.value(building));
    if (!read.ok()) {
        for (const BuildingProblem& problem : read.problems)
            std::fprintf(stderr, "vexa-call-agent: %s\n", qPrintable(problem.text()));
        return 2;
    }
    if (!read.building.call) {
        std::fprintf(stderr, "vexa-call-agent: %s has no [call] section\n",
                     qPrintable(printable(parser.value(building))));
        return 2;
    }

    // Removed with everything in it when the agent ends; the unit's /tmp is its own.
    QTemporaryDir own(QDir::tempPath() + QStringLiteral("/vexa-call-agent-XXXXXX"));
    agent::CallAgent::Options options;
    options.socketPath = parser.value(socket);
    options.baresip = parser.value(baresip);
    options.baresipOptions.folder = parser.isSet(folder) ? parser.value(folder) : own.path();
    options.baresipOptions.audioSource = parser.value(source);
    options.baresipOptions.audioPlayer = parser.value(player);

    // systemd stops the agent with SIGTERM: it then ends as at the end of main(), taking baresip
    // down with it (which ends its calls) and leaving no setup behind.
    stopOnSignal();
    QtClock clock;
    agent::CallAgent agent(*read.building.call, options, clock);
    const Result<Done> started = agent.start([](const QString& why) {
        qCCritical(lcCall).noquote() << why;
        QCoreApplication::exit(1);
    });
    if (!started) {
        std::fprintf(stderr, "vexa-call-agent: %s\n", qPrintable(started.why()));
        return 1;
    }
    return app.exec();
}
