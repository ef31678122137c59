// A real call's sound: bench/call_audio places a call whose two ends share one JACK dummy card,
// and writes the one-way delay of each way's bursts, one JSON object a line.
#include "measurements.h"
#include "processes.h"
#include "procfs.h"
#include "stats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace vexa::bench {

Findings measureCallSound(const Paths& paths, int bursts) {
    Findings findings;
    findings.facts[QStringLiteral("bursts")] = QString::number(bursts);
    const QString out = paths.logs + QStringLiteral("/call_audio.jsonl");
    const QString log = paths.logs + QStringLiteral("/call_audio.log");
    QString why;
    try {
        // The child's standard output is the JSON-lines file read below, and its standard error
        // goes to the log, whose last line after trimming is quoted when the exit status is not
        // zero.
        Child child({.argv = {paths.callAudio, QStringLiteral("--bursts"), QString::number(bursts)},
                     .stdoutPath = out,
                     .stderrPath = log});
        if (const Exit exit = child.wait(); exit.status != 0)
            why = QStringLiteral("bench/call_audio exited with %1: %2")
                      .arg(exit.status)
                      .arg(readText(log).trimmed().section(u'\n', -1));
    } catch (const std::runtime_error& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    // The output is read even after a failed start or a non-zero exit, so any ways already written
    // still give results; each line describes one way of the call.
    for (const QString& line : readText(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString way = o.value(QLatin1String("way")).toString();
        const int heard = o.value(QLatin1String("heard")).toInt();
        // A way with no burst heard has no median to report, so it becomes a not-measured result
        // under that way's name.
        if (heard == 0) {
            findings.results.push_back(
                Result::notMeasured(FigureId::CallSoundDelay, QStringLiteral("no burst was heard"), way));
            continue;
        }
        // The figure is the median delay, and it is complete only when every burst sent was heard:
        // 9 of 10 heard still gives a value but marks it incomplete.
        findings.results.push_back({.figure = FigureId::CallSoundDelay,
                                    .about = way,
                                    .value = o.value(QLatin1String("median_ms")).toDouble(),
                                    .detail = QStringLiteral("max %1 ms, %2, %3 of %4 bursts heard")
                                                  .arg(num(o.value(QLatin1String("max_ms")).toDouble()),
                                                       o.value(QLatin1String("codec")).toString())
                                                  .arg(heard)
                                                  .arg(o.value(QLatin1String("bursts")).toInt()),
                                    .complete = heard == o.value(QLatin1String("bursts")).toInt()});
    }
    // With no line at all, the failure reason becomes the one not-measured result; when some ways
    // were measured, the reason is kept only as a note.
    if (findings.results.empty())
        findings.results.push_back(Result::notMeasured(FigureId::CallSoundDelay, why));
    else if (!why.isEmpty())
        findings.notes << QStringLiteral("Call sound: ") + why;
    return findings;
}

} // namespace vexa::bench
