// libFuzzer target for the building file's reader, toml++ included, and the CSV it names
// (after the marker in building_fuzz.h). Built with clang by fuzz/run-building.sh; see
// fuzz/README.md.

#include "building_fuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = vexa::fuzz::judgeBuilding(QByteArrayView(data, qsizetype(size)));
    if (!fault.empty()) {
        std::fprintf(stderr, "the building file's reader broke its promise: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
