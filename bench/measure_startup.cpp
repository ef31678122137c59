// Start-up to the first painted frame and peak memory, against bench/floor: the least a Qt
// Widgets program showing a window of the panel's size with one text label does. The two run
// alternately in the same session, so that whatever else the machine is doing weighs on both
// alike, and each panel run is compared with the floor run beside it; the kiosk on screens of
// two sizes as well.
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

// One of the two programs run in turn: how it is started and what its log is called.
struct Side {
    QString name; // in its log's name
    QStringList argv;
    QStringList environment;
};

struct Pair {
    Exit first;
    Exit second;
};

struct Runs {
    std::vector<Pair> pairs;
    QString failure;
};

Exit once(const Side& side, const QString& logs, QString& failure) {
    const QString log = QStringLiteral("%1/startup-%2.log").arg(logs, side.name);
    const Exit exit = Child({.argv = side.argv, .environment = side.environment, .stderrPath = log}).wait();
    if (exit.status != 0 && failure.isEmpty())
        failure =
            QStringLiteral("%1 exited with %2 (see %3)").arg(side.argv.join(u' ')).arg(exit.status).arg(log);
    return exit;
}

// `first`, `second`, `first`, `second`...: `warmUp` pairs unrecorded, then `pairs` pairs.
Runs alternate(const Side& first, const Side& second, const QString& logs, int warmUp, int pairs) {
    Runs runs;
    for (int i = 0; i < warmUp + pairs && runs.failure.isEmpty(); ++i) {
        // A braced list runs in order: the first side, then the second, in every pair.
        const Pair pair{.first = once(first, logs, runs.failure), .second = once(second, logs, runs.failure)};
        if (i >= warmUp)
            runs.pairs.push_back(pair);
    }
    return runs;
}

QStringList platformEnvironment(const Platform& platform, const QStringList& onDisplay) {
    QStringList environment{QStringLiteral("QT_QPA_PLATFORM=") + QLatin1String(platform.qpa)};
    if (platform.onX)
        environment << onDisplay;
    return environment;
}

// The first side's start-up against the second's run beside it: the median of the pairwise
// wall-time ratios, and the median wall time of each.
Result sideBySide(FigureId figure, const QString& about, const QString& first, const QString& second,
                  const Runs& runs) {
    std::vector<double> ratios, panelMs, floorMs;
    for (const Pair& pair : runs.pairs) {
        ratios.push_back(pair.first.wallMs / pair.second.wallMs);
        panelMs.push_back(pair.first.wallMs);
        floorMs.push_back(pair.second.wallMs);
    }
    return {.figure = figure,
            .about = about,
            .value = median(ratios),
            .detail = QStringLiteral("%1 %2 ms, %3 %4 ms")
                          .arg(first, num(median(panelMs)), second, num(median(floorMs)))};
}

// What two programs run in turn are compared by: their start-up and their peak memory, and what
// each is called in the table.
struct Comparison {
    FigureId startup;
    FigureId memory;
    QString first;
    QString second;
};

void summarize(const Comparison& c, const QString& about, const Runs& runs, Findings& findings) {
    if (!runs.failure.isEmpty() || runs.pairs.empty()) {
        findings.results.push_back(Result::notMeasured(c.startup, runs.failure, about));
        findings.results.push_back(Result::notMeasured(c.memory, runs.failure, about));
        return;
    }
    std::vector<double> extra, panelMiB, floorMiB;
    for (const Pair& pair : runs.pairs) {
        extra.push_back(pair.first.maxRssMiB - pair.second.maxRssMiB);
        panelMiB.push_back(pair.first.maxRssMiB);
        floorMiB.push_back(pair.second.maxRssMiB);
    }
    findings.results.push_back(sideBySide(c.startup, about, c.first, c.second, runs));
    findings.results.push_back(
        {.figure = c.memory,
         .about = about,
         .value = median(extra),
         .detail = QStringLiteral("%1 %2 MiB, %3 %4 MiB")
                       .arg(c.first, num(median(panelMiB)), c.second, num(median(floorMiB)))});
}

Side floorSide(const Paths& paths, const QStringList& environment, const QString& name) {
    return {.name = name, .argv = {paths.floor}, .environment = environment};
}

} // namespace

Findings measureStartup(const Paths& paths, const QStringList& onDisplay, int warmUp, int pairs) {
    Findings findings;
    findings.facts[QStringLiteral("pairs")] = QString::number(pairs);
    findings.facts[QStringLiteral("warm-up")] = QString::number(warmUp);
    for (const Platform& platform : kPlatforms) {
        const QStringList environment = platformEnvironment(platform, onDisplay);
        const QString qpa = QLatin1String(platform.qpa);
        const Side panel{.name = qpa + QStringLiteral("-panel"),
                         .argv = {paths.panel, QStringLiteral("--quit-after-first-frame")},
                         .environment = environment};
        const Runs runs = alternate(panel, floorSide(paths, environment, qpa + QStringLiteral("-floor")),
                                    paths.logs, warmUp, pairs);
        summarize({FigureId::Startup, FigureId::Memory, QStringLiteral("panel"), QStringLiteral("floor")},
                  QLatin1String(platform.label), runs, findings);
    }
    return findings;
}

Findings measureKioskStartup(const Paths& paths, const QString& screen, const QStringList& onDisplay,
                             int warmUp, int pairs) {
    Findings findings;
    const QString about = QStringLiteral("Xvfb %1").arg(screen);
    const Platform& x = kPlatforms[1];
    const QStringList environment = platformEnvironment(x, onDisplay);
    const QString name = QStringLiteral("kiosk-") + screen;
    const Side kiosk{
        .name = name,
        .argv = {paths.panel, QStringLiteral("--kiosk"), QStringLiteral("--quit-after-first-frame")},
        .environment = environment};
    const Runs runs = alternate(kiosk, floorSide(paths, environment, name + QStringLiteral("-floor")),
                                paths.logs, warmUp, pairs);
    if (!runs.failure.isEmpty() || runs.pairs.empty()) {
        findings.results.push_back(Result::notMeasured(FigureId::KioskStartup, runs.failure, about));
        return findings;
    }
    findings.results.push_back(
        sideBySide(FigureId::KioskStartup, about, QStringLiteral("kiosk"), QStringLiteral("floor"), runs));
    return findings;
}

Findings measureBuildingStartup(const Paths& paths, const QString& building, const QString& about, int warmUp,
                                int pairs) {
    Findings findings;
    const QStringList environment = platformEnvironment(kPlatforms[0], {});
    const QString frame = QStringLiteral("--quit-after-first-frame");
    const Side twelve{
        .name = QStringLiteral("twelve"), .argv = {paths.panel, frame}, .environment = environment};
    const Side many{.name = QStringLiteral("building-") + QString(about).replace(u' ', u'-'),
                    .argv = {paths.panel, QStringLiteral("--building"), building, frame},
                    .environment = environment};
    summarize({FigureId::BuildingStartup, FigureId::BuildingMemory, QStringLiteral("building"),
               QStringLiteral("twelve")},
              about, alternate(many, twelve, paths.logs, warmUp, pairs), findings);
    return findings;
}

} // namespace vexa::bench
