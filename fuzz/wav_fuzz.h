#pragma once

// Shared by the libFuzzer target and the replay test, so that both read an input the same way
// and hold decodeWav to the same promises.

#include "sound/wav_decode.h"

#include <SDL.h>
#include <SDL_audio.h>

#include <array>
#include <cstddef>
#include <string>

namespace vexa::fuzz {

struct DeviceFormat {
    const char* name;
    int freq;
    SDL_AudioFormat format;
    Uint8 channels;

    SDL_AudioSpec sdlFormat() const {
        SDL_AudioSpec s{};
        s.freq = freq;
        s.format = format;
        s.channels = channels;
        return s;
    }
};

// The player asks for 48 kHz S16 stereo but lets SDL hand back what the sound server prefers,
// so every common rate, both common sample types and both channel counts can reach
// decodeWav; the last four rows reach SDL's rarer converters and the rate extremes.
inline constexpr std::array<DeviceFormat, 16> kDeviceFormats{{
    {"48000_s16_stereo", 48000, AUDIO_S16SYS, 2},
    {"48000_f32_stereo", 48000, AUDIO_F32SYS, 2},
    {"48000_s16_mono", 48000, AUDIO_S16SYS, 1},
    {"48000_f32_mono", 48000, AUDIO_F32SYS, 1},
    {"44100_s16_stereo", 44100, AUDIO_S16SYS, 2},
    {"44100_f32_stereo", 44100, AUDIO_F32SYS, 2},
    {"44100_s16_mono", 44100, AUDIO_S16SYS, 1},
    {"44100_f32_mono", 44100, AUDIO_F32SYS, 1},
    {"22050_s16_stereo", 22050, AUDIO_S16SYS, 2},
    {"22050_f32_stereo", 22050, AUDIO_F32SYS, 2},
    {"22050_s16_mono", 22050, AUDIO_S16SYS, 1},
    {"22050_f32_mono", 22050, AUDIO_F32SYS, 1},
    {"96000_s32_stereo", 96000, AUDIO_S32SYS, 2},
    {"16000_u8_mono", 16000, AUDIO_U8, 1},
    {"8000_s16msb_stereo", 8000, AUDIO_S16MSB, 2},
    {"192000_f32_stereo", 192000, AUDIO_F32SYS, 2},
}};

// A fuzz input is one byte choosing the device format, then the bytes of the file.
struct FuzzInput {
    const DeviceFormat& device;
    const Uint8* file;
    std::size_t size;
};

inline FuzzInput splitInput(const Uint8* data, std::size_t size) {
    if (size == 0)
        return {kDeviceFormats[0], data, 0};
    return {kDeviceFormats[data[0] % kDeviceFormats.size()], data + 1, size - 1};
}

struct Verdict {
    std::string fault; // empty while decodeWav keeps its promises
    bool decoded = false;
    std::string why;       // decodeWav's reason for a refusal
    std::size_t bytes = 0; // length of the samples it returned
};

// The player copies the samples to the device as they are, a frame at a time: a tail shorter
// than a frame would shift every later sample into the wrong channel. A refusal must carry a
// reason, because the player logs it when it plays the chime instead. And decodeWav needs no
// SDL_Init: were it to start a subsystem itself, a tool that only decodes would open audio
// behind its caller's back.
inline Verdict judgeDecode(const Uint8* file, std::size_t size, const SDL_AudioSpec& device) {
    Verdict v;
    const Uint32 started = SDL_WasInit(0);
    const auto samples = decodeWav(file, size, device, &v.why);
    if (const Uint32 now = SDL_WasInit(0); now & ~started) {
        v.fault = "started SDL subsystems " + std::to_string(now & ~started);
        return v;
    }
    if (!samples) {
        if (v.why.empty())
            v.fault = "refused without a reason";
        return v;
    }
    v.decoded = true;
    v.bytes = samples->size();
    // A file with no samples is refused and the chime plays; one whose samples come to nothing
    // at the device's rate must be too, not played as silence.
    if (v.bytes == 0) {
        v.fault = "decoded to no samples at all";
        return v;
    }
    const std::size_t frameSize = std::size_t(SDL_AUDIO_BITSIZE(device.format) / 8) * device.channels;
    if (v.bytes % frameSize != 0)
        v.fault = std::to_string(v.bytes) + " bytes is not a whole number of " + std::to_string(frameSize) +
                  "-byte device frames";
    return v;
}

} // namespace vexa::fuzz
