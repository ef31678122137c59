#include "sound/sdl_prompt_player.h"
#include "wav_files.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

template <typename Pred>
bool eventually(Pred done) {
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

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class PlayerTest : public testing::Test {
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
        const auto spec = player_.deviceSpec();
        if (!spec)
            return {};
        const std::vector<float> x = firstChannel(std::vector<Uint8>(raw.begin(), raw.end()), *spec);
        const std::size_t window = std::size_t(spec->freq / 50);
        std::string letters;
        for (std::size_t at = 0; at + window <= x.size(); at += window) {
            const float* w = x.data() + at;
            if (rms(w, window) < 0.02) {
                letters += '.';
            } else if (share(w, window, 440, spec->freq) > 0.6) {
                letters += 'a';
            } else if (share(w, window, 1000, spec->freq) > 0.6) {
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

private:
    // The share of a window's energy at one frequency (Goertzel): near 1 for a pure tone there.
    static double share(const float* x, std::size_t n, double hz, int rate) {
        const double k = 2 * std::cos(2 * std::numbers::pi * hz / rate);
        double s1 = 0, s2 = 0, energy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double s = x[i] + k * s1 - s2;
            s2 = s1;
            s1 = s;
            energy += double(x[i]) * x[i];
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        return 2 * power / (double(n) * energy);
    }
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

TEST_F(PlayerOnDisk, ANewPromptCutsThePlayingOneShort) {
    player_.open();
    player_.play(file("first.wav", toneWav(440, 1.0, 44100, 16, 2)));
    waitForTrack("a");

    player_.play(file("second.wav", toneWav(1000, 0.2, 8000, 8, 1)));

    const std::string t = waitForTrack(kSecondEnded);
    // The first stops where the second starts, which plays whole, from its own start.
    EXPECT_TRUE(std::regex_match(t, std::regex(R"(\.*\??a{1,40}[.?]*b{9,11}\??\.+)"))) << t;
}

class UnplayableFile : public PlayerOnDisk, public testing::WithParamInterface<const char*> {};

TEST_P(UnplayableFile, SoundsTheChimeAndNamesTheFile) {
    const std::string kind = GetParam();
    const QString path = kind == "missing"     ? dir_.filePath("missing.wav")
                         : kind == "directory" ? dir_.path()
                         : kind == "empty"     ? file("empty.wav", {})
                                               : file("text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
    player_.open();
    testing::internal::CaptureStderr();

    player_.play(path);
    player_.waitIdle();

    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err, "vexa-panel:"), 1) << err;
    EXPECT_NE(err.find("vexa-panel: cannot play " + path.toStdString()), std::string::npos) << err;
    EXPECT_NE(err.find("alert chime"), std::string::npos) << err;
    EXPECT_TRUE(std::regex_search(waitForTrack("\\?{5}"), std::regex("\\?{5}")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnplayableFile, testing::Values("missing", "directory", "empty", "notWav"));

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
    testing::internal::CaptureStderr();
    {
        SdlPromptPlayer player;
        player.open();
        player.play(prompt);
        player.open();
        player.play(prompt);
        player.waitIdle();
        EXPECT_FALSE(player.deviceSpec());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err, "vexa-panel:"), 1) << err;
    EXPECT_NE(err.find("vexa-panel: no audio device"), std::string::npos) << err;
}

} // namespace
} // namespace vexa::test
