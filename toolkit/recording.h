#pragma once

#include "toolkit/clock.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class QIODevice;

namespace vexa {

class Form;

// One visitor input read back from a trace: an "in" line.
struct RecordedInput {
    Millis t = 0;
    QString kind; // Click, Text, Value, Focus
    QString element;
    QVariant value;
    int line = 0; // in the file, from 1
};

// A trace read for replaying: its inputs, and the span of time it covers.
struct Recording {
    // The latest "t" a line may carry: every whole number up to here is exact in JSON's
    // doubles, and a clock started there cannot overflow.
    static constexpr Millis latestTime = Millis{1} << 53;
    // The longest stretch one recording may cover, from its first line to its last: a week.
    // A fast replay ticks through every second of it (the panel's clock runs on), so an
    // unbounded span would keep it writing for ever.
    static constexpr Millis longestSpan = Millis{7} * 24 * 60 * 60 * 1000;

    std::vector<RecordedInput> inputs;
    Millis start = 0; // t of the first line
    Millis end = 0;   // t of the last line
};

// Reads a whole trace. Every line must be one JSON object with a whole, non-decreasing "t" of
// at most latestTime, no more than longestSpan after the first line's, and exactly one of
// "ev", "set", "prompt", "in"; an "in" line needs a known kind, an element name, and for Text
// a string, for Value a whole number that fits an int. On the first line that is not, gives
// nothing and sets `error` to "line N: what is wrong".
std::optional<Recording> readRecording(QIODevice& file, QString& error);

// Acts out one input on the form, exactly as the visitor's own input ran: the same input line,
// events and handlers, also on a window that is not active (offscreen), where Qt moves no
// focus. "name(*)" stands for a member of a family that is masked at that moment, and only
// then. On failure says why ("line N: ...").
bool replayInput(Form& form, const RecordedInput& input, QString& error);

} // namespace vexa
