// Touch latency and touch-to-sound, in process, on the whole panel (offscreen).
//
// TouchToRepaint: a visitor at the keypad who never completes a code (three digits, then
// Cancel, all keys in turn), on a ManualClock so that nothing but the touches runs. Each timed
// touch is a real click through the window (see click()). Two moments are taken: the end of the handler (a
// slot connected to the button's `clicked` after the panel's own, so it runs right after the panel's handler
// returns), and the end of the repaint the touch asked for (the click's own pass of the event loop delivers
// the window's posted UpdateRequest, which paints the dirty widgets and flushes the backing store; any
// UpdateRequest still pending is then sent directly). Qt repaints the button itself at once on press and on
// release, before the handler; what the handler changed is painted in that last pass. Paint events are
// counted, in all and after the handler, to show that the second moment does include the handler's repaint.
//
// TouchToSound: the SDL player on SDL's dummy driver, whose device thread takes a block every
// device period as a sound card would. From the click on a digit key (key tone armed) to the
// moment the first block of its prompt is handed to the device. Touches fall at a random phase
// of the device period, as a visitor's would; Cancel (and its own prompt) between digits.
//
// Both keep every touch and report the median and 99th percentile of the lot as counters.
#include "bench_panel.h"
#include "clock/clock.h"
#include "form/look.h"
#include "sound/sdl_prompt_player.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace vexa::bench {
namespace {

constexpr int kWarmUpTouches = 40;

// Digits in turn, Cancel after every third, so that no code ever completes.
QString keypadTouch(std::size_t n) {
    if (n % 4 == 3)
        return QStringLiteral("cmdCancel");
    return QStringLiteral("cmdKeypad(%1)").arg((n / 4 * 3 + n % 4) % 10);
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            ++count;
        return false;
    }

private:
    QWidget* m_window;
};

void TouchToRepaint(benchmark::State& state) {
    ManualClock clock;
    SilentPlayer player;
    testing::PanelHarness panel(programSetup(clock, player));
    panel.begin();

    PaintCounter paints(panel.window());
    Instant handlerEnd{};
    long paintsAtHandlerEnd = 0;
    for (const auto& element : panel.form().elements())
        if (auto* button = qobject_cast<QAbstractButton*>(element->widget()))
            QObject::connect(button, &QAbstractButton::clicked, [&] {
                handlerEnd = now();
                paintsAtHandlerEnd = paints.count;
            });

    std::size_t n = 0;
    for (; n < kWarmUpTouches; ++n)
        panel.touch(keypadTouch(n));

    std::vector<double> toHandlerEnd, toRepaint, cpuToRepaint;
    long paintsAfterHandler = 0;
    const long paintsBefore = paints.count;
    for (auto _ : state) {
        const QString element = keypadTouch(n++);
        handlerEnd = {};
        const double cpuBefore = threadCpuMs();
        const Instant touched = now();
        click(panel, element);
        repaint(panel);
        const Instant repainted = now();
        cpuToRepaint.push_back(threadCpuMs() - cpuBefore);
        if (handlerEnd == Instant{}) {
            state.SkipWithError(("the touch on " + element + " reached no handler").toStdString().c_str());
            break;
        }
        paintsAfterHandler += paints.count - paintsAtHandlerEnd;
        toHandlerEnd.push_back(millisBetween(touched, handlerEnd));
        toRepaint.push_back(millisBetween(touched, repainted));
        state.SetIterationTime(millisBetween(touched, repainted) / 1000);
    }
    const double touches = double(std::max<std::size_t>(1, toRepaint.size()));
    state.counters["paints_per_touch"] = double(paints.count - paintsBefore) / touches;
    state.counters["paints_after_handler_per_touch"] = double(paintsAfterHandler) / touches;
    reportDistribution(state, "handler", std::move(toHandlerEnd));
    reportDistribution(state, "repaint", std::move(toRepaint));
    // The GUI thread's own CPU time over the same span: what the wall-clock figures would be on
    // a machine with a core to spare.
    reportDistribution(state, "repaint_cpu", std::move(cpuToRepaint));
}

