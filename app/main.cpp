// vexa-panel: the building entrance panel. Options, the application, the window; nothing else.
#include "app/door_commands.h"
#include "app/escaped_stderr.h"
#include "app/kiosk_host.h"
#include "app/log_output.h"
#include "app/own_call_agent.h"
#include "app/program_folder.h"
#include "app/service_notify.h"
#include "building/building.h"
#include "clock/clock.h"
#include "form/look.h"
#include "form/units.h"
#include "io/log.h"
#include "io/printable.h"
#include "io/regular_file.h"
#include "io/stop_on_signal.h"
#include "panel/panel.h"
#include "panel/replay.h"
#include "sound/sound_module.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

namespace {

using vexa::printable;

struct Options {
    bool trace = false;
    bool quitAfterFirstFrame = false;
    bool kiosk = false;
    double scale = 1.0;
    QString platform;
    QString replay; // a recorded trace to play back
    bool fast = false;
    bool listElements = false;
    QString building;   // the building file; empty: the demonstration
    QString callSocket; // the call agent's, when systemd runs it; empty: the panel starts its own
};

// Where a lobby's panel finds its building (the kiosk package puts a commented example beside it).
const QString kioskBuildingFile = QStringLiteral("/etc/vexa-panel/building.toml");

// As `visudo -c` and `nginx -t` check theirs: the summary on standard output and status 0, or each
// problem in a line of its own on standard error and status 2.
int checkBuildingFile(const QString& path) {
    const vexa::BuildingRead read = vexa::readBuilding(path);
    if (read.ok()) {
        std::printf("%s: %s\n", qPrintable(printable(path)), qPrintable(vexa::summary(read.building)));
        return 0;
    }
    for (const vexa::BuildingProblem& problem : read.problems)
        std::fprintf(stderr, "%s\n", qPrintable(problem.text()));
    return 2;
}

// Reads the options before any window system is touched, so that a wrong option is told
// plainly even where no window could open. Exits for --help, --version and errors.
Options readOptions(int argc, char** argv) {
    // Qt reads the arguments as UTF-8, putting U+FFFD for what is not: a recording named
    // "r\xff" would be looked for as "r\xef\xbf\xbd", another file. Refused instead.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (!vexa::fileName(argument)) {
            std::fprintf(stderr,
                         "vexa-panel: the argument '%s' is not valid UTF-8, in which the panel names "
                         "files.\n",
                         qPrintable(vexa::shownBytes(argument)));
            std::exit(2);
        }
    }
    QCoreApplication probe(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexa-panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vexa Panel: the touch screen of a building's entrance."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the version."));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Writes everything the panel does to standard output, "
                                                  "one JSON object per line."));
    const QCommandLineOption quit(QStringLiteral("quit-after-first-frame"),
                                  QStringLiteral("Exits as soon as the window's first frame is painted "
                                                 "(measures start-up)."));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Draws the whole panel F times larger (%1 to %2).")
                                       .arg(vexa::smallestScale)
                                       .arg(vexa::largestScale),
                                   QStringLiteral("F"), QStringLiteral("1"));
    const QCommandLineOption kiosk(QStringLiteral("kiosk"),
                                   QStringLiteral("Full screen on the primary screen, as large as fits, "
                                                  "no cursor, and no way for a visitor to close it."));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Plays a recorded --trace back in the window, in real time, "
                       "from its first line's moment on; the panel's timers due "
                       "in an input's millisecond run before it. A recording "
                       "covers a week at most."),
        QStringLiteral("FILE"));
    const QCommandLineOption fast(QStringLiteral("fast"),
                                  QStringLiteral("With --replay: offscreen, as fast as possible, writing the "
                                                 "new trace to standard output."));
    const QCommandLineOption listElements(
        QStringLiteral("list-elements"),
        QStringLiteral("Prints each element's name, kind and pixel rectangle "
                       "(at --scale; with --kiosk, on the screen) as JSON lines, and exits."));
    QCommandLineOption platform(QStringLiteral("platform"), QStringLiteral("Qt platform plugin."),
                                QStringLiteral("name"));
    platform.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption checkBuilding(
        QStringLiteral("check-building"),
        QStringLiteral("Checks a building file, and the residents' CSV it names, and exits: status 0 "
                       "and a summary, or status 2 and every problem, each with its file, line and column."),
        QStringLiteral("FILE"));
    const QCommandLineOption building(
        QStringLiteral("building"),
        QStringLiteral("Shows the residents of this building file, and follows it as it is edited. With "
                       "--kiosk and without this option: %1, when it exists.")
            .arg(kioskBuildingFile),
        QStringLiteral("FILE"));
    const QCommandLineOption hashCode(
        QStringLiteral("hash-code"),
        QStringLiteral(
            "Reads an access code (4 to 8 digits: typed twice, unseen, on a terminal; else one line "
            "of standard input) and prints its hash line for an [[access-code]] entry, and exits."));
    const QCommandLineOption lockDoor(
        QStringLiteral("lock-door"),
        QStringLiteral(
            "Sets the door of the building file FILE locked, and exits: status 0 when it is locked "
            "or there is no door, 1 when its output does not answer, 2 for a bad file."),
        QStringLiteral("FILE"));
    const QCommandLineOption callSocket(
        QStringLiteral("call-socket"),
        QStringLiteral("Places a building's calls through the call agent listening at PATH (the kiosk's "
                       "unit of its own). Without it, the panel starts its own agent, as its child."),
        QStringLiteral("PATH"));
    parser.addOptions({help, version, trace, quit, scale, kiosk, replay, fast, listElements, checkBuilding,
                       building, hashCode, lockDoor, callSocket, platform});

    if (!parser.parse(probe.arguments())) {
        std::fprintf(stderr, "vexa-panel: %s\nTry 'vexa-panel --help'.\n",
                     qPrintable(printable(parser.errorText())));
        std::exit(2);
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        std::printf("vexa-panel %s\n", VEXA_VERSION);
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "vexa-panel: unexpected argument '%s'\nTry 'vexa-panel --help'.\n",
                     qPrintable(printable(parser.positionalArguments().first())));
        std::exit(2);
    }
    if (parser.isSet(checkBuilding))
        std::exit(checkBuildingFile(parser.value(checkBuilding)));
    if (parser.isSet(hashCode))
        std::exit(vexa::hashCodeCommand());
    if (parser.isSet(lockDoor))
        std::exit(vexa::lockDoorCommand(parser.value(lockDoor)));
    bool scaleOk = false;
    const double scaleValue = parser.value(scale).toDouble(&scaleOk);
    // Written so that NaN, which compares false with everything, is refused too.
    if (!scaleOk || !(scaleValue >= vexa::smallestScale && scaleValue <= vexa::largestScale)) {
        std::fprintf(stderr, "vexa-panel: --scale takes a number from %g to %g, not '%s'.\n",
                     vexa::smallestScale, vexa::largestScale, qPrintable(printable(parser.value(scale))));
        std::exit(2);
    }
    if (parser.isSet(replay) && parser.value(replay).isEmpty()) {
        std::fputs("vexa-panel: --replay needs the name of a recorded trace, not an empty one.\n", stderr);
        std::exit(2);
    }
    // Qt would take an empty name for no platform at all, and the panel would say there is no display.
    if (parser.isSet(platform) && parser.value(platform).isEmpty()) {
        std::fputs(
            "vexa-panel: --platform needs the name of a Qt platform plugin (xcb, wayland, offscreen...), "
            "not an empty one.\n",
            stderr);
        std::exit(2);
    }
    if (parser.isSet(fast) && !parser.isSet(replay)) {
        std::fputs("vexa-panel: --fast goes with --replay FILE.\n", stderr);
        std::exit(2);
    }
    if (parser.isSet(building) && parser.value(building).isEmpty()) {
        std::fputs("vexa-panel: --building needs the name of a building file, not an empty one.\n", stderr);
        std::exit(2);
    }
    if (parser.isSet(callSocket) && parser.value(callSocket).isEmpty()) {
        std::fputs("vexa-panel: --call-socket needs the path of the call agent's socket, not an empty one.\n",
                   stderr);
        std::exit(2);
    }
    QString buildingFile = parser.value(building);
    if (buildingFile.isEmpty() && parser.isSet(kiosk) && QFileInfo::exists(kioskBuildingFile))
        buildingFile = kioskBuildingFile;
    return {.trace = parser.isSet(trace) || parser.isSet(fast),
            .quitAfterFirstFrame = parser.isSet(quit),
            .kiosk = parser.isSet(kiosk),
            .scale = scaleValue,
            .platform = parser.isSet(fast) ? QStringLiteral("offscreen") : parser.value(platform),
            .replay = parser.value(replay),
            .fast = parser.isSet(fast),
            .listElements = parser.isSet(listElements),
            .building = buildingFile,
            .callSocket = parser.value(callSocket)};
}

