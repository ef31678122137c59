// libFuzzer target for decodeWav. Built with clang by fuzz/run.sh; see fuzz/README.md.

#include "wav_fuzz.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// SDL comes from the system and carries no coverage instrumentation, so libFuzzer alone would
// see only wav_decode.cpp's few branches. SDL's verdict is the next best signal: each distinct
// refusal reason and each (device, output length) class lights a counter libFuzzer reads as
// coverage, steering it into SDL's WAV parser and converters.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t reasonCounters[512];
__attribute__((used, section("__libfuzzer_extra_counters")))
std::uint8_t lengthCounters[vexa::fuzz::kDeviceFormats.size() * 32];

// Numbers and quoted chunk tags would make every rate or tag a new "reason"; what comes before
// them names the check that failed.
std::size_t reasonSlot(const std::string& why) {
    std::uint32_t h = 2166136261u;
    for (const char c : why) {
        if ((c >= '0' && c <= '9') || c == '\'')
            break;
        h = (h ^ std::uint8_t(c)) * 16777619u;
    }
    return h % sizeof reasonCounters;
}

std::size_t lengthClass(std::size_t bytes) {
    std::size_t bits = 0;
    while (bytes) {
        ++bits;
        bytes >>= 1;
    }
    return bits < 32 ? bits : 31;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa::fuzz;
    const FuzzInput input = splitInput(data, size);
    const Verdict v = judgeDecode(input.file, input.size, input.device.sdlFormat());
    if (!v.fault.empty()) {
        std::fprintf(stderr, "decodeWav broke its promise for %s: %s\n", input.device.name, v.fault.c_str());
        std::abort();
    }
    if (v.decoded)
        ++lengthCounters[std::size_t(&input.device - kDeviceFormats.data()) * 32 + lengthClass(v.bytes)];
    else
        ++reasonCounters[reasonSlot(v.why)];
    return 0;
}