// The moment the player hands the first block of the newest prompt to the device.
class FirstBlock {
public:
    explicit FirstBlock(SdlPromptPlayer& player) {
        player.setOnFirstBlock([this] {
            const Instant t = now();
            {
                std::lock_guard lock(m_mutex);
                m_at = t;
            }
            m_heard.notify_one();
        });
    }
    void expect() {
        std::lock_guard lock(m_mutex);
        m_at.reset();
    }
    std::optional<Instant> wait() {
        std::unique_lock lock(m_mutex);
        m_heard.wait_for(lock, std::chrono::seconds(2), [this] { return m_at.has_value(); });
        return m_at;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_heard;
    std::optional<Instant> m_at;
};

void TouchToSound(benchmark::State& state) {
    SdlPromptPlayer player;
    player.open();
    const auto device = player.deviceSpec();
    if (!device) {
        state.SkipWithError("no audio device");
        return;
    }
    FirstBlock firstBlock(player);
    ManualClock clock;
    testing::PanelHarness panel(programSetup(clock, player));

    // Touches the element and waits for its prompt to reach the device; nullopt: nothing came.
    const auto touchAndListen = [&](const QString& element) -> std::optional<double> {
        firstBlock.expect();
        const Instant touched = now();
        click(panel, element);
        const std::optional<Instant> heard = firstBlock.wait();
        return heard ? std::optional(millisBetween(touched, *heard)) : std::nullopt;
    };
    touchAndListen(QStringLiteral("cmdStopScreenSaver(0)")); // the greeting
    panel.touch(QStringLiteral("cmdKeypad(5)"));             // the first key only arms the key tone
    touchAndListen(QStringLiteral("cmdCancel"));

    const double periodMs = 1000.0 * device->samples / device->freq;
    std::mt19937 random(1301);
    std::uniform_real_distribution<double> phase(0, periodMs);
    std::vector<double> toSound;
    long silent = 0;
    int digit = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(phase(random)));
        const std::optional<double> ms = touchAndListen(QStringLiteral("cmdKeypad(%1)").arg(digit++ % 10));
        // Cancel's own prompt is waited for too, so that the next digit starts from a quiet player.
        touchAndListen(QStringLiteral("cmdCancel"));
        if (!ms) {
            ++silent;
            state.SetIterationTime(2.0);
            continue;
        }
        toSound.push_back(*ms);
        state.SetIterationTime(*ms / 1000);
    }
    SDL_version version;
    SDL_GetVersion(&version);
    state.SetLabel(QStringLiteral("SDL %1.%2.%3 %4 driver")
                       .arg(version.major)
                       .arg(version.minor)
                       .arg(version.patch)
                       .arg(QString::fromUtf8(SDL_GetCurrentAudioDriver()))
                       .toStdString());
    state.counters["device_frames"] = device->samples;
    state.counters["device_rate"] = device->freq;
    state.counters["silent_touches"] = double(silent);
    reportDistribution(state, "sound", std::move(toSound));
}

} // namespace
} // namespace vexa::bench

// --touches=N and --sounds=N set how many touches each benchmark samples; the other options are
// Google Benchmark's.
int main(int argc, char** argv) {
    vexa::bench::prepareEnvironment();
    QApplication app(argc, argv);
    vexa::useFormLook();

    struct Sampled {
        const char* name;
        void (*run)(benchmark::State&);
        const char* option;
        int touches;
    };
    Sampled sampled[] = {{"TouchToRepaint", vexa::bench::TouchToRepaint, "--touches=", 2000},
                         {"TouchToSound", vexa::bench::TouchToSound, "--sounds=", 300}};
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const auto it = std::find_if(std::begin(sampled), std::end(sampled),
                                     [&](const Sampled& s) { return arg.startsWith(s.option); });
        if (it == std::end(sampled))
            rest.push_back(argv[i]);
        else
            it->touches = std::max(1, arg.mid(int(std::strlen(it->option))).toInt());
    }
    for (const Sampled& s : sampled)
        benchmark::RegisterBenchmark(s.name, s.run)
            ->UseManualTime()
            ->Iterations(s.touches)
            ->Unit(benchmark::kMillisecond);

    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
