#pragma once

// The measurements the bench makes, one file each; every one brings back the rows of the
// figure table it measured (see figures.h), and the evidence behind them.

#include "figures.h"

#include <QPoint>
#include <QString>
#include <future>
#include <mutex>
#include <optional>

namespace vexa::bench {

struct Paths {
    QString panel;
    QString floor;
    QString touch;
    QString calls;
    QString callAudio;
    QString directory;
    QString logs;
};

// Start-up and peak memory of the panel against bench/floor, run alternately, offscreen and on
// the X server that `onDisplay` reaches (XServer::clientEnvironment()).
Findings measureStartup(const Paths& paths, const QStringList& onDisplay, int warmUp, int pairs);

// The kiosk's first frame against bench/floor, run alternately on an X server of size `screen`.
Findings measureKioskStartup(const Paths& paths, const QString& screen, const QStringList& onDisplay,
                             int warmUp, int pairs);

// A building's panel (--building FILE, `about` says how many residents) against the
// demonstration's twelve, run alternately offscreen: start-up and peak memory.
Findings measureBuildingStartup(const Paths& paths, const QString& building, const QString& about, int warmUp,
                                int pairs);

// A building of 500 and one of 5,000 residents beside the twelve: start-up, peak memory, and a
// letter search and a page of scrolling to the repaint (bench/directory, in process).
Findings measureDirectory(const Paths& paths, int warmUp, int pairs);

// Tells the other side once that something has happened, or can no longer happen.
class Signal {
public:
    std::shared_future<void> future() { return m_future; }
    void set() {
        std::call_once(m_once, [this] { m_promise.set_value(); });
    }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future = m_promise.get_future().share();
    std::once_flag m_once;
};

struct IdleVariant {
    const char* label;
    const char* key;
    const char* audioDriver;
};
inline constexpr IdleVariant kIdleVariants[] = {
    {"audio device open (SDL dummy driver)", "device", "dummy"},
    {"no audio device", "silent", "none"},
};

// Where the idle panels are touched: the middle of "English" on the welcome screen.
struct TouchPlace {
    std::optional<QPoint> point;
    QString why; // when there is none
};
TouchPlace idleTouchPlace(const Paths& paths);

// CPU and wake-ups of a panel left alone on the X server that `onDisplay` reaches, after "English" is
// touched at `english`. `settled` is set once the panel is left alone (or the measurement has
// given up), so that other work can start.
Findings measureIdle(const Paths& paths, const IdleVariant& variant, const TouchPlace& english,
                     const QStringList& onDisplay, double seconds, Signal& settled);

// Touch latency and touch to sound: bench/touch, in process.
Findings measureTouch(const Paths& paths, int touches, int sounds);

// Timer accuracy: bench/calls, a resident and a concierge call in real time, side by side.
Findings measureCalls(const Paths& paths);

// A real call's sound, each way: the one-way delay of bursts from each end's microphone to the
// far end's loudspeaker (bench/call_audio).
Findings measureCallSound(const Paths& paths, int bursts);

} // namespace vexa::bench
