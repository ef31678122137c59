// Touch latency and touch to sound: bench/touch, the whole panel in process under Google
// Benchmark, which reports its samples' percentiles as counters.
#include "google_bench.h"
#include "measurements.h"
#include "stats.h"

namespace vexa::bench {
namespace {

// Four rows come from the one TouchToRepaint result. When it is empty, each row is recorded as not
// measured, with the same reason, so the table still lists all four.
void touchLatency(const GoogleBench& bench, Findings& findings) {
    struct Row {
        FigureId figure;
        const char* counter;
    };
    const Row rows[] = {{FigureId::HandlerMedian, "handler_p50_ms"},
                        {FigureId::HandlerP99, "handler_p99_ms"},
                        {FigureId::RepaintMedian, "repaint_p50_ms"},
                        {FigureId::RepaintP99, "repaint_p99_ms"}};
    // Holds the reason that each not-measured row carries when the returned object is empty.
    QString why;
    const QJsonObject repaint = bench.result(QStringLiteral("TouchToRepaint"), why);
    for (const Row& row : rows)
        findings.results.push_back(
            repaint.isEmpty()
                ? Result::notMeasured(row.figure, why)
                : Result{.figure = row.figure, .value = counter(repaint, QLatin1String(row.counter))});
    // Without a result, no evidence note is added.
    if (repaint.isEmpty())
        return;
    // Formats a counter to three decimals, for example 1.23456 as 1.235; the two paint counts use
    // num's default of one decimal.
    const auto ms = [&](const char* name) { return num(counter(repaint, QLatin1String(name)), 3); };
    findings.notes << QStringLiteral(
                          "Touch latency: %1 paint events per touch, %2 of them after the handler; "
                          "slowest touch %3 ms to handler end, %4 ms to repaint end; the GUI "
                          "thread's own CPU time from touch to repaint end: median %5 ms, 99th "
                          "percentile %6 ms, most %7 ms (beyond that, the wall-clock figures "
                          "wait for a CPU)")
                          .arg(num(counter(repaint, QStringLiteral("paints_per_touch"))),
                               num(counter(repaint, QStringLiteral("paints_after_handler_per_touch"))),
                               ms("handler_max_ms"), ms("repaint_max_ms"), ms("repaint_cpu_p50_ms"),
                               ms("repaint_cpu_p99_ms"), ms("repaint_cpu_max_ms"));
}

// `sounds` appears only in the note about silent touches, as the number they are counted out of.
void touchToSound(const GoogleBench& bench, int sounds, Findings& findings) {
    QString why;
    const QJsonObject sound = bench.result(QStringLiteral("TouchToSound"), why);
    // Without a result, both figures are recorded as not measured, and no fact or note is added.
    if (sound.isEmpty()) {
        findings.results.push_back(Result::notMeasured(FigureId::TouchToSound, why));
        findings.results.push_back(Result::notMeasured(FigureId::AudioBuffer, why));
        return;
    }
    // Touches that reached no device block are not in the percentiles; any such touch marks the
    // TouchToSound row incomplete.
    const int silent = int(counter(sound, QStringLiteral("silent_touches")));
    const double frames = counter(sound, QStringLiteral("device_frames"));
    const double rate = counter(sound, QStringLiteral("device_rate"));
    findings.results.push_back(
        {.figure = FigureId::TouchToSound,
         .value = counter(sound, QStringLiteral("sound_p50_ms")),
         .detail = QStringLiteral("p99 %1 ms").arg(num(counter(sound, QStringLiteral("sound_p99_ms")), 2)),
         .complete = silent == 0});
    // The buffer in frames, with its duration: for example, 512 frames at 48000 Hz is 1000 × 512 /
    // 48000 = 10.67 ms.
    findings.results.push_back(
        {.figure = FigureId::AudioBuffer,
         .value = frames,
         .detail = QStringLiteral("at %1 Hz, %2 ms").arg(num(rate, 0), num(1000.0 * frames / rate, 2))});
    // The benchmark's label, which names the SDL version and its driver, becomes the fact "sdl".
    findings.facts[QStringLiteral("sdl")] = sound.value(QLatin1String("label")).toString();
    if (silent > 0)
        findings.notes << QStringLiteral(
                              "Touch to sound: %1 of %2 digit touches reached no device block within 2 s")
                              .arg(silent)
                              .arg(sounds);
}

} // namespace

// touches and sounds are recorded as facts and passed to bench/touch as --touches and --sounds,
// which set how many iterations each benchmark runs.
Findings measureTouch(const Paths& paths, int touches, int sounds) {
    Findings findings;
    findings.facts[QStringLiteral("touches")] = QString::number(touches);
    findings.facts[QStringLiteral("sounds")] = QString::number(sounds);
    const GoogleBench bench(
        paths.touch, {QStringLiteral("--touches=%1").arg(touches), QStringLiteral("--sounds=%1").arg(sounds)},
        paths.logs, QStringLiteral("touch"));
    // Both read their results by benchmark name from the same bench.
    touchLatency(bench, findings);
    touchToSound(bench, sounds, findings);
    return findings;
}

} // namespace vexa::bench
