/*
 * Small numeric helpers for the bench's figures: a median, and formatting with fixed decimals.
 */
#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa::bench {

// NaN for no values.
inline double median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For example, {3,1,2} gives 2, and {4,1,3,2} gives (2+3)/2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline QString num(double value, int decimals = 1) {
    return QString::number(value, 'f', decimals);
}

} // namespace vexa::bench
