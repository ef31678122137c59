// vexa-bench: runs every benchmark of the panel and prints one table: each figure, its goal and
// whether it is met, with how it was measured and the machine it ran on. bench/run.sh builds
// the panel and the benchmarks in release mode and runs this.
//
// The machine is shared and noisy, so no figure is a single run: start-up is a ratio against a
// reference program run alternately with the panel in the same session, everything else a
// median (or percentile) of many samples, or the panel's own accounting from /proc.
//
// Exit status: 0 when every figure was measured (met or not), 1 when one could not be, 2 for a
// wrong option.
#include "measurements.h"
#include "processes.h"
#include "procfs.h"
#include "report.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vexa::bench {
namespace {

struct Settings {
    double idleSeconds = 60;
    int pairs = 30;
    int warmUp = 3;
    int touches = 2000;
    int sounds = 300;
    int bursts = 10;
};

struct Setting {
    const char* name;
    const char* description;
    const char* valueName;
    double least; // the smallest value taken
    double& value;
};

// The settings from the command line; nullopt after saying what is wrong.
std::optional<Settings> readSettings(const QCoreApplication& app) {
    Settings settings;
    double pairs = settings.pairs, warmUp = settings.warmUp, touches = settings.touches,
           sounds = settings.sounds, bursts = settings.bursts;
    Setting all[] = {
        {"idle-seconds", "How long the panel is left alone.", "s", 0.1, settings.idleSeconds},
        {"pairs", "Start-up pairs (panel, floor) per platform, at least 15.", "n", 15, pairs},
        {"warm-up", "Unrecorded start-up pairs before those.", "n", 0, warmUp},
        {"touches", "Touches sampled for touch latency.", "n", 1, touches},
        {"sounds", "Digit touches sampled for touch to sound.", "n", 1, sounds},
        {"bursts", "Bursts each way through a real call, for its sound's delay.", "n", 1, bursts},
    };
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the panel's benchmarks and prints one table."));
    parser.addHelpOption();
    std::vector<QCommandLineOption> options;
    for (const Setting& s : all)
        options.emplace_back(QLatin1String(s.name), QLatin1String(s.description), QLatin1String(s.valueName),
                             QString::number(s.value));
    for (const QCommandLineOption& option : options)
        parser.addOption(option);
    parser.process(app);
    for (std::size_t i = 0; i < options.size(); ++i) {
        bool ok = false;
        all[i].value = parser.value(options[i]).toDouble(&ok);
        if (!ok || all[i].value < all[i].least) {
            std::fprintf(stderr, "vexa-bench: --%s wants a number of at least %g\n", all[i].name,
                         all[i].least);
            return std::nullopt;
        }
    }
    settings.pairs = int(pairs);
    settings.warmUp = int(warmUp);
    settings.touches = int(touches);
    settings.sounds = int(sounds);
    settings.bursts = int(bursts);
    return settings;
}

Paths benchPaths() {
    const QString here = QCoreApplication::applicationDirPath();
    return {.panel = QStringLiteral(VEXA_PANEL_PATH),
            .floor = here + QStringLiteral("/floor"),
            .touch = here + QStringLiteral("/touch"),
            .calls = here + QStringLiteral("/calls"),
            .callAudio = here + QStringLiteral("/call_audio"),
            .directory = here + QStringLiteral("/directory"),
            .logs = here + QStringLiteral("/logs")};
}

void progress(const QString& what) {
    std::fprintf(stderr, "vexa-bench: %s\n", qPrintable(what));
    std::fflush(stderr);
}

// The idle panels run in the background for the whole bench, each on an X server of its own:
// what they are measured by is their own CPU time and context switches, which the work beside
// them hardly touches.
class IdlePanels {
public:
    IdlePanels(const Paths& paths, double seconds) {
        const TouchPlace english = idleTouchPlace(paths);
        for (const IdleVariant& variant : kIdleVariants) {
            m_displays.push_back(std::make_unique<XServer>());
            m_settled.push_back(std::make_unique<Signal>());
            m_runs.push_back(std::async(std::launch::async, measureIdle, std::cref(paths), std::cref(variant),
                                        english, m_displays.back()->clientEnvironment(), seconds,
                                        std::ref(*m_settled.back())));
        }
    }

    void waitUntilLeftAlone() {
        for (const auto& settled : m_settled)
            settled->future().wait();
    }

    Findings collect() {
        Findings findings;
        for (auto& run : m_runs)
            findings.add(run.get());
        m_displays.clear();
        return findings;
    }

private:
    // Declared first, so that they outlast the runs that use them.
    std::vector<std::unique_ptr<XServer>> m_displays;
    std::vector<std::unique_ptr<Signal>> m_settled;
    std::vector<std::future<Findings>> m_runs;
};

Findings measureAll(const Paths& paths, const Settings& settings) {
    progress("starting the idle panels");
    IdlePanels idle(paths, settings.idleSeconds);
    auto startupDisplay = std::make_unique<XServer>();
    idle.waitUntilLeftAlone();
    // The real-time calls go first, while the machine is otherwise quietest.
    progress("a resident and a concierge call in real time (about 31 s); the idle panels run meanwhile");
    Findings findings = measureCalls(paths);
    progress(
        QStringLiteral("a real call's sound, %1 bursts each way (bench/call_audio)").arg(settings.bursts));
    findings.add(measureCallSound(paths, settings.bursts));

    progress("start-up: panel and floor, alternately, offscreen and on Xvfb");
    findings.add(measureStartup(paths, startupDisplay->clientEnvironment(), settings.warmUp, settings.pairs));
    startupDisplay.reset();

    // The kiosk fills its screen: one X server of each size.
    for (const char* size : {"1920x1080", "3840x2160"}) {
        progress(
            QStringLiteral("start-up: kiosk on a %1 screen and floor, alternately").arg(QLatin1String(size)));
        const XServer screen{QLatin1String(size)};
        findings.add(measureKioskStartup(paths, QLatin1String(size), screen.clientEnvironment(),
                                         settings.warmUp, settings.pairs));
    }

    progress("touch latency and touch to sound (bench/touch)");
    findings.add(measureTouch(paths, settings.touches, settings.sounds));

    progress("a building of 500 and of 5,000 residents beside the twelve (bench/directory)");
    findings.add(measureDirectory(paths, settings.warmUp, settings.pairs));

    progress("waiting for the idle panels");
    findings.add(idle.collect());
    return findings;
}

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::optional<Settings> settings = readSettings(app);
    if (!settings)
        return 2;
    const Paths paths = benchPaths();
    QDir().mkpath(paths.logs);
    endChildrenOnInterrupt();
    const QString machine = machineDescription();
    const QString loadAtStart = loadAverage();

    const Findings findings = measureAll(paths, *settings);
    QTextStream(stdout) << reportText(
        QStringLiteral("Machine: %1; load average at start %2, at end %3; logs in %4")
            .arg(machine, loadAtStart, loadAverage(), paths.logs),
        findings);
    return exitStatus(findings);
}

} // namespace
} // namespace vexa::bench

int main(int argc, char** argv) {
    try {
        return vexa::bench::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexa-bench: %s\n", e.what());
        return 1;
    }
}
