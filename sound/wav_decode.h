#pragma once

#include <SDL_audio.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

// Turns the bytes of a WAV file into samples in the device's format (its freq, format and
// channels), ready to be copied to the device as they are. Mono and stereo files of any
// encoding SDL decodes are accepted; everything else, and a file too short to fill one frame at
// the device's rate, gives nullopt, and `why` (when given) a short reason for the log. Needs no
// audio device and no SDL_Init.
std::optional<std::vector<Uint8>> decodeWav(const Uint8* data, std::size_t size, const SDL_AudioSpec& device,
                                            std::string* why = nullptr);

// Converts interleaved samples between formats with SDL_AudioStream; nullopt if SDL cannot.
std::optional<std::vector<Uint8>> convertSamples(const Uint8* data, std::size_t size,
                                                 SDL_AudioFormat fromFormat, int fromChannels, int fromRate,
                                                 const SDL_AudioSpec& device);

} // namespace vexa
