#include "sound/sdl_prompt_player.h"

#include "io/log.h"
#include "io/printable.h"
#include "io/regular_file.h"
#include "sound/alert_chime.h"
#include "sound/wav_decode.h"

#include <QFile>

#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

namespace vexa {
namespace {

// Well past any prompt (a minute of 48 kHz stereo is 11 MB); a bigger file is not one of ours,
// and reading it whole would only waste memory.
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

// The whole of a prompt file, if it is a regular file of at most kMaxFileBytes. Anything else
// lying beside the program under a prompt's name is refused before a byte is read: a FIFO would
// hold the worker until a writer came, and a device such as /dev/zero never ends (and its size
// reads as 0, so no size check up front would catch it).
std::optional<QByteArray> readPromptFile(const QString& path, std::string& why) {
    QByteArray bytes;
    QString reason;
    if (readRegularFile(path, kMaxFileBytes, bytes, &reason) != FileRead::Ok) {
        why = reason.toStdString();
        return std::nullopt;
    }
    return bytes;
}

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib writes its own complaints straight to standard error: on a machine without a sound
// card, eight lines of configuration errors before SDL gives up and the panel says, once, that it
// goes on silently. The handler is set on the library SDL is about to load, before it does: the
// same copy, kept loaded by this handle, which is never closed.
void quietAlsa() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && *driver && !strcasestr(driver, "alsa"))
        return;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return; // then SDL cannot use ALSA either
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (const auto setHandler =
            reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(&ignoreAlsaError);
}

} // namespace

