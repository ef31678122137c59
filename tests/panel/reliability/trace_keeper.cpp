/*
 * Collects trace lines from sink() into three stores and writes them out in trace order through
 * eachKept. Lines before the first inputBegins() go to the head; after it, every line goes to a
 * detail deque that inputBegins() trims to the last inputs, and input lines are also copied aside.
 */
#include "trace_keeper.h"

#include <unistd.h>

namespace vexa::testing {

TraceKeeper::TraceKeeper(std::size_t detailInputs) : m_detailInputs(detailInputs) {}

Trace::Sink TraceKeeper::sink() {
    return [this](const QByteArray& line) { add(line); };
}

namespace {
// {"t":N,"in":...}: the kind of a line is the key after the time.
bool isInputLine(const QByteArray& line) {
    const qsizetype comma = line.indexOf(',');
    return comma > 0 && line.mid(comma + 1, 5) == R"("in":)";
}
} // namespace

void TraceKeeper::add(const QByteArray& line) {
    // Every line gets a number, head lines included, so numbers stay positions in the whole trace.
    const std::size_t number = m_count++;
    if (!m_started) {
        m_head.push_back(line);
        return;
    }
    if (m_detailInputs != 0 && isInputLine(line))
        m_inputs.emplace_back(number, line);
    m_detail.emplace_back(number, line);
}

void TraceKeeper::inputBegins() {
    m_started = true;
    if (m_detailInputs == 0)
        return;
    m_inputStarts.push_back(m_count);
    if (m_inputStarts.size() <= m_detailInputs)
        return;
    m_inputStarts.pop_front();
    while (!m_detail.empty() && m_detail.front().first < m_inputStarts.front())
        m_detail.pop_front();
}

template <class Put> void TraceKeeper::eachKept(Put put) const {
    for (const QByteArray& line : m_head)
        put(line);
    // Input lines numbered from detailFrom on are already in the detail, so they are skipped to
    // avoid printing them twice.
    const std::size_t detailFrom = m_detail.empty() ? m_count : m_detail.front().first;
    for (const Line& line : m_inputs)
        if (line.first < detailFrom)
            put(line.second);
    for (const Line& line : m_detail)
        put(line.second);
}

QByteArray TraceKeeper::file() const {
    QByteArray out;
    eachKept([&out](const QByteArray& line) { out += line; });
    return out;
}

void TraceKeeper::writeTo(int fd) const {
    eachKept([fd](const QByteArray& line) {
        for (qsizetype done = 0; done < line.size();) {
            const ssize_t n = ::write(fd, line.constData() + done, static_cast<size_t>(line.size() - done));
            // A failed or zero write drops the rest of this line only; the next line is still
            // tried.
            if (n <= 0)
                return;
            done += n;
        }
    });
}

} // namespace vexa::testing
