/*
 * Shared helpers for the in-process panel benchmarks: they prepare the environment before
 * QApplication, build the panel from the build folder, click elements through the window, flush
 * pending repaints, and turn latency samples into percentile counters.
 */
#include "bench_panel.h"

#include <QLocale>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace vexa::bench {

void prepareEnvironment() {
    for (const auto& [name, value] : {std::pair{"QT_QPA_PLATFORM", "offscreen"},
                                      {"SDL_AUDIODRIVER", "dummy"},
                                      {"QT_FONT_DPI", "96"},
                                      {"QT_ENABLE_HIGHDPI_SCALING", "0"}})
        if (qEnvironmentVariableIsEmpty(name))
            qputenv(name, value);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void click(testing::PanelHarness& panel, const QString& element) {
    QTest::mouseClick(panel.window()->windowHandle(), Qt::LeftButton, {},
                      panel.centreOf(panel.form().element(element)));
}

testing::HarnessSetup programSetup(Clock& clock, PromptPlayer& player, Trace::Sink traceSink) {
    const QString programDir = testing::HarnessSetup::builtProgramDir();
    return {.player = player,
            .clock = &clock,
            .programDir = programDir,
            .picturesDir = programDir + QStringLiteral("/pictures"),
            .traceSink = std::move(traceSink)};
}

double percentile(std::vector<double>& samples, double fraction) {
    if (samples.empty())
        return NAN;
    std::sort(samples.begin(), samples.end());
    // Nearest rank, worked through: 100 samples at 0.99 give rank 99 and so index 98; a fraction
    // of 0 gives rank 0, which the clamp raises to 1, the smallest.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

void reportDistribution(benchmark::State& state, const char* name, std::vector<double> samples) {
    state.counters[std::string(name) + "_p50_ms"] = percentile(samples, 0.50);
    state.counters[std::string(name) + "_p99_ms"] = percentile(samples, 0.99);
    // This is the largest sample only because the p50 call above has already sorted this copy of
    // the samples.
    state.counters[std::string(name) + "_max_ms"] = samples.empty() ? NAN : samples.back();
}

void repaint(testing::PanelHarness& panel) {
    // Only the window's pending UpdateRequest events are delivered, so the paint happens before
    // this returns.
    QCoreApplication::sendPostedEvents(panel.window(), QEvent::UpdateRequest);
}

} // namespace vexa::bench
