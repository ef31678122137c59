// Start-up to the first painted frame and peak memory, against bench/floor: the least a Qt
// Widgets program showing a window of the panel's size with one text label does. The two run
// alternately in the same session, so that whatever else the machine is doing weighs on both
// alike, and each panel run is compared with the floor run beside it. The same alternation
// weighs the panel with its drawn pictures' copies against the panel without them, and the
// kiosk on screens of two sizes against the floor.
#include "measurements.h"
#include "processes.h"
#include "stats.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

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

// A folder of the bench's own standing in for the user's cache, so that the bench neither reads
// nor fills the real one: every run of the panel that keeps copies keeps them here.
class CacheHomes {
public:
    CacheHomes() {
        // Where nothing can be made: the panel's own folder in it is a file.
        QFile blocker(m_none.filePath(QStringLiteral("vexa-panel")));
        m_ready = m_kept.isValid() && m_none.isValid() && blocker.open(QIODevice::WriteOnly);
    }
    bool ready() const { return m_ready; }
    QString kept() const { return QStringLiteral("XDG_CACHE_HOME=") + m_kept.path(); }
    QString none() const { return QStringLiteral("XDG_CACHE_HOME=") + m_none.path(); }
    // The drawn copies in the kept cache, and the files in the other (the blocker only).
    int copiesKept() const { return count(m_kept.path(), {QStringLiteral("*.pixels")}); }
    int filesInNone() const { return count(m_none.path(), {}) - 1; }

private:
    static int count(const QString& folder, const QStringList& patterns) {
        int n = 0;
        for (QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++n;
        return n;
    }

    QTemporaryDir m_kept;
    QTemporaryDir m_none;
    bool m_ready = false;
};

struct Medians {
    double value;
    double first;
    double second;
};

template <typename Of> Medians medians(const Runs& runs, Of of) {
    std::vector<double> values, firsts, seconds;
    for (const Pair& pair : runs.pairs) {
        values.push_back(of(pair));
        firsts.push_back(pair.first.wallMs);
        seconds.push_back(pair.second.wallMs);
    }
    return {median(values), median(firsts), median(seconds)};
}

void summarizeStartup(const QString& about, const Runs& runs, Findings& findings) {
    if (!runs.failure.isEmpty() || runs.pairs.empty()) {
        findings.results.push_back(Result::notMeasured(FigureId::Startup, runs.failure, about));
        findings.results.push_back(Result::notMeasured(FigureId::Memory, runs.failure, about));
        return;
    }
    std::vector<double> extra, panelMiB, floorMiB;
    for (const Pair& pair : runs.pairs) {
        extra.push_back(pair.first.maxRssMiB - pair.second.maxRssMiB);
        panelMiB.push_back(pair.first.maxRssMiB);
        floorMiB.push_back(pair.second.maxRssMiB);
    }
    const Medians time = medians(runs, [](const Pair& p) { return p.first.wallMs / p.second.wallMs; });
    findings.results.push_back(
        {.figure = FigureId::Startup,
         .about = about,
         .value = time.value,
         .detail = QStringLiteral("panel %1 ms, floor %2 ms").arg(num(time.first), num(time.second))});
    findings.results.push_back(
        {.figure = FigureId::Memory,
         .about = about,
         .value = median(extra),
         .detail =
             QStringLiteral("panel %1 MiB, floor %2 MiB").arg(num(median(panelMiB)), num(median(floorMiB)))});
}

Side floorSide(const Paths& paths, const QStringList& environment, const QString& name) {
    return {.name = name, .argv = {paths.floor}, .environment = environment};
}

} // namespace

Findings measureStartup(const Paths& paths, const QStringList& onDisplay, int warmUp, int pairs) {
    Findings findings;
    findings.facts[QStringLiteral("pairs")] = QString::number(pairs);
    findings.facts[QStringLiteral("warm-up")] = QString::number(warmUp);
    CacheHomes caches;
    for (const Platform& platform : kPlatforms) {
        const QStringList environment = platformEnvironment(platform, onDisplay);
        const QString qpa = QLatin1String(platform.qpa);
        const Side panel{.name = qpa + QStringLiteral("-panel"),
                         .argv = {paths.panel, QStringLiteral("--quit-after-first-frame")},
                         .environment = environment + QStringList{caches.kept()}};
        const Runs runs =
            caches.ready() ? alternate(panel, floorSide(paths, environment, qpa + QStringLiteral("-floor")),
                                       paths.logs, warmUp, pairs)
                           : Runs{.failure = QStringLiteral("no cache folder for the panel")};
        summarizeStartup(QLatin1String(platform.label), runs, findings);
    }
    return findings;
}

