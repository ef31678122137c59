// The sound module's entry point; the rest of the module is the SDL player.
#include "sound/sdl_prompt_player.h"
#include "sound/sound_module.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) vexa::PromptPlayer* vexa_sound_open_player_3() {
    auto player = std::make_unique<vexa::SdlPromptPlayer>();
    player->open();
    return player.release();
}
