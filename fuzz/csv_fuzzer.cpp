// libFuzzer target for the residents' CSV reader. Built with clang by fuzz/run-building.sh; see
// fuzz/README.md.

#include "building_fuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = vexa::fuzz::judgeCsv(QByteArrayView(data, qsizetype(size)));
    if (!fault.empty()) {
        std::fprintf(stderr, "the CSV reader broke its promise: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
