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
    void setQuietClose(std::chrono::milliseconds after) { m_quietClose = after; }
    // How long a silent player waits before it looks for a device again; ten seconds unless told.
    void setRetryAfter(std::chrono::milliseconds after) { m_retryAfter = after; }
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
    bool openDevice(); // worker (or open(), before the worker starts), under m_deviceMutex
    void closeDeviceIfQuiet();
    Samples load(const QString& path, std::string& why) const;
    bool install(Samples samples, std::uint64_t generation);

    State m_state = State::Closed;
    std::chrono::steady_clock::time_point m_lookedAt; // the last look for a device, while silent
    std::chrono::milliseconds m_retryAfter{10000};
    std::mutex m_deviceMutex;       // held to open or close the device, and by others to use it
    SDL_AudioDeviceID m_device = 0; // 0 while closed; opened and closed by the worker only
    SDL_AudioSpec m_spec{};
    Samples m_chime;

    std::thread m_worker;
    std::mutex m_mutex; // guards m_request, m_busy, m_stopping
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Request> m_request;
    bool m_busy = false;
    bool m_stopping = false;
    std::atomic<std::uint64_t> m_generation{0};

    // Shared with the audio callback; touched only under SDL_LockAudioDevice (or before the
    // device starts).
    Samples m_current;
    std::size_t m_position = 0;
    bool m_firstBlockPending = false;
    std::atomic<bool> m_drained{true}; // nothing left to play
    std::chrono::milliseconds m_quietClose{5000};
    std::optional<std::chrono::steady_clock::time_point> m_quietSince; // worker only
    std::function<void()> m_onFirstBlock;
};

} // namespace vexa
