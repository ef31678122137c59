// vexa-bench: runs every benchmark of the panel and prints one table: each figure, its goal and
// whether it is met, with how it was measured and the machine it ran on. bench/run.sh builds
// the panel and the benchmarks in release mode and runs this.
//
// The machine is shared and noisy, so no figure is a single run: start-up is a ratio against a
// reference program run alternately with the panel in the same session, everything else a
// median (or percentile) of many samples, or the panel's own accounting from /proc.
//
// Exit status: 0 when every figure was measured (met or not), 1 when one could not be.
#include "bench/processes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace vexa::bench {
namespace {

double median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString num(double value, int decimals = 1) {
    return QString::number(value, 'f', decimals);
}

void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The table

struct Row {
    QString figure;
    QString value;
    QString goal;
    bool met;
    QString how;
};

struct Section {
    std::vector<Row> rows;
    QStringList notes; // evidence printed under the table
    bool failed = false;

    void unmeasured(const QString& figure, const QString& goal, const QString& why, const QString& how) {
        rows.push_back({figure, QStringLiteral("not measured: ") + why, goal, false, how});
        failed = true;
    }
};

struct Paths {
    QString panel;
    QString floor;
    QString touch;
    QString calls;
    QString logs;
};

// Start-up and memory: the panel and the floor, run alternately

struct Platform {
    const char* label;
    const char* qpa;
    bool onX;
};
constexpr Platform kPlatforms[] = {{"offscreen", "offscreen", false}, {"Xvfb", "xcb", true}};

struct StartupRuns {
    std::vector<Exit> panel;
    std::vector<Exit> floor;
    QString failure;
};

StartupRuns runStartup(const Paths& paths, const Platform& platform, const QString& display, int warmUp,
                       int pairs) {
    QStringList environment{QStringLiteral("QT_QPA_PLATFORM=") + QLatin1String(platform.qpa)};
    if (platform.onX)
        environment << QStringLiteral("DISPLAY=") + display;
    struct Program {
        const char* name;
        QStringList argv;
        std::vector<Exit> StartupRuns::*runs;
    };
    const Program programs[] = {
        {"panel", {paths.panel, QStringLiteral("--quit-after-first-frame")}, &StartupRuns::panel},
        {"floor", {paths.floor}, &StartupRuns::floor}};

    StartupRuns result;
    for (int i = 0; i < warmUp + pairs; ++i) {
        // Panel first in one pair, floor first in the next: neither always follows the other.
        for (int k = 0; k < 2; ++k) {
            const Program& program = programs[(i + k) % 2];
            const QString log =
                QStringLiteral("%1/startup-%2-%3.log").arg(paths.logs, platform.qpa, program.name);
            const Exit exit =
                Child({.argv = program.argv, .environment = environment, .stderrPath = log}).wait();
            if (exit.status != 0 && result.failure.isEmpty())
                result.failure =
                    QStringLiteral("%1 exited with %2 (see %3)").arg(program.name).arg(exit.status).arg(log);
            if (i >= warmUp)
                (result.*program.runs).push_back(exit);
        }
    }
    return result;
}

void reportStartup(Section& startup, Section& memory, const Platform& platform, const StartupRuns& runs) {
    const QString startupFigure =
        QStringLiteral("Start-up to first frame, %1: panel / floor").arg(platform.label);
    const QString memoryFigure = QStringLiteral("Peak memory, %1: panel - floor").arg(platform.label);
    const QString startupGoal = QStringLiteral("<= 1.3");
    const QString memoryGoal = QStringLiteral("<= 12 MiB");
    const std::size_t n = runs.panel.size();
    const QString startupHow =
        QStringLiteral("panel (--quit-after-first-frame) and bench/floor (empty 1025x749 window, exits "
                       "after its first paint) run alternately, %1 pairs after a warm-up; value: median "
                       "of the %1 pairwise wall-time ratios (ratio in the same run); in brackets: median "
                       "wall time of each, spawn to reaped")
            .arg(n);
    const QString memoryHow =
        QStringLiteral(
            "peak resident set (ru_maxrss from wait4) in the same runs; value: median of the %1 pairwise "
            "differences; in brackets: median of each")
            .arg(n);
    if (!runs.failure.isEmpty() || n == 0) {
        startup.unmeasured(startupFigure, startupGoal, runs.failure, startupHow);
        memory.unmeasured(memoryFigure, memoryGoal, runs.failure, memoryHow);
        return;
    }
    std::vector<double> ratios, extra, panelMs, floorMs, panelMiB, floorMiB;
    for (std::size_t i = 0; i < n; ++i) {
        ratios.push_back(runs.panel[i].wallMs / runs.floor[i].wallMs);
        extra.push_back(runs.panel[i].maxRssMiB - runs.floor[i].maxRssMiB);
        panelMs.push_back(runs.panel[i].wallMs);
        floorMs.push_back(runs.floor[i].wallMs);
        panelMiB.push_back(runs.panel[i].maxRssMiB);
        floorMiB.push_back(runs.floor[i].maxRssMiB);
    }
    const double ratio = median(ratios);
    startup.rows.push_back({startupFigure,
                            QStringLiteral("%1 (panel %2 ms, floor %3 ms)")
                                .arg(num(ratio, 2), num(median(panelMs)), num(median(floorMs))),
                            startupGoal, ratio <= 1.3, startupHow});
    const double mib = median(extra);
    memory.rows.push_back({memoryFigure,
                           QStringLiteral("%1 MiB (panel %2 MiB, floor %3 MiB)")
                               .arg(num(mib), num(median(panelMiB)), num(median(floorMiB))),
                           memoryGoal, mib <= 12, memoryHow});
}

// Idle cost: the panel left alone after the screensaver's "English" is touched

struct IdleVariant {
    const char* label;
    const char* key;
    const char* audioDriver;
};
constexpr IdleVariant kIdleVariants[] = {
    {"audio device open (SDL dummy driver)", "device", "dummy"},
    {"no audio device", "silent", "none"},
};

// The middle of cmdStopScreenSaver(0) in the window, in pixels (15 twips a pixel): the button lies
// at 720, 4500 (3255 x 1515) in picScreensaver, which lies at 1740, 1140.
constexpr int kEnglishX = (1740 + 720 + 3255 / 2) / 15;
constexpr int kEnglishY = (1140 + 4500 + 1515 / 2) / 15;

struct ThreadStat {
    QString name;
    double runMs = 0;    // schedstat: time on a CPU
    double switches = 0; // voluntary + nonvoluntary context switches
};

std::map<int, ThreadStat> threadStats(pid_t pid) {
    std::map<int, ThreadStat> stats;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = taskDir + u'/' + tid;
        ThreadStat stat;
        stat.name = readText(dir + QStringLiteral("/comm")).trimmed();
        stat.runMs = readText(dir + QStringLiteral("/schedstat")).section(u' ', 0, 0).toDouble() / 1e6;
        for (const QString& line : readText(dir + QStringLiteral("/status")).split(u'\n'))
            if (line.contains(QLatin1String("ctxt_switches:")))
                stat.switches += line.section(u':', 1).trimmed().toDouble();
        stats[tid.toInt()] = stat;
    }
    return stats;
}

