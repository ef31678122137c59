/*
 * Checks that decodeWav turns WAV bytes into samples in a chosen SDL device format and refuses
 * malformed input, and that alertChime yields a usable tone. Bad files are default WavLayouts with
 * one field spoiled, each of which must give nullopt and a non-empty reason; every prefix of a
 * good file must be refused too. Good files in each mix of sample size, channel count and rate are
 * decoded to two device formats and measured through the firstChannel and rms helpers.
 */
#include "sound/alert_chime.h"
#include "sound/wav_decode.h"
#include "wav_files.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace vexa::testing {
namespace {

// 48 kHz stereo float: the device most cases decode to.
const SDL_AudioSpec kStereoFloat48k = deviceFormat(48000, AUDIO_F32SYS, 2);

// bytes is a function so each case builds its file only when it runs.
struct BadFile {
    const char* name;
    std::function<std::vector<Uint8>()> bytes;
};

void PrintTo(const BadFile& file, std::ostream* os) {
    *os << file.name;
}

// Starts from the default layout, 1600 sample bytes of 16-bit mono at 8000 Hz, and changes just
// what the case needs.
std::vector<Uint8> with(const std::function<void(WavLayout&)>& change) {
    WavLayout w;
    change(w);
    return makeWav(w);
}

// Keeps the first size bytes; resize would pad with zeros if size were larger, but every use here
// shortens.
std::vector<Uint8> cut(std::vector<Uint8> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

class BadWav : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadWav, IsRefused) {
    const std::vector<Uint8> bytes = GetParam().bytes();
    std::string why;
    EXPECT_EQ(decodeWav(bytes.data(), bytes.size(), kStereoFloat48k, &why), std::nullopt);
    EXPECT_FALSE(why.empty());
}

// The headers of a default file take 44 bytes: 12 for RIFF, 24 for the fmt chunk, 8 for the data
// chunk's header; cutting at 44 keeps them while the data size still claims 1600 bytes, and 44 +
// 800 keeps half of those.
INSTANTIATE_TEST_SUITE_P(
    Files, BadWav,
    ::testing::Values(
        BadFile{"Empty", [] { return std::vector<Uint8>{}; }},
        BadFile{"RiffTagOnly",
                [] {
                    // The tag alone, without even the size field after it.
                    return std::vector<Uint8>{'R', 'I', 'F', 'F'};
                }},
        BadFile{"HeaderOnly", [] { return cut(makeWav({}), 44); }},
        BadFile{"NoDataChunk", [] { return with([](WavLayout& w) { w.withData = false; }); }},
        BadFile{"TruncatedData", [] { return cut(makeWav({}), 44 + 800); }},
        BadFile{"WrongMagic", [] { return with([](WavLayout& w) { w.riff = "RIFX"; }); }},
        BadFile{"NotWave", [] { return with([](WavLayout& w) { w.form = "AVI "; }); }},
        BadFile{"AbsurdRiffSize", [] { return with([](WavLayout& w) { w.riffSize = 0xFFFFFFF0; }); }},
        BadFile{"AbsurdFmtSize", [] { return with([](WavLayout& w) { w.fmtSize = 0xFFFFFF00; }); }},
        BadFile{"AbsurdDataSize", [] { return with([](WavLayout& w) { w.dataSize = 0xFFFFFFF0; }); }},
        BadFile{"ZeroChannels", [] { return with([](WavLayout& w) { w.channels = 0; }); }},
        BadFile{"SixChannels", [] { return with([](WavLayout& w) { w.channels = 6; }); }},
        BadFile{"ZeroRate", [] { return with([](WavLayout& w) { w.rate = 0; }); }},
        BadFile{"OneHertz", [] { return with([](WavLayout& w) { w.rate = 1; }); }},
        BadFile{"HugeRate", [] { return with([](WavLayout& w) { w.rate = 0xFFFFFFFF; }); }},
        BadFile{"ZeroBits", [] { return with([](WavLayout& w) { w.bits = 0; }); }},
        BadFile{"TwelveBits", [] { return with([](WavLayout& w) { w.bits = 12; }); }},
        BadFile{"ZeroBlockAlign", [] { return with([](WavLayout& w) { w.blockAlign = 0; }); }},
        BadFile{"UnknownEncoding", [] { return with([](WavLayout& w) { w.formatTag = 0x1234; }); }},
        BadFile{"Mp3Encoding", [] { return with([](WavLayout& w) { w.formatTag = 0x55; }); }},
        BadFile{"NoSamples", [] { return with([](WavLayout& w) { w.samples.clear(); }); }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// Every way a download or a copy can stop short, byte by byte; ASan watches the reads.
TEST(WavDecode, RefusesEveryTruncationOfAGoodFile) {
    // 80 frames of 16-bit stereo: 320 sample bytes, 364 with headers, so the loop tries every size
    // from 0 to 363.
    const std::vector<Uint8> good = toneWav(440, 0.01, 8000, 16, 2);
    // Asserting the whole file decodes first means each refusal below comes from the cut alone.
    ASSERT_TRUE(decodeWav(good.data(), good.size(), kStereoFloat48k));
    for (std::size_t size = 0; size < good.size(); ++size)
        EXPECT_EQ(decodeWav(good.data(), size, kStereoFloat48k), std::nullopt) << size << " bytes";
}

using GoodCase = std::tuple<int /*bits*/, int /*channels*/, int /*rate*/, SDL_AudioSpec /*device*/>;

class GoodWav : public ::testing::TestWithParam<GoodCase> {};

// Duration shows the rate and channel count were read right; loudness shows the sample encoding
// was (8-bit WAV is unsigned, 16-bit signed: mixing them up adds a full-scale offset).
TEST_P(GoodWav, KeepsDurationAndLoudnessAtTheDeviceFormat) {
    const auto [bits, channels, rate, device] = GetParam();
    constexpr double kSeconds = 0.25, kAmplitude = 0.5;
    const std::vector<Uint8> file = toneWav(440, kSeconds, rate, bits, channels, kAmplitude);

    const auto decoded = decodeWav(file.data(), file.size(), device);

    ASSERT_TRUE(decoded);
    // For the float stereo device a frame is 32 / 8 * 2 = 8 bytes; for 16-bit mono, 2.
    const std::size_t frameSize = SDL_AUDIO_BITSIZE(device.format) / 8 * device.channels;
    ASSERT_EQ(decoded->size() % frameSize, 0u);
    // 0.25 s at 48 kHz is 12000 frames; 0.003 s allows 144 either way.
    EXPECT_NEAR(double(decoded->size() / frameSize) / device.freq, kSeconds, 0.003);
    const std::vector<float> left = firstChannel(*decoded, device);
    // Leave the resampler's settling at both ends out of the measure.
    const std::size_t edge = left.size() / 10;
    // A sine of amplitude 0.5 has RMS 0.5 / sqrt(2), about 0.354; dropping a tenth at each end
    // leaves 9600 of 12000 frames at 48 kHz.
    EXPECT_NEAR(rms(left.data() + edge, left.size() - 2 * edge), kAmplitude / std::sqrt(2.0), 0.02);
}

// For 16 bits, 2 channels, 22050 Hz to the float stereo device this gives
// 16bit_2ch_22050Hz_to_48000f32_2ch; any format but float is labelled s16.
std::string goodCaseName(const ::testing::TestParamInfo<GoodCase>& info) {
    const auto& [bits, channels, rate, device] = info.param;
    return std::to_string(bits) + "bit_" + std::to_string(channels) + "ch_" + std::to_string(rate) +
           "Hz_to_" + std::to_string(device.freq) + (device.format == AUDIO_F32SYS ? "f32_" : "s16_") +
           std::to_string(device.channels) + "ch";
}

// 2 sizes, 2 channel counts, 3 rates and 2 devices: 24 cases.
INSTANTIATE_TEST_SUITE_P(Formats, GoodWav,
                         ::testing::Combine(::testing::Values(8, 16), ::testing::Values(1, 2),
                                            ::testing::Values(8000, 22050, 44100),
                                            ::testing::Values(kStereoFloat48k,
                                                              deviceFormat(44100, AUDIO_S16SYS, 1))),
                         goodCaseName);

TEST(AlertChime, IsShortUnclippedAndFreeOfClicksOnAnyDevice) {
    for (const SDL_AudioSpec& device : {kStereoFloat48k, deviceFormat(22050, AUDIO_S16SYS, 1)}) {
        // Tags any failure with the device's rate, telling the two devices apart.
        SCOPED_TRACE(device.freq);
        const std::vector<float> chime = firstChannel(alertChime(device), device);
        const double seconds = double(chime.size()) / device.freq;
        EXPECT_GE(seconds, 0.4);
        EXPECT_LE(seconds, 0.6);
        const auto [low, high] = std::minmax_element(chime.begin(), chime.end());
        EXPECT_GT(*high, 0.1f) << "audible";
        EXPECT_LT(std::max(-*low, *high), 0.95f) << "headroom";
        EXPECT_LT(std::abs(chime.front()), 0.01f) << "starts from silence";
        EXPECT_LT(std::abs(chime.back()), 0.01f) << "ends in silence";
    }
}

} // namespace
} // namespace vexa::testing
