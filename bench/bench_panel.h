#pragma once

#include "screen/panel.h"

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

class QWidget;

namespace vexa::bench {

using Instant = std::chrono::steady_clock::time_point;
inline Instant now() {
    return std::chrono::steady_clock::now();
}
inline double millisBetween(Instant from, Instant to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sets what the in-process benchmarks run under before QApplication exists, without overriding
// what the caller set: the offscreen platform, SDL's dummy audio driver, 96 dpi and the
// locale the tests use.
void prepareEnvironment();

// The whole panel as the program builds it (prompts and pictures from the build folder, no
// trace unless a sink is given), started and touched through its window as a visitor would.
class BenchPanel {
public:
    BenchPanel(Clock& clock, PromptPlayer& player, Trace::Sink traceSink = {});
    ~BenchPanel();

    Panel& panel() { return *m_panel; }
    QWidget* window() const;

    // A real mouse click at the middle of the element's place in the window, delivered the
    // way QTest delivers it: press and release through the window, then one pass of the event
    // loop (which runs the repaint the click asked for).
    void touch(const QString& elementName);
    // The screensaver's "English".
    void begin() { touch(QStringLiteral("cmdStopScreenSaver(0)")); }

private:
    std::unique_ptr<Panel> m_panel;
};

// The value below which `fraction` of `samples` lie (nearest rank); sorts `samples`.
double percentile(std::vector<double>& samples, double fraction);

} // namespace vexa::bench
