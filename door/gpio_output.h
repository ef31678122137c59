#pragma once

// The strike wired to a GPIO line: the level that powers it set by the building file's
// `active`, the line requested at the first order, at that order's level, so that it never
// shows the other level in between.

#include "door/door_output.h"
#include "door/gpio_line.h"

#include <QString>
#include <memory>

namespace vexa {

class GpioOutput final : public DoorOutput {
public:
    // `request` is requestGpioLine but in tests, where no GPIO chip can be made.
    GpioOutput(const DoorSettings& settings, GpioLineRequest request = requestGpioLine);

    Result<Done> setPowered(bool powered) override;

private:
    QString m_chip;
    int m_offset;
    bool m_activeHigh;
    GpioLineRequest m_request;
    std::unique_ptr<GpioLine> m_line;
};

} // namespace vexa
