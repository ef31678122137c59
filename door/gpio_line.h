#pragma once

// A GPIO line held as an output, behind the one file that speaks libgpiod (gpio_line_v1.cpp
// for libgpiod 1.6, Debian 12): libgpiod 2 changes every call, and that file is all it
// changes.

#include "io/result.h"

#include <QString>
#include <functional>
#include <memory>

namespace vexa {

class GpioLine {
public:
    virtual ~GpioLine() = default;
    // 1 high, 0 low, as the pin's level.
    virtual Result<Done> setLevel(int level) = 0;
};

// Requests line `offset` of `chip` ("gpiochip0", or its path) as an output, at `level` from
// the first moment, for as long as the GpioLine lives.
using GpioLineRequest =
    std::function<Result<std::unique_ptr<GpioLine>>(const QString& chip, int offset, int level)>;
Result<std::unique_ptr<GpioLine>> requestGpioLine(const QString& chip, int offset, int level);

} // namespace vexa