bool displayExpected(const QString& platformOption) {
    QString platform = platformOption.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platformOption;
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return true; // offscreen, wayland, ...: Qt will say what it needs
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Calls `then` once the window's first frame has been painted: after the first paint of any
// of its widgets, once the paint pass (and its flush to the screen) has returned.
class FirstFrame final : public QObject {
public:
    FirstFrame(QWidget* window, std::function<void()> then) : m_window(window), m_then(std::move(then)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_then && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [f = std::move(m_then)] { f(); });
            m_then = nullptr;
        }
        return false;
    }

private:
    QWidget* m_window;
    std::function<void()> m_then;
};

// What is wrong quotes the recording: its element names, its inputs.
int replayFailed(const QString& file, const QString& error) {
    qCCritical(vexa::lcApp).noquote() << printable(file) + QStringLiteral(": ") + printable(error);
    return 2;
}

vexa::Recording readRecordingOrExit(const QString& path) {
    QByteArray bytes;
    QString why;
    if (vexa::readRegularFile(path, vexa::Recording::largestFile, bytes, &why) != vexa::FileRead::Ok) {
        qCCritical(vexa::lcApp).noquote() << QStringLiteral("cannot read %1: %2").arg(printable(path), why);
        std::exit(2);
    }
    vexa::Result<vexa::Recording> recording = vexa::readRecording(QByteArrayView(bytes));
    if (!recording)
        std::exit(replayFailed(path, recording.why()));
    return std::move(*recording);
}