// utime + stime of the whole process, in ms (clock ticks: a coarse second opinion).
double processCpuMs(pid_t pid) {
    const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    // Fields 14 and 15 of stat; after the command name, fields count from 3.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

// Tells the other side once that something has happened, or can no longer happen.
class Signal {
public:
    std::shared_future<void> future() { return m_future; }
    void set() {
        std::call_once(m_once, [this] { m_promise.set_value(); });
    }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future = m_promise.get_future().share();
    std::once_flag m_once;
};

// `settled` is set when the panel is left alone (or the measurement has given up).
Section measureIdle(const Paths& paths, const IdleVariant& variant, const QString& display, double seconds,
                    Signal& settled) {
    struct SetOnExit {
        Signal& signal;
        ~SetOnExit() { signal.set(); }
    } const setOnExit{settled};
    Section section;
    const QString cpuFigure = QStringLiteral("Idle CPU, %1").arg(variant.label);
    const QString wakeFigure = QStringLiteral("Idle wake-ups, %1").arg(variant.label);
    const QString cpuGoal = QStringLiteral("<= 0.1 % of one core");
    const QString wakeGoal = QStringLiteral("<= 2 /s");
    const QString cpuHow =
        QStringLiteral("vexa-panel under its own Xvfb, \"English\" clicked with xdotool, then left "
                       "alone %1 s: sum over its threads of /proc/PID/task/*/schedstat run time, "
                       "divided by the wall time; in brackets utime+stime from /proc/PID/stat")
            .arg(seconds);
    const QString wakeHow =
        QStringLiteral("same %1 s: sum over its threads of voluntary + nonvoluntary context "
                       "switches (/proc/PID/task/*/status), per second")
            .arg(seconds);
    const auto fail = [&](const QString& why) {
        section.unmeasured(cpuFigure, cpuGoal, why, cpuHow);
        section.unmeasured(wakeFigure, wakeGoal, why, wakeHow);
        return section;
    };

    const QString tracePath = QStringLiteral("%1/idle-%2.trace").arg(paths.logs, variant.key);
    const QString logPath = QStringLiteral("%1/idle-%2.log").arg(paths.logs, variant.key);
    const QStringList onDisplay{QStringLiteral("DISPLAY=") + display};
    Child panel(
        {.argv = {paths.panel, QStringLiteral("--trace")},
         .environment = onDisplay + QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb"),
                                                QStringLiteral("SDL_AUDIODRIVER=") + variant.audioDriver},
         .stdoutPath = tracePath,
         .stderrPath = logPath});

    QString window;
    for (const double until = monotonicMs() + 20000; window.isEmpty() && monotonicMs() < until; sleepMs(100))
        window =
            capture({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Vexa Panel Demo$")},
                    onDisplay)
                .value_or(QString())
                .section(u'\n', 0, 0)
                .trimmed();
    if (window.isEmpty())
        return fail(QStringLiteral("the panel's window never appeared (see %1)").arg(logPath));
    capture({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QStringLiteral("--window"), window,
             QString::number(kEnglishX), QString::number(kEnglishY), QStringLiteral("click"),
             QStringLiteral("1")},
            onDisplay);
    const QString touched = QStringLiteral(R"j("in":"Click","el":"cmdStopScreenSaver(0)")j");
    for (const double until = monotonicMs() + 5000; !readText(tracePath).contains(touched); sleepMs(50))
        if (monotonicMs() > until)
            return fail(QStringLiteral("the click did not reach \"English\" (see %1)").arg(tracePath));
    sleepMs(2000); // the greeting decoded and started, the window repainted

    settled.set();
    const qsizetype traceFrom = readText(tracePath).size();
    const auto before = threadStats(panel.pid());
    const double cpuBefore = processCpuMs(panel.pid());
    const double from = monotonicMs();
    sleepMs(seconds * 1000);
    const auto after = threadStats(panel.pid());
    const double cpuAfter = processCpuMs(panel.pid());
    const double wallMs = monotonicMs() - from;
    const QString trace = readText(tracePath).mid(traceFrom);
    if (const std::optional<Exit> ended = panel.waitFor(0))
        return fail(QStringLiteral("the panel ended while left alone, with status %1 (see %2)")
                        .arg(ended->status)
                        .arg(logPath));
    panel.terminate();

    double runMs = 0, switches = 0;
    QStringList threads;
    for (const auto& [tid, stat] : after) {
        const auto old = before.find(tid);
        const ThreadStat start = old == before.end() ? ThreadStat{} : old->second;
        runMs += stat.runMs - start.runMs;
        switches += stat.switches - start.switches;
        threads << QStringLiteral("%1 %2/s %3 %")
                       .arg(stat.name)
                       .arg(num((stat.switches - start.switches) * 1000 / wallMs))
                       .arg(num((stat.runMs - start.runMs) * 100 / wallMs, 3));
    }
    const auto ended =
        std::count_if(before.begin(), before.end(), [&](const auto& t) { return !after.contains(t.first); });
    const int clockSets = int(trace.count(QLatin1String(R"("set":"lblSystemTime.Caption")")));
    const double cpu = runMs * 100 / wallMs;
    const double wakes = switches * 1000 / wallMs;
    section.rows.push_back({cpuFigure,
                            QStringLiteral("%1 % (utime+stime %2 %)")
                                .arg(num(cpu, 3), num((cpuAfter - cpuBefore) * 100 / wallMs, 3)),
                            cpuGoal, cpu <= 0.1, cpuHow});
    section.rows.push_back(
        {wakeFigure, QStringLiteral("%1 /s").arg(num(wakes)), wakeGoal, wakes <= 2, wakeHow});
    section.notes << QStringLiteral(
                         "Idle, %1: %2 threads at the end (%3 ended meanwhile, uncounted); per thread "
                         "(wake-ups, CPU): %4; the clock caption was set %5 times in %6 s")
                         .arg(variant.label)
                         .arg(after.size())
                         .arg(ended)
                         .arg(threads.join(QLatin1String("; ")))
                         .arg(clockSets)
                         .arg(num(wallMs / 1000));
    return section;
}

// Touch latency and touch to sound: bench/touch (Google Benchmark), in process

Section measureTouch(const Paths& paths, int touches, int sounds) {
    Section section;
    const QString jsonPath = paths.logs + QStringLiteral("/touch.json");
    const QString logPath = paths.logs + QStringLiteral("/touch.log");
    const Exit exit = Child({.argv = {paths.touch, QStringLiteral("--touches=%1").arg(touches),
                                      QStringLiteral("--sounds=%1").arg(sounds),
                                      QStringLiteral("--benchmark_out=") + jsonPath,
                                      QStringLiteral("--benchmark_out_format=json")},
                             .environment = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                             QStringLiteral("SDL_AUDIODRIVER=dummy")},
                             .stdoutPath = logPath,
                             .stderrPath = paths.logs + QStringLiteral("/touch.err")})
                          .wait();
    const QJsonArray benchmarks = QJsonDocument::fromJson(readText(jsonPath).toUtf8())
                                      .object()
                                      .value(QLatin1String("benchmarks"))
                                      .toArray();
    const auto result = [&](const QString& name) {
        for (const QJsonValue& b : benchmarks)
            if (b.toObject().value(QLatin1String("name")).toString().startsWith(name))
                return b.toObject();
        return QJsonObject();
    };
    const auto problem = [&](const QJsonObject& b) -> QString {
        if (b.isEmpty())
            return QStringLiteral("bench/touch gave no result (status %1, see %2)")
                .arg(exit.status)
                .arg(logPath);
        if (b.value(QLatin1String("error_occurred")).toBool())
            return b.value(QLatin1String("error_message")).toString();
        return {};
    };

    const QJsonObject repaint = result(QStringLiteral("TouchToRepaint"));
    const QString touchHow =
        QStringLiteral(
            "bench/touch (Google Benchmark), whole panel offscreen on a ManualClock, silent player, after "
            "\"English\"; %1 touches (3 digits then Cancel, keys in turn) after 40 unrecorded, each a "
            "QTest::mouseClick through the window; handler end: a slot on the button's clicked() "
            "connected after the panel's; repaint end: the click's event-loop pass delivers the posted "
            "UpdateRequest (paint + backing store flush), then any still pending is sent; median and "
            "99th percentile (nearest rank) of all touches")
            .arg(touches);
    struct Moment {
        const char* label;
        const char* key;
    };
    for (const Moment& moment :
         {Moment{"end of its handler", "handler"}, Moment{"end of its repaint", "repaint"}}) {
        for (const auto& [stat, goalMs] : {std::pair{"p50", 2.0}, {"p99", 8.0}}) {
            const QString figure =
                QStringLiteral("Touch on a key to %1, %2")
                    .arg(QLatin1String(moment.label),
                         QLatin1String(std::string_view(stat) == "p50" ? "median" : "99th pct"));
            const QString goal = QStringLiteral("<= %1 ms").arg(goalMs);
            if (const QString why = problem(repaint); !why.isEmpty()) {
                section.unmeasured(figure, goal, why, touchHow);
                continue;
            }
            const double ms = repaint.value(QStringLiteral("%1_%2_ms").arg(moment.key, stat)).toDouble();
            section.rows.push_back(
                {figure, QStringLiteral("%1 ms").arg(num(ms, 3)), goal, ms <= goalMs, touchHow});
        }
    }
    if (problem(repaint).isEmpty()) {
        const auto ms = [&](const char* counter) {
            return num(repaint.value(QLatin1String(counter)).toDouble(), 3);
        };
        section.notes
            << QStringLiteral("Touch latency: %1 paint events per touch, %2 of them after the handler; "
                              "slowest touch %3 ms to handler end, %4 ms to repaint end; the GUI "
                              "thread's own CPU time from touch to repaint end: median %5 ms, 99th "
                              "percentile %6 ms, most %7 ms (beyond that, the wall-clock figures wait "
                              "for a CPU)")
                   .arg(num(repaint.value(QLatin1String("paints_per_touch")).toDouble()),
                        num(repaint.value(QLatin1String("paints_after_handler_per_touch")).toDouble()),
                        ms("handler_max_ms"), ms("repaint_max_ms"), ms("repaint_cpu_p50_ms"),
                        ms("repaint_cpu_p99_ms"), ms("repaint_cpu_max_ms"));
    }

    const QJsonObject sound = result(QStringLiteral("TouchToSound"));
    const QString soundFigure =
        QStringLiteral("Touch on a digit key to its prompt's first block at the device, median");
    const QString bufferFigure = QStringLiteral("Audio device buffer");
    const QString soundHow =
        QStringLiteral(
            "bench/touch (Google Benchmark), whole panel offscreen with SdlPromptPlayer on SDL_AUDIODRIVER="
            "dummy, key tone armed; %1 digit touches at a random phase of the device period, Cancel (and "
            "its prompt) between them; from before the click to setOnFirstBlock's callback on the audio "
            "thread; median of all touches, 99th percentile in brackets")
            .arg(sounds);
    if (const QString why = problem(sound); !why.isEmpty()) {
        section.unmeasured(soundFigure, QStringLiteral("<= 25 ms"), why, soundHow);
        section.unmeasured(bufferFigure, QStringLiteral("<= 512 frames"), why, soundHow);
    } else {
        const double ms = sound.value(QLatin1String("sound_p50_ms")).toDouble();
        const int frames = sound.value(QLatin1String("device_frames")).toInt();
        const int rate = sound.value(QLatin1String("device_rate")).toInt();
        const int silent = sound.value(QLatin1String("silent_touches")).toInt();
        section.rows.push_back(
            {soundFigure,
             QStringLiteral("%1 ms (p99 %2 ms)")
                 .arg(num(ms, 2), num(sound.value(QLatin1String("sound_p99_ms")).toDouble(), 2)),
             QStringLiteral("<= 25 ms"), ms <= 25 && silent == 0, soundHow});
        section.rows.push_back(
            {bufferFigure,
             QStringLiteral("%1 frames at %2 Hz (%3 ms)")
                 .arg(frames)
                 .arg(rate)
                 .arg(num(1000.0 * frames / rate, 2)),
             QStringLiteral("<= 512 frames"), frames <= 512,
             QStringLiteral(
                 "the frames and rate of the device SdlPromptPlayer opened, as SDL reports them; %1")
                 .arg(sound.value(QLatin1String("label")).toString())});
        if (silent > 0)
            section.notes << QStringLiteral(
                                 "Touch to sound: %1 of %2 digit touches reached no device block within 2 s")
                                 .arg(silent)
                                 .arg(sounds);
    }
    return section;
}

