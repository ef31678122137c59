#pragma once

#include "trace/trace.h"

#include <QByteArray>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace vexa::testing {

// Keeps enough of a long run's trace to replay it with `vexa-panel --replay FILE --fast`: every
// line before the first input, every input line, and every line of the last `detailInputs`
// inputs, so that the moments before a fault read in full. With the default it keeps all.
class TraceKeeper {
public:
    explicit TraceKeeper(std::size_t detailInputs = 0);

    Trace::Sink sink();
    // Marks where the run's next input begins.
    void inputBegins();
    // The kept lines, in their order: a valid recording.
    QByteArray file() const;
    // The same, written with write(2) only: usable while the process is dying.
    void writeTo(int fd) const;

private:
    using Line = std::pair<std::size_t, QByteArray>; // number in the whole trace, text
    void add(const QByteArray& line);
    template <class Put> void eachKept(Put put) const;

    std::size_t m_detailInputs; // 0: all
    std::size_t m_count = 0;    // lines seen
    bool m_started = false;     // an input has begun
    std::vector<QByteArray> m_head;
    std::vector<Line> m_inputs;
    std::deque<Line> m_detail;
    std::deque<std::size_t> m_inputStarts; // first line of each of the last inputs
};

} // namespace vexa::testing
