#pragma once

#include "panel_harness.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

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

// The whole panel as the program builds it: prompts and pictures from the build folder, on the
// caller's clock and player, no trace unless a sink is given.
testing::HarnessSetup programSetup(Clock& clock, PromptPlayer& player, Trace::Sink traceSink = {});

// A mouse click at the middle of the element's place, through the window. The timed touches are
// clicks: QTest's touch-screen driver sleeps a millisecond before each event it sends, which a
// latency figure would count, and a tap reaches the panel as this same press and release (the
// touch tests check it line for line).
void click(testing::PanelHarness& panel, const QString& element);

// The value below which `fraction` of `samples` lie (nearest rank); sorts `samples`.
double percentile(std::vector<double>& samples, double fraction);

// The median, 99th percentile and largest of `samples` as the benchmark's counters
// NAME_p50_ms, NAME_p99_ms and NAME_max_ms.
void reportDistribution(benchmark::State& state, const char* name, std::vector<double> samples);

// Runs the posted repaint of the window now: what a touch asked to be painted is on the screen
// when this returns.
void repaint(testing::PanelHarness& panel);

} // namespace vexa::bench
