// Idle cost: the panel on an X server, "English" touched on the welcome screen, then left
// alone. What it costs is read from its own accounting in /proc (CPU time on each thread,
// context switches), which the other work on the machine hardly touches.
#include "elements.h"
#include "measurements.h"
#include "processes.h"
#include "procfs.h"
#include "stats.h"

#include <algorithm>
#include <stdexcept>

namespace vexa::bench {
namespace {

// The idle panel runs with these options, and its elements are listed with them too.
const QStringList kPanelOptions{};
// The element whose traced click confirms the touch; idleTouchPlace also uses it to find where to
// click.
const QString kEnglish = QStringLiteral("cmdStopScreenSaver(0)");

// Constructing one starts the panel with the display's environment plus the X platform and the
// variant's SDL audio driver; a failed start throws out of the constructor.
class IdlePanel {
public:
    IdlePanel(const Paths& paths, const IdleVariant& variant, const QStringList& onDisplay)
        : trace(QStringLiteral("%1/idle-%2.trace").arg(paths.logs, variant.key)),
          log(QStringLiteral("%1/idle-%2.log").arg(paths.logs, variant.key)), onDisplay(onDisplay),
          child({.argv = QStringList{paths.panel, QStringLiteral("--trace")} + kPanelOptions,
                 .environment =
                     onDisplay + QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"),
                                             QStringLiteral("SDL_AUDIODRIVER=") + variant.audioDriver},
                 .stdoutPath = trace,
                 .stderrPath = log}) {}

