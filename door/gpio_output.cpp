#include "door/gpio_output.h"

#include "io/printable.h"

namespace vexa {

GpioOutput::GpioOutput(const DoorSettings& settings, GpioLineRequest request)
    : m_chip(settings.device), m_offset(settings.line), m_activeHigh(settings.activeHigh),
      m_request(std::move(request)) {}

Result<Done> GpioOutput::setPowered(bool powered) {
    const int level = powered == m_activeHigh ? 1 : 0;
    const auto where = [&] { return QStringLiteral("line %1 of %2").arg(m_offset).arg(printable(m_chip)); };
    if (!m_line) {
        Result<std::unique_ptr<GpioLine>> line = m_request(m_chip, m_offset, level);
        if (!line)
            return Failure{QStringLiteral("cannot take %1 as an output: %2").arg(where(), line.why())};
        m_line = std::move(*line);
        return Done{};
    }
    if (Result<Done> set = m_line->setLevel(level); !set) {
        // Asked for anew at the next order: a chip that went away and came back is found again.
        m_line.reset();
        return Failure{QStringLiteral("cannot set %1: %2").arg(where(), set.why())};
    }
    return Done{};
}

} // namespace vexa
