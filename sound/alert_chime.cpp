#include "sound/alert_chime.h"

#include "sound/wav_decode.h"

#include <cmath>
#include <numbers>

namespace vexa {
namespace {

struct Tone {
    double start;     // s
    double frequency; // Hz
};

// A falling major third (E5 then C5), the doorbell interval visitors already read as "attention".
constexpr Tone kTones[] = {{0.0, 659.25}, {0.2, 523.25}};
constexpr double kLength = 0.55;
constexpr double kAttack = 0.005; // a few ms of fade-in, or each onset clicks
constexpr double kDecay = 0.12;   // time constant of the ring-out
constexpr double kLevel = 0.35;   // two overlapping tones stay clear of clipping

} // namespace

std::vector<Uint8> alertChime(const SDL_AudioSpec& device) {
    if (device.freq <= 0)
        return {};
    const int frames = int(kLength * device.freq);
    std::vector<float> mono(std::size_t(frames), 0.0f);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / device.freq;
        double v = 0.0;
        for (const Tone& tone : kTones) {
            const double u = t - tone.start;
            if (u < 0.0)
                continue;
            const double envelope = std::min(1.0, u / kAttack) * std::exp(-u / kDecay);
            const double phase = 2.0 * std::numbers::pi * tone.frequency * u;
            // A faint octave partial makes it ring like a bell rather than beep like a test tone.
            v += envelope * (std::sin(phase) + 0.2 * std::sin(2.0 * phase));
        }
        // The last tone must have died away by the end, or cutting it off clicks.
        const double tail = std::min(1.0, (kLength - t) / 0.03);
        mono[std::size_t(i)] = float(kLevel * v * tail);
    }
    auto out = convertSamples(reinterpret_cast<const Uint8*>(mono.data()), mono.size() * sizeof(float),
                              AUDIO_F32SYS, 1, device.freq, device);
    return out ? std::move(*out) : std::vector<Uint8>{};
}

} // namespace vexa