// Timer accuracy: bench/calls, a resident and a concierge call in real time, in parallel

Section measureCalls(const Paths& paths) {
    Section section;
    const QString how = QStringLiteral("bench/calls: whole panel offscreen on QtClock (real time), one "
                                       "process per call, both at once; resident: "
                                       "1301 on the keypad, concierge: cmdHotButton(0); a stage begins when "
                                       "its timer's event reaches the trace "
                                       "(full-resolution monotonic time); nominal: the trace t at which the "
                                       "dial armed the ringer timer + the "
                                       "stage's time; value: resident, concierge");
    const QString goal = QStringLiteral("<= 5 ms");
    struct Call {
        const char* name;
        std::unique_ptr<Child> child;
        QString out;
    };
    Call calls[] = {{"resident", {}, {}}, {"concierge", {}, {}}};
    for (Call& call : calls) {
        call.out = QStringLiteral("%1/calls-%2.jsonl").arg(paths.logs, call.name);
        call.child = std::make_unique<Child>(
            Child::Setup{.argv = {paths.calls, QStringLiteral("--call"), QLatin1String(call.name)},
                         .environment = {QStringLiteral("QT_QPA_PLATFORM=offscreen")},
                         .stdoutPath = call.out,
                         .stderrPath = QStringLiteral("%1/calls-%2.log").arg(paths.logs, call.name)});
    }
    struct Lateness {
        double nominalMs = 0;
        std::optional<double> lateMs; // against the call's start: what the visitor sees
        double ownMs = NAN;           // against the stage's own countdown
    };
    std::vector<QString> stageOrder;
    std::map<QString, std::map<QString, Lateness>> stages; // stage -> call -> lateness
    QStringList failures;
    for (Call& call : calls) {
        const Exit exit = call.child->wait();
        if (exit.status != 0)
            failures << QStringLiteral("%1 call exited with %2").arg(call.name).arg(exit.status);
        for (const QString& line : readText(call.out).split(u'\n', Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            const QString stage = o.value(QLatin1String("stage")).toString();
            if (std::find(stageOrder.begin(), stageOrder.end(), stage) == stageOrder.end())
                stageOrder.push_back(stage);
            const QJsonValue late = o.value(QLatin1String("late_ms"));
            stages[stage][QLatin1String(call.name)] = {o.value(QLatin1String("nominal_ms")).toDouble(),
                                                       late.isDouble() ? std::optional(late.toDouble())
                                                                       : std::nullopt,
                                                       o.value(QLatin1String("own_late_ms")).toDouble(NAN)};
        }
    }
    if (stageOrder.empty()) {
        section.unmeasured(QStringLiteral("Call script, worst stage lateness"), goal,
                           failures.join(QLatin1String("; ")) + QStringLiteral(" (see %1)").arg(paths.logs),
                           how);
        return section;
    }

    double worst = -INFINITY;
    QString worstWhere;
    bool allThere = true;
    QStringList own;
    for (const QString& stage : stageOrder) {
        QStringList nominal, late, ownLate;
        bool met = true;
        for (const Call& call : calls) {
            const Lateness& l = stages[stage][QLatin1String(call.name)];
            const QString when = num(l.nominalMs / 1000, 0) + QStringLiteral(" s");
            if (!nominal.contains(when))
                nominal << when;
            ownLate << num(l.ownMs, 2);
            if (!l.lateMs) {
                late << QStringLiteral("missing");
                met = allThere = false;
                continue;
            }
            late << QStringLiteral("%1 ms").arg(num(*l.lateMs, 2));
            met = met && *l.lateMs <= 5;
            if (*l.lateMs > worst) {
                worst = *l.lateMs;
                worstWhere = QStringLiteral("%1, %2 call").arg(stage, call.name);
            }
        }
        own << QStringLiteral("%1 %2 ms").arg(stage, ownLate.join(QLatin1String(" / ")));
        section.rows.push_back(
            {QStringLiteral("Call stage lateness: %1 (%2)").arg(stage, nominal.join(QLatin1String(" / "))),
             late.join(QLatin1String(", ")), goal, met, how});
    }
    section.rows.push_back({QStringLiteral("Call stage lateness: worst"),
                            QStringLiteral("%1 ms (%2)").arg(num(worst, 2), worstWhere), goal,
                            allThere && worst <= 5, how});
    section.notes << QStringLiteral(
                         "Calls: each stage against its own countdown (from the last set of its timer's "
                         "Interval or Enabled; resident / concierge): ") +
                         own.join(QLatin1String("; "));
    if (!failures.isEmpty()) {
        section.failed = true;
        section.notes << QStringLiteral("Calls: ") + failures.join(QLatin1String("; "));
    }
    return section;
}

QString machine() {
    QString cpu;
    for (const QString& line : readText(QStringLiteral("/proc/cpuinfo")).split(u'\n'))
        if (line.startsWith(QLatin1String("model name"))) {
            cpu = line.section(u':', 1).trimmed();
            break;
        }
    return QStringLiteral("Machine: %1, %2 cores online; Linux %3; Qt %4 (runtime); load average at start %5")
        .arg(cpu)
        .arg(sysconf(_SC_NPROCESSORS_ONLN))
        .arg(QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()),
             readText(QStringLiteral("/proc/loadavg")).section(u' ', 0, 2));
}

