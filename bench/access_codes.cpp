// How long a visitor waits after an access code's last digit: one check tries every code of
// the building, so the figure grows with their number, up to doorLimits::accessCodes.
#include "door/access_codes.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void CheckAgainstEveryCode(benchmark::State& state) {
    std::vector<vexa::AccessCode> codes;
    for (int i = 0; i < state.range(0); ++i)
        codes.push_back({.name = QStringLiteral("code %1").arg(i),
                         .hash = *vexa::hashAccessCode(QByteArray::number(100000 + i))});
    vexa::ManualClock clock;
    vexa::AccessCodes check(clock, std::move(codes));
    for (auto _ : state) {
        // A good code, so that the lockout never cuts a check short; it is tried against all.
        benchmark::DoNotOptimize(check.check("100000"));
    }
    state.SetLabel(std::to_string(state.range(0)) + " codes");
}
BENCHMARK(CheckAgainstEveryCode)
    ->Arg(1)
    ->Arg(8)
    ->Arg(vexa::doorLimits::accessCodes)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
