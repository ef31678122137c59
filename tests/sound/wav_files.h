/*
 * Builds WAV files byte by byte for the sound tests and reads decoded output back as numbers.
 * WavLayout holds every header field, makeWav writes them little-endian in a fixed order, filling
 * unset sizes from the rest, and toneWav fills a layout with a sine. firstChannel and rms turn
 * device-format bytes into a loudness, and deviceFormat builds the SDL_AudioSpec that both the
 * decoder and the readers take.
 */
#pragma once

#include <SDL_audio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace vexa::testing {

// The fields of a plain PCM WAV file, each free to be set to nonsense. Sizes left empty are
// filled in truthfully.
struct WavLayout {
    std::string riff = "RIFF";
    std::optional<std::uint32_t> riffSize;
    std::string form = "WAVE";
    std::uint32_t fmtSize = 16;
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    std::optional<std::uint16_t> blockAlign;
    bool withData = true;
    std::optional<std::uint32_t> dataSize;
    // 1600 bytes: 800 frames, or 0.1 s, at the default 16-bit mono 8000 Hz.
    std::vector<Uint8> samples = std::vector<Uint8>(1600, 0x10);
};

// The fmt body is always written as 16 bytes whatever fmtSize says, so a changed fmtSize makes the
// header disagree with what follows it.
inline std::vector<Uint8> makeWav(const WavLayout& w) {
    std::vector<Uint8> out;
    const auto tag = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    const auto u16 = [&](std::uint16_t v) { out.insert(out.end(), {Uint8(v), Uint8(v >> 8)}); };
    const auto u32 = [&](std::uint32_t v) {
        out.insert(out.end(), {Uint8(v), Uint8(v >> 8), Uint8(v >> 16), Uint8(v >> 24)});
    };
    // The data chunk's 8-byte header plus its samples, or nothing when the file has no data chunk.
    const std::uint32_t dataBytes = w.withData ? 8 + std::uint32_t(w.samples.size()) : 0;
    // channels * bits / 8 uses integer division: 12-bit mono gives 1.
    const std::uint16_t align = w.blockAlign.value_or(std::uint16_t(w.channels * w.bits / 8));
    tag(w.riff);
    // 4 for WAVE, 8 and 16 for the fmt chunk, then the data chunk: 1636 for the default layout,
    // whose file is 1644 bytes.
    u32(w.riffSize.value_or(4 + 8 + 16 + dataBytes));
    tag(w.form);
    tag("fmt ");
    u32(w.fmtSize);
    u16(w.formatTag);
    u16(w.channels);
    u32(w.rate);
    u32(w.rate * align);
    u16(align);
    u16(w.bits);
    if (w.withData) {
        tag("data");
        u32(w.dataSize.value_or(std::uint32_t(w.samples.size())));
        out.insert(out.end(), w.samples.begin(), w.samples.end());
    }
    return out;
}

// A sine of the given amplitude (1 = full scale) on every channel, as 8-bit unsigned or
// 16-bit signed PCM, the two encodings prompts come in.
inline std::vector<Uint8> toneWav(double hz, double seconds, int rate, int bits, int channels,
                                  double amplitude = 0.5) {
    WavLayout w;
    w.rate = std::uint32_t(rate);
    w.bits = std::uint16_t(bits);
    w.channels = std::uint16_t(channels);
    w.samples.clear();
    // lround rounds halves away from zero: 0.25 s at 22050 Hz is 5512.5, giving 5513 frames.
    const int frames = int(std::lround(seconds * rate));
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * i / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                // Silence sits at 128: v = 0.5 gives lround(191.5) = 192.
                w.samples.push_back(Uint8(std::lround(128 + 127 * v)));
            } else {
                // Stored as two's complement, low byte first: v = -0.5 gives -16384, written 0x00
                // then 0xC0.
                const auto s = std::uint16_t(std::int16_t(std::lround(32767 * v)));
                w.samples.insert(w.samples.end(), {Uint8(s), Uint8(s >> 8)});
            }
        }
    }
    return makeWav(w);
}

// The first channel of device-format samples, as floats in [-1, 1].
inline std::vector<float> firstChannel(const std::vector<Uint8>& bytes, const SDL_AudioSpec& spec) {
    // Only the first sample of each frame is read, and a trailing partial frame is ignored.
    const std::size_t sampleSize = SDL_AUDIO_BITSIZE(spec.format) / 8;
    const std::size_t frameSize = sampleSize * spec.channels;
    std::vector<float> out;
    for (std::size_t at = 0; at + frameSize <= bytes.size(); at += frameSize) {
        if (spec.format == AUDIO_F32SYS) {
            float v;
            std::memcpy(&v, &bytes[at], sizeof v);
            out.push_back(v);
        } else if (spec.format == AUDIO_S16SYS) {
            std::int16_t v;
            std::memcpy(&v, &bytes[at], sizeof v);
            // Dividing by 32768 maps -32768 to exactly -1.
            out.push_back(float(v) / 32768.0f);
        } else {
            ADD_FAILURE() << "device format " << spec.format << " not handled by the test";
            return {};
        }
    }
    return out;
}

inline double rms(const float* x, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(x[i]) * x[i];
    // An empty range gives 0 instead of dividing by zero.
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline SDL_AudioSpec deviceFormat(int freq, SDL_AudioFormat format, int channels) {
    // Zeroing leaves every field but rate, format and channels at 0.
    SDL_AudioSpec spec{};
    spec.freq = freq;
    spec.format = format;
    spec.channels = Uint8(channels);
    return spec;
}

} // namespace vexa::testing
