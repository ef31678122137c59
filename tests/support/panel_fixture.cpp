/*
 * Gives each test a fresh PanelHarness that runs on the fixture's clock and player. Its trace sink
 * parses every JSON line into `lines`. Touches, typing and waits drive the panel through the
 * harness and the clock. story and traceSince read `lines` back. replaysTheSame turns `lines` into
 * a recording and plays it fast into a second Panel, then compares the two traces line by line
 * without times or clock captions.
 */
#include "panel_fixture.h"

#include "panel/replay.h"
#include "trace/recording.h"

#include <QJsonDocument>
#include <QWidget>

namespace vexa::testing {

void PanelTest::SetUp() {
    // SetUp runs after a derived fixture's constructor, so panelClock, panelScale, buildingFile,
    // liveBuilding and callSocket already hold their values. A null panelClock leaves the panel on
    // `clock`.
    m_harness = std::make_unique<PanelHarness>(HarnessSetup{
        .player = player,
        .clock = panelClock ? panelClock : &clock,
        .programDir = programDir,
        .traceSink =
            [this](const QByteArray& line) { lines.push_back(QJsonDocument::fromJson(line).object()); },
        .scale = panelScale,
        .buildingFile = buildingFile,
        .liveBuilding = liveBuilding,
        .callSocket = callSocket,
    });
}

::testing::AssertionResult PanelTest::replaysTheSame() {
    // Rebuilds the trace as a file with one compact JSON object per line, each ending in a
    // newline, for readRecording to parse.
    QByteArray file;
    for (const QJsonObject& line : lines)
        file += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    const Result<Recording> recording = readRecording(QByteArrayView(file));
    if (!recording)
        return ::testing::AssertionFailure()
               << "the trace does not read back: " << recording.why().toStdString();
    std::vector<QJsonObject> again;
    ManualClock replayClock(QTime(9, 0, 0), recording->start);
    RecordingPlayer replayPlayer;
    // The replaying panel gets the same program folder, pictures folder and building file. It gets
    // no scale, liveBuilding or callSocket, so those keep their PanelSetup defaults.
    Panel replaying(
        {.clock = replayClock,
         .player = replayPlayer,
         .programDir = programDir,
         .picturesDir = f().form().pictures().folder(),
         .traceSink =
             [&](const QByteArray& line) { again.push_back(QJsonDocument::fromJson(line).object()); },
         .buildingFile = buildingFile});
    replaying.start();
    if (const Result<Done> replayed = replayFast(replaying, replayClock, *recording); !replayed)
        return ::testing::AssertionFailure() << "the replay stopped: " << replayed.why().toStdString();
    // Both sides start from index 0 and drop the times and the lblSystemTime captions, so only
    // what the visit did is compared.
    const QStringList played = withoutTimes(again, 0, ClockCaptions::Left);
    const QStringList recorded = withoutTimes(lines, 0, ClockCaptions::Left);
    if (played == recorded)
        return ::testing::AssertionSuccess();
    // Reports the first differing line, counting from 1. If the shorter trace matches the start of
    // the longer one, only the two counts are reported.
    for (qsizetype i = 0; i < std::min(played.size(), recorded.size()); ++i)
        if (played[i] != recorded[i])
            return ::testing::AssertionFailure()
                   << "line " << i + 1 << ": recorded " << recorded[i].toStdString() << ", replayed "
                   << played[i].toStdString();
    return ::testing::AssertionFailure()
           << recorded.size() << " lines recorded, " << played.size() << " replayed";
}

void PanelTest::touch(const Element& element) {
    // ASSERT_NE returns from this void function on failure, so the harness is never asked to touch
    // an element with no widget.
    ASSERT_NE(element.widget(), nullptr) << element.name().toStdString();
    m_harness->touch(element);
}

void PanelTest::touch(const QString& elementName) {
    touch(m_harness->form().element(elementName));
}

void PanelTest::begin(bool english) {
    m_harness->begin(english);
}

void PanelTest::type(const QString& text) {
    typeInto(f().txtSuiteCode.widget(), text);
}

void PanelTest::wait(double seconds) {
    // Rounds to the nearest millisecond: 0.0015 s becomes 2 ms. This always advances the fixture's
    // own `clock`, which drives the panel only when panelClock was left null.
    clock.advance(static_cast<Millis>(seconds * 1000 + 0.5));
}

namespace {
QString timeText(double ms) {
    // Fractional milliseconds are cut off. 12000 becomes "12" and 1500 becomes "1500ms".
    const auto whole = static_cast<qint64>(ms);
    return whole % 1000 == 0 ? QString::number(whole / 1000) : QStringLiteral("%1ms").arg(whole);
}
} // namespace

QStringList PanelTest::story(std::size_t from) const {
    QStringList out;
    for (std::size_t i = from; i < lines.size(); ++i) {
        const QJsonObject& line = lines[i];
        const QString t = timeText(line.value(QLatin1String("t")).toDouble());
        // A prompt line is taken first. Any other line counts only when it sets the status caption
        // or the code box; the rest are skipped.
        if (line.contains(QLatin1String("prompt"))) {
            out << t + QStringLiteral(" prompt ") + line.value(QLatin1String("prompt")).toString();
            continue;
        }
        const QString set = line.value(QLatin1String("set")).toString();
        if (set == QLatin1String("lblStatus.Caption"))
            out << t + QStringLiteral(" status ") + line.value(QLatin1String("v")).toString();
        else if (set == QLatin1String("txtSuiteCode.Text"))
            out << t + QStringLiteral(" code ") + line.value(QLatin1String("v")).toString();
    }
    return out;
}

QStringList PanelTest::traceSince(std::size_t from) const {
    // The clock captions stay in, because withoutTimes keeps them by default.
    return withoutTimes(lines, from);
}

} // namespace vexa::testing
