#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>

namespace vexa::testing {

// The share of a window's energy at one frequency (Goertzel): near 1 for a pure tone there, near 0
// for silence, noise or a tone elsewhere. Taken over a window of whole periods it is exact; over
// any window of a few dozen periods it is within a few hundredths.
inline double toneShare(const float* x, std::size_t n, double hz, int rate) {
    const double k = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += double(x[i]) * x[i];
    }
    if (energy == 0)
        return 0;
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2 * power / (double(n) * energy);
}

} // namespace vexa::testing
