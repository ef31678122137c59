/*
 * Holds the one table of every figure the bench reports, and the functions that turn a Result into
 * printed text and a verdict. Each entry carries a row name template, an inclusive goal, a unit,
 * the printed decimals and a footnote template. figure() looks an entry up by id, and rowName,
 * goalText, valueText and met all read that same entry. howText fills a footnote's {name}
 * placeholders from the facts the measurements gathered, and Findings::add merges separate
 * measurements into one.
 */
#include "figures.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace vexa::bench {
namespace {

// In the footnotes, howText replaces each {name} with the fact of that name. Only lowercase
// letters and hyphens are matched as a name, and a name with no fact stays in the text as written.
constexpr const char* kStartupHow =
    "vexa-panel --quit-after-first-frame and bench/floor (a 1025x749 Qt Widgets window holding one "
    "text label, which exits after its first painted frame the same way) run alternately: panel, "
    "floor, panel, floor..., {pairs} pairs after {warm-up} unrecorded; value: median of the {pairs} "
    "pairwise wall-time ratios (a panel run over the floor run beside it); in brackets: median wall "
    "time of each, spawn to reaped";
constexpr const char* kMemoryHow = "peak resident set (ru_maxrss from wait4) in the same runs; value: median "
                                   "of the {pairs} pairwise differences; in brackets: median of each";
constexpr const char* kIdleCpuHow =
    "vexa-panel under its own Xvfb, \"English\" clicked with xdotool (at the middle of its place as "
    "vexa-panel --list-elements gives it), then left alone {idle-seconds} s: sum over its threads of "
    "/proc/PID/task/*/schedstat run time, divided by the wall time; in brackets utime+stime from "
    "/proc/PID/stat";
constexpr const char* kIdleWakeUpsHow =
    "same {idle-seconds} s: sum over its threads of voluntary + nonvoluntary context switches "
    "(/proc/PID/task/*/status), per second";
constexpr const char* kTouchHow =
    "bench/touch (Google Benchmark), whole panel offscreen on a ManualClock, silent player, after "
    "\"English\"; {touches} touches (3 digits then Cancel, keys in turn) after 40 unrecorded, each a "
    "QTest::mouseClick through the window; handler end: a slot on the button's clicked() connected "
    "after the panel's; repaint end: the click's event-loop pass delivers the posted UpdateRequest "
    "(paint + backing store flush), then any still pending is sent; median and 99th percentile "
    "(nearest rank) of all touches";
constexpr const char* kSoundHow =
    "bench/touch (Google Benchmark), whole panel offscreen with SdlPromptPlayer on "
    "SDL_AUDIODRIVER=dummy, key tone armed; {sounds} digit touches at a random phase of the device "
    "period, Cancel (and its prompt) between them; from before the click to setOnFirstBlock's "
    "callback on the audio thread; median of all touches, 99th percentile in brackets; not met if "
    "any touch reached no device block";
// {sdl} is filled only if a measurement records an "sdl" fact; otherwise the braces are printed as
// they are.
constexpr const char* kBufferHow =
    "the frames and rate of the device SdlPromptPlayer opened, as SDL reports them; {sdl}";
constexpr const char* kCallsHow =
    "bench/calls: whole panel offscreen on QtClock (real time), one process per call, both at once; "
    "resident: 1301 on the keypad, concierge: cmdHotButton(0); a stage begins when its timer's event "
    "reaches the trace (full-resolution monotonic time); nominal: the trace t at which the dial armed "
    "the ringer timer + the stage's time; value: resident, concierge";
constexpr const char* kCallSoundHow =
    "bench/call_audio: a real call on 127.0.0.1, the real vexa-call-agent with Debian's baresip and a "
    "resident's phone (another baresip), each end's microphone and loudspeaker on one JACK dummy card "
    "(16 kHz, periods of 10 ms); each microphone says a 100 ms burst of 1 kHz every second, {bursts} "
    "each way; a burst is heard at the first sample of the far loudspeaker above a third of its "
    "amplitude, and its delay is from the same point of the burst said, in the card's frames; value: "
    "median; in brackets: the worst and the call's codec. It holds baresip's own buffering (the 20 ms "
    "packet, the jitter buffer, the codec, the player's buffer) and loopback; not a real card's "
    "converters and buffers, a network or a PBX";

constexpr const char* kKioskHow =
    "vexa-panel --kiosk --quit-after-first-frame and bench/floor run alternately on an Xvfb of that "
    "screen size, {pairs} pairs after {warm-up} unrecorded; value: median of the {pairs} pairwise "
    "wall-time ratios; in brackets: median wall time of each, spawn to reaped";

constexpr const char* kBuildingStartupHow =
    "vexa-panel --building FILE --quit-after-first-frame (a building file whose CSV holds that many "
    "residents, surnames beginning with each letter in turn, written in no order) and vexa-panel "
    "--quit-after-first-frame (the twelve) run alternately offscreen, {pairs} pairs after {warm-up} "
    "unrecorded; value: median of the pairwise wall-time ratios; in brackets: median of each";
constexpr const char* kBuildingMemoryHow =
    "peak resident set (ru_maxrss from wait4) in the same runs; value: median of the pairwise "
    "differences; in brackets: median of each";
constexpr const char* kDirectoryTouchHow =
    "bench/directory (Google Benchmark), whole panel offscreen on a ManualClock, after \"English\"; "
    "400 touches after 20 unrecorded, each a QTest::mouseClick through the window: a letter (the "
    "letters in turn, \"Search by Name\" touched before each, not timed), or the scroll bar's track "
    "below and above the thumb in turn; from before the click to the end of the repaint it asked "
    "for (its posted UpdateRequest sent); value: 99th percentile (nearest rank); in brackets: median";

// An entry's position here is the table order that the report test expects, while figure() finds
// entries by id, so positions need not match enum values. With 0 decimals, AudioBuffer prints
// whole frames, and an empty unit marks a plain ratio.
constexpr Figure kFigures[] = {
    {FigureId::Startup, "Start-up to first frame, %1: panel / floor", 1.3, "", 2, kStartupHow},
    {FigureId::Memory, "Peak memory, %1: panel - floor", 8, "MiB", 1, kMemoryHow},
    {FigureId::IdleCpu, "Idle CPU, %1", 0.1, "% of one core", 3, kIdleCpuHow},
    {FigureId::IdleWakeUps, "Idle wake-ups, %1", 2, "/s", 1, kIdleWakeUpsHow},
    {FigureId::HandlerMedian, "Touch on a key to end of its handler, median", 2, "ms", 3, kTouchHow},
    {FigureId::HandlerP99, "Touch on a key to end of its handler, 99th pct", 8, "ms", 3, kTouchHow},
    {FigureId::RepaintMedian, "Touch on a key to end of its repaint, median", 2, "ms", 3, kTouchHow},
    {FigureId::RepaintP99, "Touch on a key to end of its repaint, 99th pct", 8, "ms", 3, kTouchHow},
    {FigureId::TouchToSound, "Touch on a digit key to its prompt's first block at the device, median", 25,
     "ms", 2, kSoundHow},
    {FigureId::AudioBuffer, "Audio device buffer", 512, "frames", 0, kBufferHow},
    {FigureId::CallStage, "Call stage lateness: %1", 5, "ms", 2, kCallsHow},
    {FigureId::CallWorst, "Call stage lateness: worst", 5, "ms", 2, kCallsHow},
    {FigureId::CallSoundDelay, "Call sound, mouth to ear, %1, median", 150, "ms", 1, kCallSoundHow},
    {FigureId::KioskStartup, "Start-up to first frame, kiosk on %1: panel / floor", 1.3, "", 2, kKioskHow},
    {FigureId::BuildingStartup, "Start-up to first frame, offscreen, %1: building / twelve", 1.2, "", 2,
     kBuildingStartupHow},
    {FigureId::BuildingMemory, "Peak memory, offscreen, %1: building - twelve", 8, "MiB", 1,
     kBuildingMemoryHow},
    {FigureId::LetterSearch, "Letter search to end of its repaint, %1, 99th pct", 16, "ms", 2,
     kDirectoryTouchHow},
    {FigureId::PageScroll, "Page of scrolling to end of its repaint, %1, 99th pct", 16, "ms", 2,
     kDirectoryTouchHow},
};

// An empty unit gives the number alone, with no trailing space: "1.3" for a ratio, "8 MiB" for
// memory.
QString withUnit(const QString& number, const char* unit) {
    return *unit ? number + u' ' + QLatin1String(unit) : number;
}

} // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const Figure> figures() {
    return kFigures;
}

