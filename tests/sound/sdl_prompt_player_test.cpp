#include "goertzel.h"
#include "scoped_env.h"
#include "sound/sdl_prompt_player.h"
#include "wav_files.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <thread>

namespace vexa::testing {
namespace {

using namespace std::chrono_literals;

template <typename Pred> bool eventually(Pred done) {
    // Only a bound on a wait that normally ends in milliseconds, never a measure of speed.
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int lines(const std::string& text, const std::string& start) {
    int n = 0;
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        n += at == 0 || text[at - 1] == '\n';
    return n;
}

class PlayerTest : public ::testing::Test {
protected:
    QString file(const QString& name, const std::vector<Uint8>& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    QTemporaryDir dir_;
};

// SDL's disk driver writes what reaches the device to a file, in real time.
class PlayerOnDisk : public PlayerTest {
protected:
    // The output as one letter per 20 ms: '.' silence, 'a' the 440 Hz tone, 'b' the 1000 Hz
    // tone, '?' anything else (the chime, or a window where one sound gives way to another).
    std::string track() const {
        QFile f(outPath_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray raw = f.readAll();
        const auto format = player_.deviceSpec();
        if (!format)
            return {};
        const std::vector<float> x = firstChannel(std::vector<Uint8>(raw.begin(), raw.end()), *format);
        const std::size_t window = std::size_t(format->freq / 50);
        std::string letters;
        for (std::size_t at = 0; at + window <= x.size(); at += window) {
            const float* w = x.data() + at;
            if (rms(w, window) < 0.02) {
                letters += '.';
            } else if (toneShare(w, window, 440, format->freq) > 0.6) {
                letters += 'a';
            } else if (toneShare(w, window, 1000, format->freq) > 0.6) {
                letters += 'b';
            } else {
                letters += '?';
            }
        }
        return letters;
    }

    // Waits until the output so far matches `pattern` somewhere, and returns it.
    std::string waitForTrack(const char* pattern) const {
        const std::regex re(pattern);
        std::string t;
        eventually([&] { return std::regex_search(t = track(), re); });
        return t;
    }

    const QString outPath_ = dir_.filePath("device.raw");
    ScopedEnv driver_{"SDL_AUDIODRIVER", "disk"};
    ScopedEnv output_{"SDL_DISKAUDIOFILE", outPath_.toLocal8Bit()};
    SdlPromptPlayer player_;
};

// The 1000 Hz tone, then a tenth of a second of silence.
constexpr const char* kSecondEnded = R"(b[b?]*\.{5})";

TEST_F(PlayerOnDisk, OneTouchStartingTwoPromptsIsHeardAsTheSecondOnly) {
    const QString first = file("first.wav", toneWav(440, 1.0, 22050, 16, 1));
    const QString second = file("second.wav", toneWav(1000, 0.2, 22050, 16, 1));
    player_.open();

    player_.play(first);
    player_.play(second);

    const std::string t = waitForTrack(kSecondEnded);
    // The second prompt whole; of the first at most a stray block.
    EXPECT_TRUE(std::regex_match(t, std::regex(R"(\.*a{0,2}[.?]*b{9,11}\??\.+)"))) << t;
}

// A sound card probed after the panel started (late at boot, or plugged in): the panel is
// silent until then, and heard from the first prompt after, without a restart.
TEST_F(PlayerOnDisk, ADeviceThatAppearsLaterIsFoundAtTheNextPrompt) {
    const QString prompt = file("prompt.wav", toneWav(440, 0.3, 22050, 16, 1));
    player_.setRetryAfter(std::chrono::milliseconds(0));
    ::testing::internal::CaptureStderr();
    {
        const ScopedEnv none("SDL_AUDIODRIVER", "no-such-driver");
        player_.open();
        player_.play(prompt);
        player_.waitIdle();
        EXPECT_FALSE(player_.deviceSpec());
    }
    player_.play(prompt);
    const std::string heard = waitForTrack("aaaa");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(heard.find("aaaa"), std::string::npos) << heard;
    EXPECT_EQ(lines(err, "vexa-panel:"), 2) << err;
    EXPECT_NE(err.find("vexa-panel: no audio device"), std::string::npos) << err;
    EXPECT_NE(err.find("vexa-panel: an audio device is there now"), std::string::npos) << err;
}

TEST_F(PlayerOnDisk, ANewPromptCutsThePlayingOneShort) {
    player_.open();
    player_.play(file("first.wav", toneWav(440, 1.0, 44100, 16, 2)));
    waitForTrack("a");

    player_.play(file("second.wav", toneWav(1000, 0.2, 8000, 8, 1)));

    const std::string t = waitForTrack(kSecondEnded);
    // The first stops where the second starts, which plays whole, from its own start.
    EXPECT_TRUE(std::regex_match(t, std::regex(R"(\.*\??a{1,40}[.?]*b{9,11}\??\.+)"))) << t;
}

// A prompt's name beside the program may stand for anything. Each row makes one such thing and
// returns its path.
struct BadPrompt {
    const char* name;
    QString (*make)(const QDir& dir);
};

QString linkTo(const QDir& dir, const char* target) {
    const QString path = dir.filePath("link.wav");
    EXPECT_TRUE(QFile::link(QString::fromLatin1(target), path));
    return path;
}

QString writeFile(const QDir& dir, const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

const BadPrompt kBadPrompts[] = {
    {"missing", [](const QDir& dir) { return dir.filePath("missing.wav"); }},
    {"brokenLink", [](const QDir& dir) { return linkTo(dir, "/nonexistent/prompt.wav"); }},
    {"directory", [](const QDir& dir) { return dir.path(); }},
    {"empty", [](const QDir& dir) { return writeFile(dir, "empty.wav", {}); }},
    {"notWav", [](const QDir& dir) { return writeFile(dir, "text.wav", "hello\n"); }},
    // Nobody ever writes to it: opened as a file, it would hold the worker for good.
    {"fifo",
     [](const QDir& dir) {
         const QString path = dir.filePath("fifo.wav");
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         return path;
     }},
    // Endless, and its size reads as 0: read whole, it would grow until memory ran out.
    {"devZeroLink", [](const QDir& dir) { return linkTo(dir, "/dev/zero"); }},
    {"devNullLink", [](const QDir& dir) { return linkTo(dir, "/dev/null"); }},
    // Sparse: a size past the limit, without writing 33 MB.
    {"tooLarge",
     [](const QDir& dir) {
         QFile f(dir.filePath("large.wav"));
         EXPECT_TRUE(f.open(QIODevice::WriteOnly));
         EXPECT_TRUE(f.resize(33 * 1024 * 1024));
         return f.fileName();
     }},
};

// Runs `wait` with a bound; a worker stuck for good leaves nothing for the rest of the run to
// stand on, so the test binary stops there instead of hanging.
void settles(std::function<void()> wait, const std::string& what) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, wait = std::move(wait)] {
        wait();
        done->set_value();
    }).detach();
    if (finished.wait_for(10s) != std::future_status::ready) {
        // Standard output: the test may be capturing standard error.
        std::printf("FAIL: %s did not return within 10 s\n", what.c_str());
        std::fflush(stdout);
        std::abort();
    }
}

void PrintTo(const BadPrompt& prompt, std::ostream* out) {
    *out << prompt.name;
}

class UnplayableFile : public PlayerOnDisk, public ::testing::WithParamInterface<BadPrompt> {};

TEST_P(UnplayableFile, SoundsTheChimeNamesTheFileOnceAndTheNextPromptStillPlays) {
    const QString path = GetParam().make(QDir(dir_.path()));
    const QString good = file("good.wav", toneWav(440, 0.3, 22050, 16, 1));
    player_.open();
    ::testing::internal::CaptureStderr();

    player_.play(path);
    settles([this] { player_.waitIdle(); }, "the worker, after a bad prompt");
    player_.play(path);
    settles([this] { player_.waitIdle(); }, "the worker, after the same bad prompt again");

    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err, "vexa-panel:"), 1) << err;
    EXPECT_NE(err.find("vexa-panel: cannot play " + path.toStdString()), std::string::npos) << err;
    EXPECT_NE(err.find("alert chime"), std::string::npos) << err;
    EXPECT_TRUE(std::regex_search(waitForTrack("\\?{5}"), std::regex("\\?{5}")));

