// A letter search and a page of scrolling, each from the touch to the end of its repaint, in
// process on the whole panel (offscreen, on a ManualClock): the demonstration's twelve residents,
// or a building's (--building=FILE), so that a long list is measured side by side with them.
//
// LetterSearchToRepaint: "Search by Name" (not timed), then a letter, the letters in turn.
// PageScrollToRepaint: a click in the scroll bar's track below the thumb, then above it, in turn:
// a page down and back, as a visitor leafing through the list.
#include "bench_panel.h"
#include "clock/clock.h"
#include "scroll_bar_parts.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <cstring>

namespace vexa::bench {
namespace {

QString buildingFile;

struct Panel {
    ManualClock clock;
    SilentPlayer player;
    testing::PanelHarness harness;

    Panel() : harness(withBuilding(programSetup(clock, player))) { harness.begin(); }
    static testing::HarnessSetup withBuilding(testing::HarnessSetup setup) {
        setup.buildingFile = buildingFile;
        return setup;
    }
};

// Times each `touch(n)` (which returns the moment it touched) to the end of the repaint it asked
// for, after 20 untimed.
template <typename Touch> void timeTouches(benchmark::State& state, Panel& panel, Touch touch) {
    int n = 0;
    for (; n < 20; ++n) {
        touch(n);
        repaint(panel.harness);
    }
    std::vector<double> toRepaint;
    for (auto _ : state) {
        const Instant touched = touch(n++);
        repaint(panel.harness);
        const Instant repainted = now();
        toRepaint.push_back(millisBetween(touched, repainted));
        state.SetIterationTime(millisBetween(touched, repainted) / 1000);
    }
    reportDistribution(state, "repaint", std::move(toRepaint));
}

void LetterSearchToRepaint(benchmark::State& state) {
    Panel panel;
    timeTouches(state, panel, [&](int n) {
        click(panel.harness, QStringLiteral("cmdSearchByName"));
        repaint(panel.harness);
        const Instant touched = now();
        click(panel.harness, QStringLiteral("cmdSearchAlpha(%1)").arg(n % 26));
        return touched;
    });
}

void PageScrollToRepaint(benchmark::State& state) {
    Panel panel;
    auto* bar = static_cast<QScrollBar*>(panel.harness.frm().VScroll1.widget());
    QWidget* window = panel.harness.window();
    timeTouches(state, panel, [&](int n) {
        const QPoint at = testing::scrollBarPart(
            bar, n % 2 == 0 ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage, window);
        const Instant touched = now();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        return touched;
    });
}

BENCHMARK(LetterSearchToRepaint)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);
BENCHMARK(PageScrollToRepaint)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vexa::bench

int main(int argc, char** argv) {
    vexa::bench::prepareEnvironment();
    // --building=FILE is this program's own; the rest are Google Benchmark's.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--building=", 11) == 0)
            vexa::bench::buildingFile = QString::fromLocal8Bit(argv[i] + 11);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