// The program's own folder, or one line and exit status 1.
QString programFolderOrExit() {
    const vexa::Result<QString> folder = vexa::programFolder();
    if (!folder) {
        qCCritical(vexa::lcApp).noquote()
            << QStringLiteral("cannot tell which folder the program lies in (%1); its prompts, pictures and "
                              "sound module lie there.")
                   .arg(folder.why());
        std::exit(1);
    }
    return *folder;
}

// What must be in place before the application exists.
void prepareProcess(const Options& options) {
    if (options.fast)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Over X, each repaint flushed through shared memory costs a round trip to the server and a
    // wake-up of two threads; the panel only ever repaints small parts (the clock, once a
    // second), which are cheaper sent plainly.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

// A kiosk draws the panel at the largest scale that fits its screen.
double kioskScale(const QScreen& screen) {
    return vexa::KioskHost::fittingScale(screen.size(), vexa::Panel::designPixels());
}

// In a kiosk the panel's window stands in a full-screen host.
std::unique_ptr<vexa::KioskHost> makeKiosk(vexa::Panel& panel, const QScreen& screen, double scale) {
    auto kiosk = std::make_unique<vexa::KioskHost>(panel.form().pictures(), QStringLiteral("backdrop"));
    kiosk->setGeometry(screen.geometry());
    kiosk->adopt(panel.form().window(), scale);
    return kiosk;
}

int listElements(vexa::Panel& panel) {
    panel.load(); // the rows the window makes at Load are elements too
    const QByteArray list = panel.form().elementList();
    std::fwrite(list.constData(), 1, static_cast<size_t>(list.size()), stdout);
    return 0;
}

// Plays the recording into the started panel, as fast as it can or in real time; without one,
// the window answers its visitors until it is closed.
int run(vexa::Panel& panel, const Options& options, std::optional<vexa::Recording> recording,
        vexa::ManualClock* fastClock) {
    if (fastClock) {
        if (const vexa::Result<vexa::Done> replayed = vexa::replayFast(panel, *fastClock, *recording);
            !replayed)
            return replayFailed(options.replay, replayed.why());
        return 0;
    }
    if (recording)
        vexa::replayLive(panel, std::move(*recording), [&](const QString& error) {
            QCoreApplication::exit(error.isEmpty() ? 0 : replayFailed(options.replay, error));
        });
    return QApplication::exec();
}

// The panel made, shown, and run to its end.
int showPanel(const Options& options, std::optional<vexa::Recording> recording, const QString& programDir,
              std::shared_future<vexa::StartingBuilding> building) {
    // A fast replay runs on a clock that jumps from input to input, and stays quiet.
    std::unique_ptr<vexa::Clock> clockHolder;
    vexa::ManualClock* fastClock = nullptr;
    if (options.fast)
        clockHolder.reset(fastClock = new vexa::ManualClock(QTime::currentTime(), recording->start));
    else
        clockHolder = std::make_unique<vexa::QtClock>();
    // Loads SDL and opens its device after the first frame, below.
    vexa::SoundModulePlayer sdlPlayer(vexa::SoundModulePlayer::modulePathIn(programDir));
    vexa::SilentPlayer silentPlayer;
    vexa::PromptPlayer& player = options.fast ? static_cast<vexa::PromptPlayer&>(silentPlayer) : sdlPlayer;
    const QString picturesDir = programDir + QStringLiteral("/pictures");

    // Qt can show no window without a screen (a compositor with no output yet) and would abort:
    // said in one line instead, and a kiosk's service starts the panel again a little later.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen && (options.kiosk || !options.listElements)) {
        qCCritical(vexa::lcApp) << "there is no screen to show the panel on.";
        return 1;
    }
    const double scale = options.kiosk ? kioskScale(*screen) : options.scale;
    // A building that calls for real, outside systemd: its agent is the panel's child, and goes
    // after the panel's link to it.
    std::unique_ptr<vexa::OwnCallAgent> ownAgent;
    if (!recording && !options.building.isEmpty() && options.callSocket.isEmpty())
        ownAgent = std::make_unique<vexa::OwnCallAgent>(programDir + QStringLiteral("/vexa-call-agent"),
                                                        options.building, *clockHolder);
    // Declared first, so that it goes last: it holds the panel's window.
    std::unique_ptr<vexa::KioskHost> kiosk;
    vexa::Panel panel({.clock = *clockHolder,
                       .player = player,
                       .programDir = programDir,
                       .picturesDir = picturesDir,
                       .traceSink = options.trace ? vexa::Trace::toStdout() : vexa::Trace::Sink{},
                       .scale = scale,
                       .buildingFile = options.building,
                       .startingBuilding = std::move(building),
                       .liveBuilding = !recording,
                       .callSocket = ownAgent ? ownAgent->socketPath() : options.callSocket});
    if (ownAgent && panel.callsForReal())
        ownAgent->start();
    if (options.kiosk)
        kiosk = makeKiosk(panel, *screen, scale);
    if (options.listElements)
        return listElements(panel);
    vexa::ServiceNotifier service; // under systemd: ready at the first frame, then the watchdog
    // Watching from before anything is shown: some window systems paint during show() itself.
    FirstFrame firstFrame(kiosk ? kiosk.get() : panel.form().window(), [&] {
        if (options.quitAfterFirstFrame) {
            QCoreApplication::exit(0); // not quit(): that asks the windows, and a kiosk refuses
            return;
        }
        service.ready();
        // A line for the service's journal: when the panel came up, and how large.
        if (service.underSystemd()) {
            const QString millis = QString::number(vexa::processMillis());
            const QString scaled = QString::number(scale, 'g', 3);
            vexa::logEntry(vexa::lcApp, QtInfoMsg,
                           QStringLiteral("version %1 on the screen %2 ms after start, at scale %3; ready.")
                               .arg(QLatin1String(VEXA_VERSION), millis, scaled),
                           {{"VEXA_VERSION", QStringLiteral(VEXA_VERSION)},
                            {"VEXA_STARTUP_MS", millis},
                            {"VEXA_SCALE", scaled}});
        }
        if (!options.fast)
            sdlPlayer.open();
    });
    panel.start();
    if (kiosk)
        kiosk->showFullScreen();
    return run(panel, options, std::move(recording), fastClock);
}

} // namespace

