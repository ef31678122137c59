// Every input the fuzzer kept or crashed on, replayed through decodeWav on every device format:
// the fuzz run's findings stay fixed under the normal compilers and sanitizers.
#include "wav_fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vexa::fuzz {
namespace {

// One folder of inputs to replay. `name` becomes the test's suffix and `path` is the folder read.
struct InputDir {
    const char* name;
    const char* path;
};

// gtest finds this by argument lookup and prints a parameter with it, so a failing case names its
// folder by path instead of dumping the struct's bytes.
void PrintTo(const InputDir& dir, std::ostream* os) {
    *os << dir.path;
}

// Takes only regular files and sorts them by path, so every run replays the same files in the same
// order. directory_iterator throws when the folder cannot be opened.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Uint8> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode reads every byte with no newline translation. The caller compares the count with
    // the file's size, so a read that stops early fails the test.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Replay : public testing::TestWithParam<InputDir> {};

TEST_P(Replay, DecodesToWholeFramesOrRefusesWithAReason) {
    const std::vector<std::filesystem::path> files = filesIn(GetParam().path);
    // An empty folder fails here instead of passing with nothing replayed.
    ASSERT_FALSE(files.empty()) << GetParam().path << " holds no inputs";
    for (const auto& path : files) {
        const std::vector<Uint8> bytes = readFile(path);
        ASSERT_EQ(bytes.size(), std::filesystem::file_size(path)) << path;
        // The first byte is split off as in the fuzzer. The device it names is then ignored: the
        // loop below tries the file on each of the sixteen formats.
        const FuzzInput input = splitInput(bytes.data(), bytes.size());
        for (const DeviceFormat& device : kDeviceFormats)
            EXPECT_EQ(judgeDecode(input.file, input.size, device.sdlFormat()).fault, "")
                << path.filename().string() << " on a " << device.name << " device";
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Replay,
                         testing::Values(InputDir{"Corpus", VEXA_FUZZ_DIR "/corpus"},
                                         InputDir{"Crashes", VEXA_FUZZ_DIR "/crashes"},
                                         InputDir{"Seeds", VEXA_FUZZ_DIR "/seeds"}),
                         [](const testing::TestParamInfo<InputDir>& info) {
                             // The folder's name becomes the test's suffix, as in
                             // Inputs/Replay.DecodesToWholeFramesOrRefusesWithAReason/Crashes.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vexa::fuzz
