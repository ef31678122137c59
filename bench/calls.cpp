// Acts out one call on the real clock (QtClock), offscreen, and prints how late each stage of
// the call script began, as one JSON object per line:
//   {"call":"resident","stage":"Ringing","nominal_ms":4000,"late_ms":0.31,"own_late_ms":0.31}
// A stage begins when its timer's event reaches the trace (written just before the handler
// runs). Its nominal moment is the call's start (the trace time at which the dial armed the
// ringer timer) plus the stage's time in the script; the trace's own clock counts whole
// milliseconds, so the moment of the event is taken on the same monotonic clock at full
// resolution instead. own_late_ms is the same stage against its own countdown, which a stage
// before it may have started late.
//
//   calls --call resident     dials 1301 on the keypad
//   calls --call concierge    touches the concierge button (code 1000)
#include "bench_panel.h"
#include "clock/clock.h"
#include "form/look.h"
#include "sound/prompt_player.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>
#include <vector>

namespace {

struct Stage {
    const char* name;
    const char* timer;
    vexa::Millis resident;
    vexa::Millis concierge;
};

constexpr Stage kStages[] = {
    {"Ringing", "tmrRingerTimer", 4000, 4000},         {"Connected", "tmrWelcomeMessage", 12000, 12000},
    {"Door open", "tmrDoorOpenMessage", 16000, 20000}, {"Clear", "tmrClearStatusAndCode", 20000, 20000},
    {"Reset", "tmrResetDirectory", 26000, 30000},
};

struct TracedLine {
    double at; // ms since the trace's origin, full resolution
    QJsonObject line;
};

// The stage's own share of lateness: against its own countdown, which began at the last set of
// its Interval or Enabled before it (a set restarts the countdown).
double ownLateness(std::vector<TracedLine>::const_iterator began, const std::vector<TracedLine>& lines,
                   const QString& timer) {
    double armedAt = NAN, interval = NAN;
    for (auto l = std::make_reverse_iterator(began); l != lines.rend(); ++l) {
        const QString set = l->line.value(QLatin1String("set")).toString();
        if (!set.startsWith(timer + u'.'))
            continue;
        if (std::isnan(armedAt))
            armedAt = l->line.value(QLatin1String("t")).toDouble();
        if (set.endsWith(u".Interval")) {
            interval = l->line.value(QLatin1String("v")).toDouble();
            break;
        }
    }
    return began->at - (armedAt + interval);
}

// Acts the call out on the real clock and gives back every trace line with its moment. The sink
// only keeps the raw line and its moment, so that the call's own timing is disturbed as little
// as possible; the lines are read after the call.
std::vector<TracedLine> actOut(QApplication& app, bool concierge, vexa::bench::Instant origin) {
    std::vector<std::pair<double, QByteArray>> raw;
    raw.reserve(4096);
    vexa::QtClock clock;
    vexa::SilentPlayer player;
    // Ends shortly after the last stage has begun, or gives up well past it.
    const QByteArray lastStage =
        R"("ev":"Timer","el":")" + QByteArray(kStages[std::size(kStages) - 1].timer) + '"';
    vexa::testing::PanelHarness panel(vexa::bench::programSetup(clock, player, [&](const QByteArray& line) {
        raw.emplace_back(vexa::bench::millisBetween(origin, vexa::bench::now()), line);
        if (line.contains(lastStage))
            QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    }));
    panel.begin();

    QTimer::singleShot(500, [&] {
        if (concierge) {
            panel.touch(QStringLiteral("cmdHotButton(0)"));
            return;
        }
        for (const char* key : {"1", "3", "0", "1"})
            panel.touch(QStringLiteral("cmdKeypad(%1)").arg(QLatin1String(key)));
    });
    QTimer::singleShot(45000, &app, &QCoreApplication::quit);
    app.exec();

    std::vector<TracedLine> lines;
    for (const auto& [at, text] : raw)
        lines.push_back({at, QJsonDocument::fromJson(text).object()});
    return lines;
}

// Prints one line for each stage; false when a stage never began, or the call never started.
bool report(const QString& call, bool concierge, const std::vector<TracedLine>& lines) {
    const auto start = std::find_if(lines.begin(), lines.end(), [](const TracedLine& l) {
        return l.line.value(QLatin1String("set")).toString() == u"tmrRingerTimer.Enabled" &&
               l.line.value(QLatin1String("v")).toBool();
    });
    if (start == lines.end()) {
        std::fprintf(stderr, "calls: the %s call never started\n", qPrintable(call));
        return false;
    }
    const double startMs = start->line.value(QLatin1String("t")).toDouble();
    int missing = 0;
    for (const Stage& stage : kStages) {
        const QString timer = QLatin1String(stage.timer);
        const auto began = std::find_if(start, lines.end(), [&](const TracedLine& l) {
            return l.line.value(QLatin1String("ev")).toString() == u"Timer" &&
                   l.line.value(QLatin1String("el")).toString() == timer;
        });
        const vexa::Millis nominal = concierge ? stage.concierge : stage.resident;
        QJsonObject out{{QStringLiteral("call"), call},
                        {QStringLiteral("stage"), QLatin1String(stage.name)},
                        {QStringLiteral("nominal_ms"), double(nominal)}};
        if (began == lines.end()) {
            ++missing;
        } else {
            out.insert(QStringLiteral("late_ms"), began->at - (startMs + double(nominal)));
            out.insert(QStringLiteral("own_late_ms"), ownLateness(began, lines, timer));
        }
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    }
    return missing == 0;
}

} // namespace

int main(int argc, char** argv) {
    vexa::processMillis(); // the trace's origin, taken together with ours
    const vexa::bench::Instant origin = vexa::bench::now();
    vexa::bench::prepareEnvironment();
    QApplication app(argc, argv);
    vexa::useFormLook();

    QCommandLineParser parser;
    const QCommandLineOption callOption(QStringLiteral("call"), QStringLiteral("resident or concierge"),
                                        QStringLiteral("call"), QStringLiteral("resident"));
    parser.addOption(callOption);
    parser.addHelpOption();
    parser.process(app);
    const QString call = parser.value(callOption);
    const bool concierge = call == u"concierge";
    if (!concierge && call != u"resident") {
        std::fprintf(stderr, "calls: --call is resident or concierge\n");
        return 2;
    }
    return report(call, concierge, actOut(app, concierge, origin)) ? 0 : 1;
}
