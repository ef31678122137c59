#pragma once

#include "clock/clock.h"
#include "io/result.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <deque>
#include <optional>

namespace vexa {

// One visitor input read back from a trace: an "in" line.
struct RecordedInput {
    Millis t = 0;
    QString kind; // Click, Text, Value, Focus, Directory, Access, Call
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
    // The largest recording file read, and the longest line in one (without its newline), so
    // that what reading a recording costs is bounded: at most about 300 MB held, for a file
    // of the shortest inputs there are. The panel's own trace of a week left idle (two lines a
    // second, for the clock) is some 62 MiB, and its longest line under a hundred bytes.
    static constexpr qint64 largestFile = qint64(64) << 20;
    static constexpr qsizetype longestLine = 4096;

    // Grown a block at a time: never a second copy of all the inputs held so far.
    std::deque<RecordedInput> inputs;
    Millis start = 0; // t of the first line
    Millis end = 0;   // t of the last line
};

// Reads a whole trace. Every line must be at most longestLine bytes and one JSON object, with
// every control character in its strings escaped as JSON has it, a whole, non-decreasing "t" of
// at most latestTime, no more than longestSpan after the first line's, and exactly one of
// "ev", "set", "prompt", "in"; an "in" line needs a known kind, an element name, and for Text
// a string, for Value a whole number that fits an int. On the first line that is not, fails with
// "line N: what is wrong".
Result<Recording> readRecording(QByteArrayView bytes);

} // namespace vexa
