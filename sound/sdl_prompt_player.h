#pragma once

#include "sound/prompt_player.h"

#include <SDL_audio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexa {

// Plays prompts on the default audio device through SDL. Files are read and decoded on a worker
// thread so that play() costs the GUI thread only a lock and a notify; the newest request always
// wins, and one that is overtaken while being decoded is dropped, never queued.
class SdlPromptPlayer final : public PromptPlayer {
public:
    SdlPromptPlayer() = default; // no SDL here: the window's first frame must not wait for audio
    ~SdlPromptPlayer() override;
    SdlPromptPlayer(const SdlPromptPlayer&) = delete;
    SdlPromptPlayer& operator=(const SdlPromptPlayer&) = delete;

    // Starts SDL audio and opens the device; on failure says so once on stderr and goes on
    // silently. Called again once the device is open, it does nothing; while silent, it looks for
    // a device again if the last look is retryAfter old: a sound card may appear after the panel
    // starts (probed late at boot, or plugged in). play() calls it.
    void open();

    void play(const QString& path) override;

    // The device's format once open() succeeded; nullopt while closed or silent.
    std::optional<SDL_AudioSpec> deviceSpec() const;

    // Called on the audio thread when the first samples of the newest prompt (or of the chime
    // standing in for it) go to the device. Keep it short: the device waits for it.
    void setOnFirstBlock(std::function<void()> callback);

    // Returns once the worker has nothing left to read or decode. For tests and benchmarks.
    void waitIdle();

    // After this long with nothing to play the device is closed, so that an idle panel costs
    // nothing (SDL's audio thread wakes at every period, paused or not); the next prompt opens
    // it again. Five seconds unless told.
    void setQuietClose(std::chrono::milliseconds after) { quietClose_ = after; }
    // How long a silent player waits before it looks for a device again; ten seconds unless told.
    void setRetryAfter(std::chrono::milliseconds after) { retryAfter_ = after; }
    bool deviceOpen();

private:
    using Samples = std::shared_ptr<const std::vector<Uint8>>;
    struct Request {
        QString path;
        std::uint64_t generation;
    };
    enum class State { Closed, Open, Silent };

    static void fillCallback(void* self, Uint8* stream, int length);
    void fill(Uint8* stream, int length);
    void work();
    bool openDevice(); // worker (or open(), before the worker starts), under deviceMutex_
    void closeDeviceIfQuiet();
    Samples load(const QString& path, std::string& why) const;
    bool install(Samples samples, std::uint64_t generation);

    State state_ = State::Closed;
    std::chrono::steady_clock::time_point lookedAt_; // the last look for a device, while silent
    std::chrono::milliseconds retryAfter_{10000};
    std::mutex deviceMutex_;       // held to open or close the device, and by others to use it
    SDL_AudioDeviceID device_ = 0; // 0 while closed; opened and closed by the worker only
    SDL_AudioSpec spec_{};
    Samples chime_;

    std::thread worker_;
    std::mutex mutex_; // guards request_, busy_, stopping_
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Request> request_;
    bool busy_ = false;
    bool stopping_ = false;
    std::atomic<std::uint64_t> generation_{0};

    // Shared with the audio callback; touched only under SDL_LockAudioDevice (or before the
    // device starts).
    Samples current_;
    std::size_t position_ = 0;
    bool firstBlockPending_ = false;
    std::atomic<bool> drained_{true}; // nothing left to play
    std::chrono::milliseconds quietClose_{5000};
    std::optional<std::chrono::steady_clock::time_point> quietSince_; // worker only
    std::function<void()> onFirstBlock_;
};

} // namespace vexa
