#pragma once

#include <cstddef>

namespace vexa {

// Whether a table has one row for each value of an enum, in the enum's order and nothing more:
// each row names its own value in `key`, and `count` is the enum's last, counting value. Tables
// check it with static_assert, so that a value added without its row does not compile.
template <class Row, std::size_t N, class Enum>
constexpr bool oneRowEach(const Row (&rows)[N], Enum Row::*key, Enum count) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].*key) != i)
            return false;
    return N == static_cast<std::size_t>(count);
}

} // namespace vexa
