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
    std::vector<RecordedInput> inputs;
    Millis start = 0; // t of the first line
    Millis end = 0;   // t of the last line
};

// Reads a whole trace. Every line must be one JSON object with a whole, non-decreasing "t"
// and exactly one of "ev", "set", "prompt", "in"; an "in" line needs a known kind, an element
// name, and for Text a string, for Value a whole number. On the first line that is not, gives
// nothing and sets `error` to "line N: what is wrong".
std::optional<Recording> readRecording(QIODevice& file, QString& error);

// Acts out one input on the form; on failure says why ("line N: ...").
bool replayInput(Form& form, const RecordedInput& input, QString& error);

} // namespace vexa