    player_.play(good);
    EXPECT_TRUE(std::regex_search(waitForTrack("\\?{5}[.?]*a{10}"), std::regex("\\?{5}[.?]*a{10}")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnplayableFile, ::testing::ValuesIn(kBadPrompts),
                         [](const ::testing::TestParamInfo<BadPrompt>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PlayerTest, ClosesAtOnceAfterEveryKindOfBadPrompt) {
    const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto player = std::make_unique<SdlPromptPlayer>();
    player->open();
    ::testing::internal::CaptureStderr();
    for (const BadPrompt& bad : kBadPrompts) {
        QTemporaryDir dir;
        player->play(bad.make(QDir(dir.path())));
        settles([&] { player->waitIdle(); }, std::string("the worker, after the prompt ") + bad.name);
    }
    player->play(file("prompt.wav", toneWav(440, 0.1, 22050, 16, 1)));
    settles([&] { player.reset(); }, "closing the player");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err, "vexa-panel: cannot play"), int(std::size(kBadPrompts))) << err;
}

#if !defined(__SANITIZE_ADDRESS__)
std::size_t virtualBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toULongLong() * 1024;
    return 0;
}
#endif

// A prompt within the size limit, on a panel short of memory, fails like any bad file instead
// of ending the panel. Run in a child process whose address space is then capped; the sanitizers
// reserve too much address space for such a cap.
TEST_F(PlayerTest, AFileThatMemoryCannotHoldIsABadFileNotTheEnd) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs an uncapped address space";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString large = dir_.filePath("large.wav");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(24 * 1024 * 1024));
    }
    const QString prompt = file("prompt.wav", toneWav(440, 0.1, 22050, 16, 1));
    // The child's malloc keeps one arena and takes large blocks straight from the kernel, so that
    // the cap counts them: a thread's arena would serve them from address space it reserved
    // before the cap.
    const ScopedEnv malloc("GLIBC_TUNABLES", "glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=131072");
    const auto shortOfMemory = [&] {
        const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
        SdlPromptPlayer player;
        player.play(prompt); // the device, its thread and the worker's, all before the cap
        player.waitIdle();
        const rlimit cap{virtualBytes() + 8 * 1024 * 1024, RLIM_INFINITY};
        if (cap.rlim_cur == 8 * 1024 * 1024 || ::setrlimit(RLIMIT_AS, &cap) != 0)
            std::_Exit(3);
        player.play(large);
        player.waitIdle();
        player.play(prompt);
        player.waitIdle();
        std::fflush(stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(shortOfMemory(), ::testing::ExitedWithCode(0),
                "cannot play .*large\\.wav \\(not enough memory to read it\\); playing the alert chime");
#endif
}

TEST_F(PlayerTest, RunsOnTheDummyDriverAndSignalsEachPromptsFirstBlockOnce) {
    const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const QString prompt = file("prompt.wav", toneWav(440, 0.3, 22050, 16, 1));
    SdlPromptPlayer player;
    std::atomic<int> firstBlocks = 0;
    player.setOnFirstBlock([&] { ++firstBlocks; });

    player.play(prompt); // opens the device on the way
    ASSERT_TRUE(player.deviceSpec());
    ASSERT_TRUE(eventually([&] { return firstBlocks == 1; }));
    player.play(prompt);
    ASSERT_TRUE(eventually([&] { return firstBlocks >= 2; }));
    player.waitIdle();

    EXPECT_EQ(firstBlocks, 2);
}

TEST_F(PlayerTest, ClosesTheDeviceOnceQuietAndOpensItAgainForTheNextPrompt) {
    const ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const QString prompt = file("prompt.wav", toneWav(440, 0.1, 22050, 16, 1));
    SdlPromptPlayer player;
    player.setQuietClose(std::chrono::milliseconds(100));
    std::atomic<int> firstBlocks = 0;
    player.setOnFirstBlock([&] { ++firstBlocks; });

    player.play(prompt);
    ASSERT_TRUE(eventually([&] { return firstBlocks == 1; }));
    ASSERT_TRUE(eventually([&] { return !player.deviceOpen(); })); // an idle panel keeps no device
    player.play(prompt);
    ASSERT_TRUE(eventually([&] { return firstBlocks == 2; }));
    EXPECT_TRUE(player.deviceOpen());
}

TEST_F(PlayerTest, WithoutAnAudioDeviceSaysSoOnceAndGoesOnSilently) {
    const ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    const QString prompt = file("prompt.wav", toneWav(440, 0.1, 22050, 16, 1));
    ::testing::internal::CaptureStderr();
    {
        SdlPromptPlayer player;
        player.open();
        player.play(prompt);
        player.open();
        player.play(prompt);
        player.waitIdle();
        EXPECT_FALSE(player.deviceSpec());
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err, "vexa-panel:"), 1) << err;
    EXPECT_NE(err.find("vexa-panel: no audio device"), std::string::npos) << err;
}

// The drivers a lobby computer tries on its own. Whatever they meet, standard error holds the
// panel's words only: one line if there is no sound, none if a device opened. alsa-lib left to
// itself prints eight lines of its own on a machine without a sound card.
class DefaultDriver : public PlayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DefaultDriver, ThePanelAloneSpeaksOfAMissingSoundCard) {
    const ScopedEnv driver("SDL_AUDIODRIVER", *GetParam() ? QByteArray(GetParam()) : QByteArray());
    ::testing::internal::CaptureStderr();
    {
        SdlPromptPlayer player;
        player.open();
        player.play(file("prompt.wav", toneWav(440, 0.05, 22050, 16, 1)));
        player.waitIdle();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();

    const int panelLines = lines(err, "vexa-panel: no audio device");
    EXPECT_LE(panelLines, 1) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), panelLines) << err;
    if (!QDir(QStringLiteral("/dev/snd")).exists()) {
        EXPECT_EQ(panelLines, 1) << "no sound card here, yet no word of it: " << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DefaultDriver, ::testing::Values("alsa", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return *info.param ? std::string(info.param) : std::string("unset");
                         });

} // namespace
} // namespace vexa::testing