int main(int argc, char** argv) {
    vexa::processMillis();       // the trace's time counts from here
    vexa::escapeStandardError(); // before any library can write there
    vexa::installLogOutput();
    const Options options = readOptions(argc, argv);
    if (!displayExpected(options.platform)) {
        qCCritical(vexa::lcApp).noquote() << vexa::noDisplayText();
        return 1;
    }
    std::optional<vexa::Recording> recording;
    if (!options.replay.isEmpty())
        recording = readRecordingOrExit(options.replay);
    const QString programDir = programFolderOrExit();
    // A building's list is read and sorted while the application and its window are made.
    std::shared_future<vexa::StartingBuilding> building;
    if (!options.building.isEmpty())
        building = vexa::startReadingBuilding(options.building);
    prepareProcess(options);
    vexa::expectPlatformStart(true, options.platform.isEmpty() ? qgetenv("QT_QPA_PLATFORM").constData()
                                                               : qPrintable(options.platform));
    QApplication app(argc, argv);
    vexa::expectPlatformStart(false, nullptr);
    vexa::stopOnSignal();
    // The app id window lists, compositors and screen readers know the panel by: its desktop
    // entry's name (packaging/vexa-panel.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("vexa-panel"));
    vexa::useFormLook();
    // The window's elements are bound by name as the panel is made: a name the element table
    // lacks, or of another kind, stops it there, said in one line (a service would otherwise
    // crash in a loop without a word).
    try {
        return showPanel(options, std::move(recording), programDir, std::move(building));
    } catch (const std::exception& e) {
        qCCritical(vexa::lcApp).noquote()
            << QStringLiteral("the panel cannot be made: %1").arg(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