void printTable(const QString& header, const std::vector<Section>& sections) {
    QTextStream out(stdout);
    QStringList hows;
    std::vector<QStringList> cells{{QStringLiteral("Figure"), QStringLiteral("Value"), QStringLiteral("Goal"),
                                    QStringLiteral("Met?"), QStringLiteral("How")}};
    QStringList notes;
    for (const Section& section : sections) {
        for (const Row& row : section.rows) {
            if (!hows.contains(row.how))
                hows << row.how;
            cells.push_back({row.figure, row.value, row.goal,
                             row.met ? QStringLiteral("yes") : QStringLiteral("NO"),
                             QStringLiteral("[%1]").arg(hows.indexOf(row.how) + 1)});
        }
        notes << section.notes;
    }
    std::vector<qsizetype> widths(cells[0].size(), 0);
    for (const QStringList& row : cells)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    const auto line = [&](const QStringList& row) {
        QStringList padded;
        for (qsizetype c = 0; c < row.size(); ++c)
            padded << row[c].leftJustified(widths[c]);
        out << "| " << padded.join(QLatin1String(" | ")) << " |\n";
    };
    out << "\n" << header << "\n\n";
    line(cells[0]);
    QStringList rule;
    for (const qsizetype w : widths)
        rule << QString(w, u'-');
    out << "|-" << rule.join(QLatin1String("-|-")) << "-|\n";
    for (std::size_t r = 1; r < cells.size(); ++r)
        line(cells[r]);
    out << "\nHow measured:\n";
    for (qsizetype i = 0; i < hows.size(); ++i)
        out << "[" << i + 1 << "] " << hows[i] << "\n";
    if (!notes.isEmpty()) {
        out << "\nEvidence:\n";
        for (const QString& note : notes)
            out << "- " << note << "\n";
    }
    out.flush();
}

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the panel's benchmarks and prints one table."));
    parser.addHelpOption();
    struct Setting {
        QCommandLineOption option;
        double value;
    };
    Setting idleSeconds{{QStringLiteral("idle-seconds"), QStringLiteral("How long the panel is left alone."),
                         QStringLiteral("s"), QStringLiteral("60")},
                        0};
    Setting pairs{{QStringLiteral("pairs"), QStringLiteral("Start-up pairs (panel, floor) per platform."),
                   QStringLiteral("n"), QStringLiteral("30")},
                  0};
    Setting warmUp{{QStringLiteral("warm-up"), QStringLiteral("Unrecorded start-up pairs before those."),
                    QStringLiteral("n"), QStringLiteral("3")},
                   0};
    Setting touches{{QStringLiteral("touches"), QStringLiteral("Touches sampled for touch latency."),
                     QStringLiteral("n"), QStringLiteral("2000")},
                    0};
    Setting sounds{{QStringLiteral("sounds"), QStringLiteral("Digit touches sampled for touch to sound."),
                    QStringLiteral("n"), QStringLiteral("300")},
                   0};
    Setting* settings[] = {&idleSeconds, &pairs, &warmUp, &touches, &sounds};
    for (Setting* s : settings)
        parser.addOption(s->option);
    parser.process(app);
    for (Setting* s : settings) {
        bool ok = false;
        s->value = parser.value(s->option).toDouble(&ok);
        if (!ok || s->value < 0 || (s != &warmUp && s->value == 0)) {
            std::fprintf(stderr, "vexa-bench: --%s wants a positive number\n",
                         qPrintable(s->option.names().first()));
            return 2;
        }
    }

    const QString here = QCoreApplication::applicationDirPath();
    const Paths paths{.panel = QStringLiteral(VEXA_PANEL_PATH),
                      .floor = here + QStringLiteral("/floor"),
                      .touch = here + QStringLiteral("/touch"),
                      .calls = here + QStringLiteral("/calls"),
                      .logs = here + QStringLiteral("/logs")};
    QDir().mkpath(paths.logs);
    endChildrenOnInterrupt();
    const QString header = machine();

    const auto progress = [](const char* what) {
        std::fprintf(stderr, "vexa-bench: %s\n", what);
        std::fflush(stderr);
    };
    // The idle panels run in the background for the whole bench: what they are measured by is
    // their own CPU time and context switches, which the work beside them hardly touches. The
    // real-time calls run first, once the idle panels have settled, while the machine is otherwise
    // quietest. (Declared in this order so that the waiting futures go first.)
    std::vector<std::unique_ptr<XServer>> idleDisplays;
    std::vector<std::unique_ptr<Signal>> idleSettled;
    std::vector<std::future<Section>> idle;
    std::unique_ptr<XServer> startupDisplay;
    std::vector<Section> sections;
    try {
        for (const IdleVariant& variant : kIdleVariants) {
            idleDisplays.push_back(std::make_unique<XServer>());
            idleSettled.push_back(std::make_unique<Signal>());
            idle.push_back(std::async(std::launch::async, measureIdle, std::cref(paths), std::cref(variant),
                                      idleDisplays.back()->display(), idleSeconds.value,
                                      std::ref(*idleSettled.back())));
        }
        startupDisplay = std::make_unique<XServer>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexa-bench: %s\n", e.what());
        return 1;
    }
    progress("starting the idle panels");
    for (const auto& settled : idleSettled)
        settled->future().wait();
    progress("a resident and a concierge call in real time (about 31 s); the idle panels run meanwhile");
    Section calls = measureCalls(paths);

    progress("start-up: panel and floor, alternately, offscreen and on Xvfb");
    Section startup, memory;
    for (const Platform& platform : kPlatforms)
        reportStartup(
            startup, memory, platform,
            runStartup(paths, platform, startupDisplay->display(), int(warmUp.value), int(pairs.value)));
    startupDisplay.reset();

    progress("touch latency and touch to sound (bench/touch)");
    Section touch = measureTouch(paths, int(touches.value), int(sounds.value));

    progress("waiting for the idle panels");
    Section idleSection;
    for (auto& variant : idle) {
        Section s = variant.get();
        idleSection.rows.insert(idleSection.rows.end(), s.rows.begin(), s.rows.end());
        idleSection.notes << s.notes;
        idleSection.failed = idleSection.failed || s.failed;
    }
    idleDisplays.clear();

    sections = {std::move(startup), std::move(memory), std::move(idleSection), std::move(touch),
                std::move(calls)};
    printTable(header + QStringLiteral(", at end %1; logs in %2")
                            .arg(readText(QStringLiteral("/proc/loadavg")).section(u' ', 0, 2), paths.logs),
               sections);
    const bool failed =
        std::any_of(sections.begin(), sections.end(), [](const Section& s) { return s.failed; });
    return failed ? 1 : 0;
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
