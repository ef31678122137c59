#include "sound/sdl_prompt_player.h"

#include "io/printable.h"
#include "io/regular_file.h"
#include "io/warn.h"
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
    if (state_ != State::Open)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlPromptPlayer::open() {
    const auto now = std::chrono::steady_clock::now();
    if (state_ == State::Open || (state_ == State::Silent && now - lookedAt_ < retryAfter_))
        return;
    const bool lookingAgain = state_ == State::Silent;
    lookedAt_ = now;
    // Starting audio starts SDL's event layer too, whose SIGINT/SIGTERM handlers would turn a
    // Ctrl+C into an SDL_QUIT event that nobody reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Vexa Panel");

    quietAlsa();

    const auto goSilent = [this, lookingAgain] {
        if (!lookingAgain)
            warn(QStringLiteral("no audio device (%1); the panel goes on silently, and looks again when it "
                                "has something to say.")
                     .arg(printable(QString::fromUtf8(SDL_GetError()))));
        state_ = State::Silent;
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
    chime_ = std::make_shared<const std::vector<Uint8>>(alertChime(spec_));
    state_ = State::Open;
    if (lookingAgain)
        warn(QStringLiteral("an audio device is there now; the panel speaks again."));
    worker_ = std::thread(&SdlPromptPlayer::work, this);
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
    const bool reopening = chime_ != nullptr;
    if (reopening) {
        want.freq = spec_.freq;
        want.format = spec_.format;
        want.channels = spec_.channels;
        want.samples = spec_.samples;
    }
    const int changes = reopening ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, changes);
    if (device_ == 0)
        return false;
    if (!reopening)
        spec_ = got;
    drained_ = true;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlPromptPlayer::closeDeviceIfQuiet() {
    if (device_ == 0 || !drained_) {
        quietSince_.reset();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!quietSince_) {
        quietSince_ = now;
        return;
    }
    if (now - *quietSince_ < quietClose_)
        return;
    std::lock_guard device(deviceMutex_);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    current_.reset();
    quietSince_.reset();
}

bool SdlPromptPlayer::deviceOpen() {
    std::lock_guard device(deviceMutex_);
    return device_ != 0;
}

void SdlPromptPlayer::play(const QString& path) {
    open();
    if (state_ != State::Open)
        return;
    // Bumping the generation in the same locked step as the clear leaves no moment where the
    // worker could slip in a prompt that this call has overtaken.
    Samples stopped;
    std::uint64_t generation = 0;
    {
        std::lock_guard device(deviceMutex_);
        if (device_ != 0)
            SDL_LockAudioDevice(device_);
        generation = ++generation_;
        std::swap(stopped, current_);
        if (device_ != 0)
            SDL_UnlockAudioDevice(device_);
    }
    {
        std::lock_guard lock(mutex_);
        request_ = Request{path, generation};
    }
    wake_.notify_one();
}

std::optional<SDL_AudioSpec> SdlPromptPlayer::deviceSpec() const {
    if (state_ != State::Open)
        return std::nullopt;
    return spec_;
}

void SdlPromptPlayer::setOnFirstBlock(std::function<void()> callback) {
    if (state_ != State::Open) {
        onFirstBlock_ = std::move(callback);
        return;
    }
    std::lock_guard device(deviceMutex_);
    if (device_ != 0)
        SDL_LockAudioDevice(device_);
    std::swap(onFirstBlock_, callback);
    if (device_ != 0)
        SDL_UnlockAudioDevice(device_);
}

void SdlPromptPlayer::waitIdle() {
    if (state_ != State::Open)
        return;
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !busy_ && !request_; });
}

void SdlPromptPlayer::fillCallback(void* self, Uint8* stream, int length) {
    static_cast<SdlPromptPlayer*>(self)->fill(stream, length);
}

void SdlPromptPlayer::fill(Uint8* stream, int length) {
    std::size_t copied = 0;
    if (current_ && position_ < current_->size()) {
        copied = std::min(std::size_t(length), current_->size() - position_);
        std::memcpy(stream, current_->data() + position_, copied);
        position_ += copied;
        if (firstBlockPending_) {
            firstBlockPending_ = false;
            if (onFirstBlock_)
                onFirstBlock_();
        }
    }
    if (!current_ || position_ >= current_->size())
        drained_ = true;
    std::memset(stream + copied, spec_.silence, std::size_t(length) - copied);
}

void SdlPromptPlayer::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto due = [this] { return stopping_ || request_.has_value(); };
        // While the device is open, look in now and then (twice per quiet spell) to close it
        // once it has been quiet.
        if (device_ != 0) {
            if (!wake_.wait_for(lock, quietClose_ / 2, due)) {
                closeDeviceIfQuiet();
                continue;
            }
        } else {
            wake_.wait(lock, due);
        }
        if (stopping_)
            return;
        const Request request = std::move(*request_);
        request_.reset();
        busy_ = true;
        lock.unlock();

        if (request.generation == generation_ && device_ == 0) {
            std::lock_guard device(deviceMutex_);
            if (!openDevice())
                warn(QStringLiteral("the audio device cannot be opened again (%1).")
                         .arg(printable(QString::fromUtf8(SDL_GetError()))));
        }
        if (request.generation == generation_ && device_ != 0) {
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
            if (install(fallback ? chime_ : std::move(samples), request.generation) && fallback)
                warnOnce(QStringLiteral("prompt ") + request.path,
                         QStringLiteral("cannot play %1 (%2); playing the alert chime instead.")
                             .arg(printable(request.path), printable(QString::fromStdString(why))));
        }

        lock.lock();
        busy_ = false;
        if (!request_)
            idle_.notify_all();
    }
}

SdlPromptPlayer::Samples SdlPromptPlayer::load(const QString& path, std::string& why) const {
    const std::optional<QByteArray> bytes = readPromptFile(path, why);
    if (!bytes)
        return nullptr;
    auto samples = decodeWav(reinterpret_cast<const Uint8*>(bytes->constData()), std::size_t(bytes->size()),
                             spec_, &why);
    if (!samples)
        return nullptr;
    return std::make_shared<const std::vector<Uint8>>(std::move(*samples));
}

bool SdlPromptPlayer::install(Samples samples, std::uint64_t generation) {
    std::lock_guard device(deviceMutex_);
    SDL_LockAudioDevice(device_);
    const bool latest = generation == generation_;
    if (latest) {
        std::swap(current_, samples);
        position_ = 0;
        firstBlockPending_ = true;
        drained_ = false;
    }
    SDL_UnlockAudioDevice(device_);
    return latest;
}

} // namespace vexa