// A linear search over the few entries; an id with no entry throws, which the FigureTable test
// guards against and which main in the driver turns into exit status 1.
const Figure& figure(FigureId id) {
    const auto it =
        std::find_if(std::begin(kFigures), std::end(kFigures), [id](const Figure& f) { return f.id == id; });
    if (it == std::end(kFigures))
        throw std::logic_error("a figure missing from the table");
    return *it;
}

// An empty reason is replaced, so a row never reads "not measured: " with nothing after it. The
// value is left empty, so measured() and met() are both false.
Result Result::notMeasured(FigureId figure, const QString& why, const QString& about) {
    return {.figure = figure, .about = about, .why = why.isEmpty() ? QStringLiteral("no reason given") : why};
}

// Results and notes are appended in order; on a fact name present in both, the value from `other`
// replaces this one's. A failure, once set, stays set.
void Findings::add(Findings other) {
    results.insert(results.end(), other.results.begin(), other.results.end());
    notes << other.notes;
    facts.insert(other.facts);
    failed = failed || other.failed;
}

// "Idle CPU, %1" with about "a" gives "Idle CPU, a"; for a name without %1, about is not used.
QString rowName(const Result& result) {
    const QString name = QLatin1String(figure(result.figure).name);
    return name.contains(QLatin1String("%1")) ? name.arg(result.about) : name;
}

