// The whole panel on a ManualClock, offscreen, for runs of many thousand inputs: the trace goes
// where the caller says instead of piling up in memory, and touches go through the window.
#pragma once

#include "screen/panel.h"
#include "sound/prompt_player.h"
#include "toolkit/clock.h"
#include "toolkit/trace.h"

#include <QByteArray>
#include <QPoint>
#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace vexa::reliability {

struct RigSetup {
    PromptPlayer& player;
    QString programDir;
    Trace::Sink traceSink; // empty: no trace
};

class PanelRig {
public:
    // Builds and starts the panel (Load run, window shown and active).
    explicit PanelRig(const RigSetup& setup);

    Panel& panel() { return m_panel; }
    FrmEntravo& frm() { return m_panel.frm(); }
    Form& form() { return m_panel.form(); }
    QWidget* window() { return m_panel.form().window(); }
    ManualClock& clock() { return m_clock; }

    // The middle of the element's place in the window, covered, hidden or not.
    QPoint centreOf(const Element& element);
    // A real mouse click at that point: it lands on whatever is drawn on top there.
    void touch(const Element& element) { touchAt(centreOf(element)); }
    void touchAt(QPoint point);
    // True when a touch at the element's middle would reach it.
    bool reachable(const Element& element);

private:
    ManualClock m_clock; // before the panel, which keeps a reference to it
    Panel m_panel;
};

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

} // namespace vexa::reliability