    // Declared before child, so they are already set when child's setup reads them; members are
    // initialized in this order.
    const QString trace;
    const QString log;
    const QStringList onDisplay;
    Child child;
};

// Polls xdotool every 100 ms for up to 20 s for a visible window with the panel's exact title, and
// takes the first id printed; it is empty when none appeared.
QString findWindow(const IdlePanel& panel) {
    QString window;
    for (const double until = monotonicMs() + 20000; window.isEmpty() && monotonicMs() < until; sleepMs(100))
        window =
            capture({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Vexa Panel Demo$")},
                    panel.onDisplay)
                .value_or(QString())
                .section(u'\n', 0, 0)
                .trimmed();
    return window;
}

// Clicks "English" as a visitor would and waits for the panel to say it was touched; what went
// wrong otherwise.
QString touchEnglish(const IdlePanel& panel, QPoint english) {
    const QString window = findWindow(panel);
    if (window.isEmpty())
        return QStringLiteral("the panel's window never appeared (see %1)").arg(panel.log);
    // The point is given relative to the window found above, so the place from idleTouchPlace is
    // used as it stands.
    const Captured click =
        runToEnd({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(english.x()), QString::number(english.y()), QStringLiteral("click"),
                  QStringLiteral("1")},
                 panel.onDisplay);
    if (!click.succeeded())
        return click.failure(QStringLiteral("xdotool click"));
    // This is the trace fragment the panel writes for a click on that element; the trace is polled
    // every 50 ms for up to 5 s.
    const QString touched = QStringLiteral(R"j("in":"Click","el":"%1")j").arg(kEnglish);
    for (const double until = monotonicMs() + 5000; !readText(panel.trace).contains(touched); sleepMs(50))
        if (monotonicMs() > until)
            return QStringLiteral("the click did not reach \"English\" (see %1)").arg(panel.trace);
    return {};
}

// before and after are keyed by thread id, read around the same sleep as cpuMs.
struct Sample {
    std::map<int, ThreadStat> before, after;
    double cpuMs = 0; // utime + stime
    double wallMs = 0;
    QString trace; // what the panel traced meanwhile
};

// Only trace written after the starting size is kept, so the touch and start-up are not counted in
// the caption tally.
Sample leaveAlone(const IdlePanel& panel, double seconds) {
    Sample sample;
    const qsizetype traceFrom = readText(panel.trace).size();
    sample.before = threadStats(panel.child.pid());
    const double cpuBefore = processCpuMs(panel.child.pid());
    const double from = monotonicMs();
    sleepMs(seconds * 1000);
    sample.after = threadStats(panel.child.pid());
    sample.cpuMs = processCpuMs(panel.child.pid()) - cpuBefore;
    sample.wallMs = monotonicMs() - from;
    sample.trace = readText(panel.trace).mid(traceFrom);
    return sample;
}

// Adds up each thread's change in run time and context switches and divides by the wall time: 12
// ms of run time over 60000 ms gives 0.02 %, and 600 switches give 10 per second. A thread that
// first appears after the start counts from zero.
void summarize(const IdleVariant& variant, const Sample& sample, Findings& findings) {
    double runMs = 0, switches = 0;
    QStringList threads;
    for (const auto& [tid, stat] : sample.after) {
        const auto old = sample.before.find(tid);
        const ThreadStat start = old == sample.before.end() ? ThreadStat{} : old->second;
        runMs += stat.runMs - start.runMs;
        switches += stat.switches - start.switches;
        threads << QStringLiteral("%1 %2/s %3 %")
                       .arg(stat.name, num((stat.switches - start.switches) * 1000 / sample.wallMs),
                            num((stat.runMs - start.runMs) * 100 / sample.wallMs, 3));
    }
    // Threads that ended during the sleep have no after reading; they are only counted in the
    // note.
    const auto ended = std::count_if(sample.before.begin(), sample.before.end(),
                                     [&](const auto& t) { return !sample.after.contains(t.first); });
    const QString about = QLatin1String(variant.label);
    findings.results.push_back(
        {.figure = FigureId::IdleCpu,
         .about = about,
         .value = runMs * 100 / sample.wallMs,
         .detail = QStringLiteral("utime+stime %1 %").arg(num(sample.cpuMs * 100 / sample.wallMs, 3))});
    findings.results.push_back(
        {.figure = FigureId::IdleWakeUps, .about = about, .value = switches * 1000 / sample.wallMs});
    findings.notes << QStringLiteral("Idle, %1: %2 threads at the end (%3 ended meanwhile, uncounted); per "
                                     "thread (wake-ups, CPU): %4; the clock caption was set %5 times in %6 s")
                          .arg(about)
                          .arg(sample.after.size())
                          .arg(ended)
                          .arg(threads.join(QLatin1String("; ")))
                          .arg(sample.trace.count(QLatin1String(R"("set":"lblSystemTime.Caption")")))
                          .arg(num(sample.wallMs / 1000));
}

} // namespace

TouchPlace idleTouchPlace(const Paths& paths) {
    TouchPlace place;
    place.point = elementMiddle(paths.panel, kPanelOptions, kEnglish, place.why);
    return place;
}

Findings measureIdle(const Paths& paths, const IdleVariant& variant, const TouchPlace& english,
                     const QStringList& onDisplay, double seconds, Signal& settled) {
    // settled is set on every return, failures included, so whatever waits on it is never left
    // blocked; on success it is set earlier, before sampling.
    struct SetOnExit {
        Signal& signal;
        ~SetOnExit() { signal.set(); }
    } const setOnExit{settled};
    Findings findings;
    findings.facts[QStringLiteral("idle-seconds")] = QString::number(seconds);
    // Records both idle figures as not measured for this variant and returns the findings
    // collected so far.
    const auto fail = [&](const QString& why) {
        for (const FigureId id : {FigureId::IdleCpu, FigureId::IdleWakeUps})
            findings.results.push_back(Result::notMeasured(id, why, QLatin1String(variant.label)));
        return findings;
    };
    if (!english.point)
        return fail(QStringLiteral("no place to touch \"English\": ") + english.why);

    std::optional<IdlePanel> started;
    try {
        started.emplace(paths, variant, onDisplay);
    } catch (const std::runtime_error& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    IdlePanel& panel = *started;
    if (const QString why = touchEnglish(panel, *english.point); !why.isEmpty())
        return fail(why);
    sleepMs(2000); // the greeting decoded and started, the window repainted
    // Setting settled before leaveAlone lets whatever waits on it go ahead once the panel is idle.
    settled.set();
    const Sample sample = leaveAlone(panel, seconds);
    // waitFor(0) checks without waiting; a panel that has already exited makes the sample
    // worthless, so it is reported as a failure.
    if (const std::optional<Exit> ended = panel.child.waitFor(0))
        return fail(QStringLiteral("the panel ended while left alone, with status %1 (see %2)")
                        .arg(ended->status)
                        .arg(panel.log));
    // The panel is stopped before the figures are worked out, since the sample already holds all
    // that summarize needs.
    panel.child.terminate();
    summarize(variant, sample, findings);
    return findings;
}

} // namespace vexa::bench