// Uses QString::number's default format, so 0.1 gives "<= 0.1 % of one core" and 512 gives "<= 512
// frames".
QString goalText(const Figure& figure) {
    return QStringLiteral("<= ") + withUnit(QString::number(figure.atMost), figure.unit);
}

// A non-empty shown replaces both the number and its unit, but any detail is still appended in
// brackets after it.
QString valueText(const Result& result) {
    if (!result.value)
        return QStringLiteral("not measured: ") + result.why;
    const Figure& f = figure(result.figure);
    QString text = result.shown.isEmpty() ? withUnit(QString::number(*result.value, 'f', f.decimals), f.unit)
                                          : result.shown;
    if (!result.detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(result.detail);
    return text;
}

// The has-value test comes first, so an unmeasured result is refused before the empty optional is
// read. An incomplete result is never met, whatever its value.
bool met(const Result& result) {
    return result.value && result.complete && *result.value <= figure(result.figure).atMost;
}

bool measured(const Result& result) {
    return result.value.has_value();
}

// Builds the result piece by piece: the text between placeholders is copied, and each match is
// replaced by its fact, or by the whole match when there is none. With pairs=17, "{pairs} pairs
// after {warm-up}" becomes "17 pairs after {warm-up}". The pattern is static, so it is compiled
// once.
QString howText(const Figure& figure, const QMap<QString, QString>& facts) {
    static const QRegularExpression placeholder(QStringLiteral(R"(\{([a-z-]+)\})"));
    const QString how = QLatin1String(figure.how);
    QString filled;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(how); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        filled += how.mid(from, match.capturedStart() - from);
        filled += facts.value(match.captured(1), match.captured(0));
        from = match.capturedEnd();
    }
    return filled + how.mid(from);
}

} // namespace vexa::bench
