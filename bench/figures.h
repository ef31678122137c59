#pragma once

// The figures the bench reports: each one's name, goal, unit and how it is measured, in one
// table. The printed goal and the verdict both come from the same entry, so that they cannot
// disagree.

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace vexa::bench {

enum class FigureId {
    Startup,
    Memory,
    IdleCpu,
    IdleWakeUps,
    HandlerMedian,
    HandlerP99,
    RepaintMedian,
    RepaintP99,
    TouchToSound,
    AudioBuffer,
    CallStage,
    CallWorst,
    CallSoundDelay,
    KioskStartup,
    BuildingStartup,
    BuildingMemory,
    LetterSearch,
    PageScroll,
};

struct Figure {
    FigureId id;
    const char* name; // %1: what one row of this figure is about (a platform, a call stage...)
    double atMost;    // the goal: the value is at most this
    const char* unit; // after the value and the goal; empty for a plain ratio
    int decimals;     // of the value as printed
    // The footnote. {name} stands for a setting of the run or a fact the measurement found
    // (see Findings::facts), so that the footnote says what this run did.
    const char* how;
};

std::span<const Figure> figures();
const Figure& figure(FigureId id);

// One row of the table, as a measurement found it.
struct Result {
    FigureId figure;
    QString about;               // fills the figure's %1
    std::optional<double> value; // what the goal is checked against; none: not measured
    QString shown;               // the value as printed, when more than the number and its unit
    QString detail;              // in brackets after the value
    bool complete = true;        // false when samples are missing: then never met
    QString why;                 // why it was not measured

    static Result notMeasured(FigureId figure, const QString& why, const QString& about = {});
};

// What one measurement brings back.
struct Findings {
    std::vector<Result> results;
    QStringList notes;            // evidence printed under the table
    QMap<QString, QString> facts; // fills the footnotes' {name}s
    bool failed = false;          // something went wrong beyond a row not measured

    void add(Findings other);
};

QString rowName(const Result& result);
QString goalText(const Figure& figure);
QString valueText(const Result& result);
bool met(const Result& result);
bool measured(const Result& result);

// The footnote of a figure with its {name}s filled in; an unknown name stays as it is.
QString howText(const Figure& figure, const QMap<QString, QString>& facts);

} // namespace vexa::bench
