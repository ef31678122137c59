// libgpiod 1.6 (Debian 12): the only file that calls it.
#include "door/gpio_line.h"

#include <cerrno>
#include <cstring>
#include <gpiod.h>

namespace vexa {

namespace {

// What the journal shows as the line's consumer (gpioinfo).
constexpr const char* kConsumer = "vexa-panel door";

Failure systemError(const char* doing) {
    return Failure{
        QStringLiteral("%1: %2").arg(QLatin1String(doing), QString::fromLocal8Bit(std::strerror(errno)))};
}

class GpiodV1Line final : public GpioLine {
public:
    GpiodV1Line(gpiod_chip* chip, gpiod_line* line) : m_chip(chip), m_line(line) {}
    ~GpiodV1Line() override {
        gpiod_line_release(m_line);
        gpiod_chip_close(m_chip);
    }

    Result<Done> setLevel(int level) override {
        if (gpiod_line_set_value(m_line, level) < 0)
            return systemError("gpiod_line_set_value");
        return Done{};
    }

private:
    gpiod_chip* m_chip;
    gpiod_line* m_line;
};

} // namespace

Result<std::unique_ptr<GpioLine>> requestGpioLine(const QString& chip, int offset, int level) {
    // By name ("gpiochip0"), number or path, as the gpio tools take it.
    gpiod_chip* handle = gpiod_chip_open_lookup(chip.toLocal8Bit().constData());
    if (!handle)
        return systemError("gpiod_chip_open_lookup");
    gpiod_line* line = gpiod_chip_get_line(handle, unsigned(offset));
    if (!line) {
        Failure failure = systemError("gpiod_chip_get_line");
        gpiod_chip_close(handle);
        return failure;
    }
    if (gpiod_line_request_output(line, kConsumer, level) < 0) {
        Failure failure = systemError("gpiod_line_request_output");
        gpiod_chip_close(handle);
        return failure;
    }
    return std::unique_ptr<GpioLine>(std::make_unique<GpiodV1Line>(handle, line));
}

} // namespace vexa
