// Start-up to the first painted frame and peak memory, against bench/floor: the least a Qt
// Widgets program showing a window of the panel's size with one text label does. The two run
// alternately in the same session, so that whatever else the machine is doing weighs on both
// alike, and each panel run is compared with the floor run beside it.
#include "measurements.h"
#include "processes.h"
#include "stats.h"

namespace vexa::bench {
namespace {

struct Platform {
    const char* label;
    const char* qpa;
    bool onX;
};
constexpr Platform kPlatforms[] = {{"offscreen", "offscreen", false}, {"Xvfb", "xcb", true}};

struct Pair {
    Exit panel;
    Exit floor;
};

struct Runs {
    std::vector<Pair> pairs;
    QString failure;
};

class Alternation {
public:
    Alternation(const Paths& paths, const Platform& platform, const QStringList& onDisplay)
        : m_paths(paths), m_platform(platform) {
        m_environment << QStringLiteral("QT_QPA_PLATFORM=") + QLatin1String(platform.qpa);
        if (platform.onX)
            m_environment << onDisplay;
    }

    Runs run(int warmUp, int pairs) {
        Runs runs;
        for (int i = 0; i < warmUp + pairs && runs.failure.isEmpty(); ++i) {
            // A braced list runs in order: the panel, then the floor, in every pair.
            const Pair pair{.panel = panel(runs.failure), .floor = floor(runs.failure)};
            if (i >= warmUp)
                runs.pairs.push_back(pair);
        }
        return runs;
    }

private:
    Exit panel(QString& failure) {
        return once("panel", {m_paths.panel, QStringLiteral("--quit-after-first-frame")}, failure);
    }
    Exit floor(QString& failure) { return once("floor", {m_paths.floor}, failure); }

    Exit once(const char* name, const QStringList& argv, QString& failure) {
        const QString log = QStringLiteral("%1/startup-%2-%3.log").arg(m_paths.logs, m_platform.qpa, name);
        const Exit exit = Child({.argv = argv, .environment = m_environment, .stderrPath = log}).wait();
        if (exit.status != 0 && failure.isEmpty())
            failure = QStringLiteral("%1 exited with %2 (see %3)").arg(name).arg(exit.status).arg(log);
        return exit;
    }

    const Paths& m_paths;
    const Platform& m_platform;
    QStringList m_environment;
};

void summarize(const Platform& platform, const Runs& runs, Findings& findings) {
    const QString about = QLatin1String(platform.label);
    if (!runs.failure.isEmpty() || runs.pairs.empty()) {
        findings.results.push_back(Result::notMeasured(FigureId::Startup, runs.failure, about));
        findings.results.push_back(Result::notMeasured(FigureId::Memory, runs.failure, about));
        return;
    }
    std::vector<double> ratios, extra, panelMs, floorMs, panelMiB, floorMiB;
    for (const Pair& pair : runs.pairs) {
        ratios.push_back(pair.panel.wallMs / pair.floor.wallMs);
        extra.push_back(pair.panel.maxRssMiB - pair.floor.maxRssMiB);
        panelMs.push_back(pair.panel.wallMs);
        floorMs.push_back(pair.floor.wallMs);
        panelMiB.push_back(pair.panel.maxRssMiB);
        floorMiB.push_back(pair.floor.maxRssMiB);
    }
    findings.results.push_back(
        {.figure = FigureId::Startup,
         .about = about,
         .value = median(ratios),
         .detail =
             QStringLiteral("panel %1 ms, floor %2 ms").arg(num(median(panelMs)), num(median(floorMs)))});
    findings.results.push_back(
        {.figure = FigureId::Memory,
         .about = about,
         .value = median(extra),
         .detail =
             QStringLiteral("panel %1 MiB, floor %2 MiB").arg(num(median(panelMiB)), num(median(floorMiB)))});
}

} // namespace

Findings measureStartup(const Paths& paths, const QStringList& onDisplay, int warmUp, int pairs) {
    Findings findings;
    findings.facts[QStringLiteral("pairs")] = QString::number(pairs);
    findings.facts[QStringLiteral("warm-up")] = QString::number(warmUp);
    for (const Platform& platform : kPlatforms)
        summarize(platform, Alternation(paths, platform, onDisplay).run(warmUp, pairs), findings);
    return findings;
}

} // namespace vexa::bench