SdlPromptPlayer::~SdlPromptPlayer() {
    if (m_state != State::Open)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlPromptPlayer::open() {
    const auto now = std::chrono::steady_clock::now();
    if (m_state == State::Open || (m_state == State::Silent && now - m_lookedAt < m_retryAfter))
        return;
    const bool lookingAgain = m_state == State::Silent;
    m_lookedAt = now;
    // Starting audio starts SDL's event layer too, whose SIGINT/SIGTERM handlers would turn a
    // Ctrl+C into an SDL_QUIT event that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Vexa Panel");

    quietAlsa();

    const auto goSilent = [this, lookingAgain] {
        if (!lookingAgain)
            qCWarning(lcSound).noquote()
                << QStringLiteral("no audio device (%1); the panel goes on silently, and looks again when it "
                                  "has something to say.")
                       .arg(printable(QString::fromUtf8(SDL_GetError())));
        m_state = State::Silent;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        goSilent();
        return;
    }
    if (!openDevice()) {
        goSilent();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_chime = std::make_shared<const std::vector<Uint8>>(alertChime(m_spec));
    m_state = State::Open;
    if (lookingAgain)
        qCWarning(lcSound).noquote() << QStringLiteral(
            "an audio device is there now; the panel speaks again.");
    m_worker = std::thread(&SdlPromptPlayer::work, this);
}

bool SdlPromptPlayer::openDevice() {
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // 512 frames is about 11 ms at 48 kHz: a touch is heard at once, yet the callback is not
    // woken so often that a busy GUI makes it stutter.
    want.samples = 512;
    want.callback = &SdlPromptPlayer::fillCallback;
    want.userdata = this;
    // Opened again, the device keeps the first one's format exactly, so that the chime and the
    // samples made for it still fit.
    const bool reopening = m_chime != nullptr;
    if (reopening) {
        want.freq = m_spec.freq;
        want.format = m_spec.format;
        want.channels = m_spec.channels;
        want.samples = m_spec.samples;
    }
    const int changes = reopening ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE;
    SDL_AudioSpec got{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, changes);
    if (m_device == 0)
        return false;
    if (!reopening)
        m_spec = got;
    m_drained = true;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlPromptPlayer::closeDeviceIfQuiet() {
    if (m_device == 0 || !m_drained) {
        m_quietSince.reset();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_quietSince) {
        m_quietSince = now;
        return;
    }
    if (now - *m_quietSince < m_quietClose)
        return;
    std::lock_guard device(m_deviceMutex);
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_current.reset();
    m_quietSince.reset();
}

bool SdlPromptPlayer::deviceOpen() {
    std::lock_guard device(m_deviceMutex);
    return m_device != 0;
}

void SdlPromptPlayer::play(const QString& path) {
    open();
    if (m_state != State::Open)
        return;
    // Bumping the generation in the same locked step as the clear leaves no moment where the
    // worker could slip in a prompt that this call has overtaken.
    Samples stopped;
    std::uint64_t generation = 0;
    {
        std::lock_guard device(m_deviceMutex);
        if (m_device != 0)
            SDL_LockAudioDevice(m_device);
        generation = ++m_generation;
        std::swap(stopped, m_current);
        if (m_device != 0)
            SDL_UnlockAudioDevice(m_device);
    }
    {
        std::lock_guard lock(m_mutex);
        m_request = Request{path, generation};
    }
    m_wake.notify_one();
}

std::optional<SDL_AudioSpec> SdlPromptPlayer::deviceSpec() const {
    if (m_state != State::Open)
        return std::nullopt;
    return m_spec;
}

void SdlPromptPlayer::setOnFirstBlock(std::function<void()> callback) {
    if (m_state != State::Open) {
        m_onFirstBlock = std::move(callback);
        return;
    }
    std::lock_guard device(m_deviceMutex);
    if (m_device != 0)
        SDL_LockAudioDevice(m_device);
    std::swap(m_onFirstBlock, callback);
    if (m_device != 0)
        SDL_UnlockAudioDevice(m_device);
}

void SdlPromptPlayer::waitIdle() {
    if (m_state != State::Open)
        return;
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy && !m_request; });
}

void SdlPromptPlayer::fillCallback(void* self, Uint8* stream, int length) {
    static_cast<SdlPromptPlayer*>(self)->fill(stream, length);
}

void SdlPromptPlayer::fill(Uint8* stream, int length) {
    std::size_t copied = 0;
    if (m_current && m_position < m_current->size()) {
        copied = std::min(std::size_t(length), m_current->size() - m_position);
        std::memcpy(stream, m_current->data() + m_position, copied);
        m_position += copied;
        if (m_firstBlockPending) {
            m_firstBlockPending = false;
            if (m_onFirstBlock)
                m_onFirstBlock();
        }
    }
    if (!m_current || m_position >= m_current->size())
        m_drained = true;
    std::memset(stream + copied, m_spec.silence, std::size_t(length) - copied);
}

void SdlPromptPlayer::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto due = [this] { return m_stopping || m_request.has_value(); };
        // While the device is open, look in now and then (twice per quiet spell) to close it
        // once it has been quiet.
        if (m_device != 0) {
            if (!m_wake.wait_for(lock, m_quietClose / 2, due)) {
                closeDeviceIfQuiet();
                continue;
            }
        } else {
            m_wake.wait(lock, due);
        }
        if (m_stopping)
            return;
        const Request request = std::move(*m_request);
        m_request.reset();
        m_busy = true;
        lock.unlock();

        if (request.generation == m_generation && m_device == 0) {
            std::lock_guard device(m_deviceMutex);
            if (!openDevice())
                qCWarning(lcSound).noquote()
                    << QStringLiteral("the audio device cannot be opened again (%1).")
                           .arg(printable(QString::fromUtf8(SDL_GetError())));
        }
        if (request.generation == m_generation && m_device != 0) {
            std::string why;
            Samples samples;
            // A file the size of the limit, on a panel short of memory, fails like any bad
            // file: thrown out of this thread, it would end the panel.
            try {
                samples = load(request.path, why);
            } catch (const std::bad_alloc&) {
                why = "not enough memory to read it";
            }
            const bool fallback = !samples;
            // Each unplayable file is told once, however often it is asked for.
            if (install(fallback ? m_chime : std::move(samples), request.generation) && fallback)
                warnOnce(lcSound, QStringLiteral("prompt ") + request.path,
                         QStringLiteral("cannot play %1 (%2); playing the alert chime instead.")
                             .arg(printable(request.path), printable(QString::fromStdString(why))));
        }

        lock.lock();
        m_busy = false;
        if (!m_request)
            m_idle.notify_all();
    }
}

SdlPromptPlayer::Samples SdlPromptPlayer::load(const QString& path, std::string& why) const {
    const std::optional<QByteArray> bytes = readPromptFile(path, why);
    if (!bytes)
        return nullptr;
    auto samples = decodeWav(reinterpret_cast<const Uint8*>(bytes->constData()), std::size_t(bytes->size()),
                             m_spec, &why);
    if (!samples)
        return nullptr;
    return std::make_shared<const std::vector<Uint8>>(std::move(*samples));
}

bool SdlPromptPlayer::install(Samples samples, std::uint64_t generation) {
    std::lock_guard device(m_deviceMutex);
    SDL_LockAudioDevice(m_device);
    const bool latest = generation == m_generation;
    if (latest) {
        std::swap(m_current, samples);
        m_position = 0;
        m_firstBlockPending = true;
        m_drained = false;
    }
    SDL_UnlockAudioDevice(m_device);
    return latest;
}

} // namespace vexa