Findings measurePictureCopies(const Paths& paths, const QStringList& onDisplay, const QString& screen,
                              int warmUp, int pairs) {
    Findings findings;
    findings.facts[QStringLiteral("copies-screen")] = screen;
    for (const Platform& platform : kPlatforms) {
        for (const char* scale : {"1", "2"}) {
            const QString about =
                QStringLiteral("scale %1, %2").arg(QLatin1String(scale), QLatin1String(platform.label));
            // A fresh cache for each: the copies read are the ones the unrecorded runs kept.
            CacheHomes caches;
            if (!caches.ready()) {
                findings.results.push_back(
                    Result::notMeasured(FigureId::PictureCopies, QStringLiteral("no cache folder"), about));
                continue;
            }
            const QStringList environment = platformEnvironment(platform, onDisplay);
            const QString name =
                QStringLiteral("copies-%1-scale%2-").arg(QLatin1String(platform.qpa), QLatin1String(scale));
            const QStringList argv{paths.panel, QStringLiteral("--quit-after-first-frame"),
                                   QStringLiteral("--scale"), QLatin1String(scale)};
            const Side with{.name = name + QStringLiteral("with"),
                            .argv = argv,
                            .environment = environment + QStringList{caches.kept()}};
            const Side without{.name = name + QStringLiteral("without"),
                               .argv = argv,
                               .environment = environment + QStringList{caches.none()}};
            Runs runs = alternate(with, without, paths.logs, warmUp, pairs);
            // Only a comparison when one side read copies and the other none.
            if (runs.failure.isEmpty() && caches.copiesKept() == 0)
                runs.failure = QStringLiteral("the panel kept no drawn copy");
            if (runs.failure.isEmpty() && caches.filesInNone() != 0)
                runs.failure = QStringLiteral("the panel kept a copy where it should have kept none");
            if (!runs.failure.isEmpty() || runs.pairs.empty()) {
                findings.results.push_back(Result::notMeasured(FigureId::PictureCopies, runs.failure, about));
                continue;
            }
            const Medians time =
                medians(runs, [](const Pair& p) { return p.second.wallMs - p.first.wallMs; });
            findings.results.push_back(
                {.figure = FigureId::PictureCopies,
                 .about = about,
                 .value = time.value,
                 .detail =
                     QStringLiteral("with %1 ms, without %2 ms").arg(num(time.first), num(time.second))});
        }
    }
    return findings;
}

Findings measureKioskStartup(const Paths& paths, const QString& screen, const QStringList& onDisplay,
                             int warmUp, int pairs) {
    Findings findings;
    const QString about = QStringLiteral("Xvfb %1").arg(screen);
    CacheHomes caches;
    const Platform& x = kPlatforms[1];
    const QStringList environment = platformEnvironment(x, onDisplay);
    const QString name = QStringLiteral("kiosk-") + screen;
    const Side kiosk{
        .name = name,
        .argv = {paths.panel, QStringLiteral("--kiosk"), QStringLiteral("--quit-after-first-frame")},
        .environment = environment + QStringList{caches.kept()}};
    const Runs runs = caches.ready()
                          ? alternate(kiosk, floorSide(paths, environment, name + QStringLiteral("-floor")),
                                      paths.logs, warmUp, pairs)
                          : Runs{.failure = QStringLiteral("no cache folder for the panel")};
    if (!runs.failure.isEmpty() || runs.pairs.empty()) {
        findings.results.push_back(Result::notMeasured(FigureId::KioskStartup, runs.failure, about));
        return findings;
    }
    const Medians time = medians(runs, [](const Pair& p) { return p.first.wallMs / p.second.wallMs; });
    findings.results.push_back(
        {.figure = FigureId::KioskStartup,
         .about = about,
         .value = time.value,
         .detail = QStringLiteral("kiosk %1 ms, floor %2 ms").arg(num(time.first), num(time.second))});
    return findings;
}

} // namespace vexa::bench
