// Random touches: a seeded visitor drives the whole panel through its window, and after every
// input the panel must still be whole. VEXA_RANDOM_INPUTS and VEXA_RANDOM_SEED choose the run;
// a broken rule (or a crash) names the seed and the input, and writes the trace so far where
// `vexa-panel --replay FILE --fast` plays it back (VEXA_RANDOM_TRACE_DIR, else the working folder).
// VEXA_RANDOM_RECORDING=FILE keeps a whole run's recording there.
#include "panel/frm_entravo.h"
#include "panel/replay.h"
#include "panel_harness.h"
#include "panel_invariants.h"
#include "random_visitor.h"
#include "trace_keeper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vexa::testing {
namespace {

std::uint64_t fromEnvironment(const char* name, std::uint64_t fallback) {
    bool ok = false;
    const qulonglong value = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? value : fallback;
}

QByteArray traceDir() {
    return QDir(qEnvironmentVariable("VEXA_RANDOM_TRACE_DIR", QDir::currentPath()))
        .absolutePath()
        .toLocal8Bit();
}

// What a dying process still needs to leave its trace behind: set while a run goes on.
struct Dying {
    const TraceKeeper* keeper = nullptr;
    std::uint64_t seed = 0;
    std::uint64_t input = 0;
    char path[4096] = {};
};
Dying dying;
volatile std::sig_atomic_t alreadyWritten = 0;

void leaveTraceBehind() {
    if (!dying.keeper || alreadyWritten)
        return;
    alreadyWritten = 1;
    const int fd = ::open(dying.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        dying.keeper->writeTo(fd);
        ::close(fd);
    }
    dprintf(2, "\nrandom touches: the panel died at input %llu of seed %llu; the trace so far is in %s\n",
            static_cast<unsigned long long>(dying.input), static_cast<unsigned long long>(dying.seed),
            dying.path);
}

#if !defined(__SANITIZE_ADDRESS__)
void onFatalSignal(int signal) {
    leaveTraceBehind();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

void watchForDeath() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(leaveTraceBehind); // the sanitizers' reports end here
#else
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal, onFatalSignal);
#endif
    std::set_terminate([] {
        leaveTraceBehind();
        std::abort();
    });
}

struct RunResult {
    bool whole = true;
    double seconds = 0;
};

// Drives `count` inputs into a fresh panel; stops at the first input after which a rule is
// broken, reports it and writes the replay file.
RunResult run(std::uint64_t seed, std::uint64_t count, TraceKeeper& keeper) {
    SilentPlayer player;
    TraceRules rules;
    const auto sink = [&rules, keep = keeper.sink()](const QByteArray& line) {
        rules.see(line);
        keep(line);
    };
    PanelHarness rig({.player = player, .programDir = QStringLiteral("/opt/vexa"), .traceSink = sink});
    PanelInvariants invariants(rig);
    RandomVisitor visitor(rig, seed);
    std::deque<QString> recent; // the last inputs, for the failure message
    QMap<QString, int> statuses;

    watchForDeath();
    dying = {.keeper = &keeper, .seed = seed};
    alreadyWritten = 0;
    const QByteArray dir = traceDir();
    QElapsedTimer elapsed;
    elapsed.start();
    for (std::uint64_t i = 0; i < count; ++i) {
        dying.input = i;
        std::snprintf(dying.path, sizeof dying.path, "%s/random-touches-seed%llu-input%llu.trace",
                      dir.constData(), static_cast<unsigned long long>(seed),
                      static_cast<unsigned long long>(i));
        keeper.inputBegins();
        QStringList broken;
        try {
            recent.push_back(visitor.next());
            broken = rules.takeBroken(visitor.takeDue()) + invariants.broken();
        } catch (const std::exception& e) {
            broken << QStringLiteral("the input threw: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        if (recent.size() > 12)
            recent.pop_front();
        ++statuses[rig.frm().lblStatus.caption()];
        if (broken.isEmpty())
            continue;

        QFile file(QString::fromLocal8Bit(dying.path));
        const bool written = file.open(QIODevice::WriteOnly) && file.write(keeper.file()) >= 0;
        dying.keeper = nullptr;
        QString message =
            QStringLiteral("seed %1, input %2 of %3 broke the panel:\n").arg(seed).arg(i).arg(count);
        for (const QString& rule : broken)
            message += QStringLiteral("  - %1\n").arg(rule);
        message += QStringLiteral("the last inputs, oldest first:\n");
        for (const QString& input : recent)
            message += QStringLiteral("  %1\n").arg(input);
        message += written ? QStringLiteral("trace so far: %1 (vexa-panel --replay FILE --fast plays it)\n")
                                 .arg(file.fileName())
                           : QStringLiteral("could not write the trace to %1\n").arg(file.fileName());
        ADD_FAILURE() << message.toStdString();
        return {.whole = false, .seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9};
    }
    dying.keeper = nullptr;
    // Kept for replaying with other builds of the program (tools/compare-replays.sh).
    if (const QString out = qEnvironmentVariable("VEXA_RANDOM_RECORDING"); !out.isEmpty()) {
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly) || file.write(keeper.file()) < 0)
            ADD_FAILURE() << "could not write the recording to " << out.toStdString();
    }
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    QStringList seen;
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        seen << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    std::printf(
        "random touches: seed %llu, %llu inputs in %.1f s, %.0f inputs/s\n  status after each input: %s\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(count), seconds,
        static_cast<double>(count) / seconds, qPrintable(seen.join(QStringLiteral(", "))));
    return {.whole = true, .seconds = seconds};
}

TEST(RandomTouches, EveryInputLeavesThePanelWhole) {
    TraceKeeper keeper(200); // a long run keeps its inputs, and the last 200 in full
    run(fromEnvironment("VEXA_RANDOM_SEED", 1), fromEnvironment("VEXA_RANDOM_INPUTS", 3000), keeper);
}

// A replay file is worth something only if it plays back what happened: a random run, played
// back into a fresh panel, gives the same trace line for line, times included.
TEST(RandomTouches, ARunPlayedBackGivesTheSameTrace) {
    TraceKeeper keeper;
    if (!run(fromEnvironment("VEXA_RANDOM_SEED", 1) + 1000, 1500, keeper).whole)
        return;
    const QByteArray recorded = keeper.file();
    const Result<Recording> recording = readRecording(QByteArrayView(recorded));
    ASSERT_TRUE(recording) << recording.why().toStdString();

    TraceKeeper replayed;
    SilentPlayer player;
    PanelHarness again(
        {.player = player, .programDir = QStringLiteral("/opt/vexa"), .traceSink = replayed.sink()});
    const Result<Done> played = replayFast(again.panel(), again.clock(), *recording);
    ASSERT_TRUE(played) << played.why().toStdString();

    const QList<QByteArray> want = recorded.split('\n');
    const QList<QByteArray> got = replayed.file().split('\n');
    for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
        ASSERT_EQ(got[i].toStdString(), want[i].toStdString()) << "first difference at line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
}

} // namespace
} // namespace vexa::testing
