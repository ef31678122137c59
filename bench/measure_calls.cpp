// Timer accuracy: bench/calls acts out a resident call and a concierge call on the real clock,
// one process each, side by side, and writes when each stage of the call script began against
// when it was due.
#include "measurements.h"
#include "processes.h"
#include "procfs.h"
#include "stats.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace vexa::bench {
namespace {

// Both calls are started in this order and later waited on by the same index, so running[i] in
// runCalls always belongs to kCalls[i], because a failed start returns before any waiting.
constexpr const char* kCalls[] = {"resident", "concierge"};

// One call's timing of one stage; lateMs stays empty when the line had no number for it, and
// stageResult then shows that call as "missing".
struct Lateness {
    double nominalMs = 0;
    std::optional<double> lateMs; // against the call's start: what the visitor sees
    double ownMs = NAN;           // against the stage's own countdown
};

// order keeps each stage once, in first-seen order: the resident call's stages come first, and
// stages only the concierge call wrote are added after them.
struct Stages {
    std::vector<QString> order;
    std::map<QString, std::map<QString, Lateness>> byStage; // stage -> call -> lateness
    QStringList failures;
};

// A later line for the same stage and call replaces the earlier one; a line without own_late_ms
// leaves ownMs as NaN.
void readStages(const QString& out, const QString& call, Stages& stages) {
    for (const QString& line : readText(out).split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString stage = o.value(QLatin1String("stage")).toString();
        if (std::find(stages.order.begin(), stages.order.end(), stage) == stages.order.end())
            stages.order.push_back(stage);
        const QJsonValue late = o.value(QLatin1String("late_ms"));
        stages.byStage[stage][call] = {o.value(QLatin1String("nominal_ms")).toDouble(),
                                       late.isDouble() ? std::optional(late.toDouble()) : std::nullopt,
                                       o.value(QLatin1String("own_late_ms")).toDouble(NAN)};
    }
}

// Both processes are started before either is waited on, so they run side by side; a failed start
// returns with no stages, which measureCalls reports as not measured.
Stages runCalls(const Paths& paths) {
    Stages stages;
    std::vector<std::pair<QString, std::unique_ptr<Child>>> running;
    for (const char* call : kCalls) {
        const QString out = QStringLiteral("%1/calls-%2.jsonl").arg(paths.logs, call);
        try {
            running.emplace_back(out,
                                 std::make_unique<Child>(Child::Setup{
                                     .argv = {paths.calls, QStringLiteral("--call"), QLatin1String(call)},
                                     .environment = {QStringLiteral("QT_QPA_PLATFORM=offscreen")},
                                     .stdoutPath = out,
                                     .stderrPath = QStringLiteral("%1/calls-%2.log").arg(paths.logs, call)}));
        } catch (const std::runtime_error& e) {
            stages.failures << QString::fromLocal8Bit(e.what());
            return stages;
        }
    }
    // A call that exited with a non-zero status still has its output read, so its stages count
    // while the failure is recorded.
    for (std::size_t i = 0; i < running.size(); ++i) {
        const Exit exit = running[i].second->wait();
        if (exit.status != 0)
            stages.failures << QStringLiteral("%1 call exited with %2").arg(kCalls[i]).arg(exit.status);
        readStages(running[i].first, QLatin1String(kCalls[i]), stages);
    }
    return stages;
}

struct Worst {
    double ms = -INFINITY;
    QString where;
    bool allThere = true;
};

// A stage's value is the latest of its calls' lateness, and worst tracks the largest over all
// stages along with where it was: resident 1.2 ms and concierge 3.4 ms give 3.4 ms for the stage.
Result stageResult(const QString& stage, const std::map<QString, Lateness>& byCall, Worst& worst) {
    QStringList nominal, late;
    Result result{.figure = FigureId::CallStage, .value = -INFINITY};
    for (const char* call : kCalls) {
        const auto found = byCall.find(QLatin1String(call));
        const Lateness l = found == byCall.end() ? Lateness{} : found->second;
        // Nominal times are shown in whole seconds and listed once when both calls agree, e.g. "30
        // s" rather than "30 s / 30 s".
        const QString when = num(l.nominalMs / 1000, 0) + QStringLiteral(" s");
        if (!nominal.contains(when))
            nominal << when;
        if (!l.lateMs) {
            late << QStringLiteral("missing");
            // A missing call marks both this stage and the overall worst as incomplete.
            result.complete = worst.allThere = false;
            continue;
        }
        late << QStringLiteral("%1 ms").arg(num(*l.lateMs, 2));
        result.value = std::max(*result.value, *l.lateMs);
        if (*l.lateMs > worst.ms)
            worst = {*l.lateMs, QStringLiteral("%1, %2 call").arg(stage, QLatin1String(call)),
                     worst.allThere};
    }
    result.about = QStringLiteral("%1 (%2)").arg(stage, nominal.join(QLatin1String(" / ")));
    result.shown = late.join(QLatin1String(", "));
    return result;
}

// Builds the note of each stage's lateness against its own countdown, resident then concierge; a
// call without that stage gets NaN.
QString ownCountdowns(const Stages& stages) {
    QStringList own;
    for (const QString& stage : stages.order) {
        QStringList ms;
        for (const char* call : kCalls) {
            const auto& byCall = stages.byStage.at(stage);
            const auto found = byCall.find(QLatin1String(call));
            ms << num(found == byCall.end() ? NAN : found->second.ownMs, 2);
        }
        own << QStringLiteral("%1 %2 ms").arg(stage, ms.join(QLatin1String(" / ")));
    }
    return own.join(QLatin1String("; "));
}

} // namespace

Findings measureCalls(const Paths& paths) {
    Findings findings;
    const Stages stages = runCalls(paths);
    // No stage from either call means there is nothing to report, so the start and exit failures,
    // joined, become the reason.
    if (stages.order.empty()) {
        findings.results.push_back(
            Result::notMeasured(FigureId::CallWorst, stages.failures.join(QLatin1String("; ")) +
                                                         QStringLiteral(" (see %1)").arg(paths.logs)));
        return findings;
    }
    Worst worst;
    for (const QString& stage : stages.order)
        findings.results.push_back(stageResult(stage, stages.byStage.at(stage), worst));
    findings.results.push_back({.figure = FigureId::CallWorst,
                                .value = worst.ms,
                                .detail = worst.where,
                                .complete = worst.allThere});
    findings.notes << QStringLiteral("Calls: each stage against its own countdown (from the last set of its "
                                     "timer's Interval or Enabled; resident / concierge): ") +
                          ownCountdowns(stages);
    // Failures alongside stages still leave the results in place but mark the findings as failed.
    if (!stages.failures.isEmpty()) {
        findings.failed = true;
        findings.notes << QStringLiteral("Calls: ") + stages.failures.join(QLatin1String("; "));
    }
    return findings;
}

} // namespace vexa::bench
