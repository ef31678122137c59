#pragma once

#include <SDL_audio.h>

#include <vector>

namespace vexa {

// The panel's own two-tone chime, played when a prompt cannot be: about half a second of
// samples in the device's format. Empty if the format is one SDL cannot convert to.
std::vector<Uint8> alertChime(const SDL_AudioSpec& device);

} // namespace vexa
