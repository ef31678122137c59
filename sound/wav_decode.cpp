#include "sound/wav_decode.h"

#include <SDL_error.h>
#include <SDL_rwops.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace vexa {
namespace {

Uint32 readLe32(const Uint8* p) {
    return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16 | Uint32(p[3]) << 24;
}

bool fail(std::string* why, std::string reason) {
    if (why)
        *why = std::move(reason);
    return false;
}

// SDL_LoadWAV_RW allocates the length a chunk header declares before reading the chunk, so a
// 50-byte file claiming a 4 GiB data chunk would cost 4 GiB, and SDL quietly plays what is left
// of a truncated file. Walking the chunk headers up to the data chunk and holding every declared
// length to the bytes at hand rules out both; reading the format stays SDL's job.
bool declaredSizesFit(const Uint8* data, std::size_t size, std::string* why) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return fail(why, "not a RIFF/WAVE file");
    if (readLe32(data + 4) > size - 8)
        return fail(why, "truncated: the RIFF header declares more bytes than the file has");
    std::size_t pos = 12;
    while (pos + 8 <= size) {
        const std::size_t length = readLe32(data + pos + 4);
        if (length > size - pos - 8)
            return fail(why, "truncated: the '" + std::string(reinterpret_cast<const char*>(data + pos), 4) +
                                 "' chunk runs past the end of the file");
        if (std::memcmp(data + pos, "data", 4) == 0)
            return true;
        pos += 8 + length + (length & 1);
    }
    return fail(why, "no data chunk");
}

struct SdlFree {
    void operator()(Uint8* p) const { SDL_FreeWAV(p); }
};
struct StreamFree {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};

// Prompts last seconds; anything longer is a broken header or the wrong file, and refusing it
// bounds what a hostile file can make the decoder allocate.
constexpr int kMaxPromptSeconds = 120;
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 192000;

} // namespace

std::optional<std::vector<Uint8>> convertSamples(const Uint8* data, std::size_t size,
                                                 SDL_AudioFormat fromFormat, int fromChannels, int fromRate,
                                                 const SDL_AudioSpec& device) {
    if (fromRate < kMinRate || fromRate > kMaxRate || device.freq < kMinRate || device.freq > kMaxRate ||
        device.channels == 0)
        return std::nullopt;
    const std::size_t frameSize = std::size_t(SDL_AUDIO_BITSIZE(fromFormat) / 8) * std::size_t(fromChannels);
    if (frameSize == 0 || size > std::size_t(INT_MAX / 2))
        return std::nullopt;
    std::unique_ptr<SDL_AudioStream, StreamFree> stream(SDL_NewAudioStream(
        fromFormat, Uint8(fromChannels), fromRate, device.format, device.channels, device.freq));
    if (!stream)
        return std::nullopt;
    // SDL refuses partial frames; a file cut mid-frame loses at most that frame.
    const std::size_t frames = size / frameSize;
    if (frames > 0 && SDL_AudioStreamPut(stream.get(), data, int(frames * frameSize)) != 0)
        return std::nullopt;
    // SDL 2.26's resampler holds back its last 512 input frames (more when downsampling) and a
    // flush after one large put never releases them, cutting every prompt short. A quarter
    // second of silence pushes them out; it is trimmed off again below.
    const std::vector<Uint8> silence(std::size_t(fromRate / 4 + 1024) * frameSize,
                                     SDL_AUDIO_ISSIGNED(fromFormat) ? 0x00 : 0x80);
    if (SDL_AudioStreamPut(stream.get(), silence.data(), int(silence.size())) != 0 ||
        SDL_AudioStreamFlush(stream.get()) != 0)
        return std::nullopt;
    const std::size_t deviceFrameSize = std::size_t(SDL_AUDIO_BITSIZE(device.format) / 8) * device.channels;
    const std::size_t wanted =
        std::size_t((Uint64(frames) * Uint64(device.freq) + Uint64(fromRate) / 2) / Uint64(fromRate)) *
        deviceFrameSize;
    std::vector<Uint8> out(std::min(wanted, std::size_t(SDL_AudioStreamAvailable(stream.get()))));
    if (!out.empty()) {
        const int got = SDL_AudioStreamGet(stream.get(), out.data(), int(out.size()));
        if (got < 0)
            return std::nullopt;
        out.resize(std::size_t(got));
    }
    return out;
}

std::optional<std::vector<Uint8>> decodeWav(const Uint8* data, std::size_t size, const SDL_AudioSpec& device,
                                            std::string* why) {
    if (size == 0) {
        fail(why, "empty file");
        return std::nullopt;
    }
    if (size > std::size_t(INT_MAX)) {
        fail(why, "file too large");
        return std::nullopt;
    }
    if (!declaredSizesFit(data, size, why))
        return std::nullopt;

    SDL_AudioSpec spec{};
    Uint8* raw = nullptr;
    Uint32 rawLength = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data, int(size)), 1, &spec, &raw, &rawLength)) {
        fail(why, SDL_GetError());
        return std::nullopt;
    }
    const std::unique_ptr<Uint8, SdlFree> samples(raw);

    if (spec.channels < 1 || spec.channels > 2) {
        fail(why, std::to_string(spec.channels) + " channels (mono or stereo only)");
        return std::nullopt;
    }
    if (spec.freq < kMinRate || spec.freq > kMaxRate) {
        fail(why, "unsupported sample rate " + std::to_string(spec.freq) + " Hz");
        return std::nullopt;
    }
    const std::size_t frameSize = std::size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    const std::size_t frames = rawLength / frameSize;
    if (frames == 0) {
        fail(why, "no samples");
        return std::nullopt;
    }
    if (frames > std::size_t(kMaxPromptSeconds) * std::size_t(spec.freq)) {
        fail(why, "longer than " + std::to_string(kMaxPromptSeconds) + " s");
        return std::nullopt;
    }
    auto out = convertSamples(raw, rawLength, spec.format, spec.channels, spec.freq, device);
    if (!out) {
        fail(why, std::string("cannot convert to the device format: ") + SDL_GetError());
        return std::nullopt;
    }
    // A few frames at a high rate can round to nothing at a lower device rate; played, that is
    // silence where the chime should say the prompt is broken.
    if (out->empty()) {
        fail(why, "no samples at the device's rate");
        return std::nullopt;
    }
    return out;
}

} // namespace vexa
