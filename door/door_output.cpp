/*
 * Builds the output the settings name, a serial relay or a GPIO line, and otherwise a NoOutput
 * whose every order fails with a reason the journal can quote.
 */
#include "door/door_output.h"

#include "door/gpio_output.h"
#include "door/serial_relay.h"

namespace vexa {

namespace {

class NoOutput final : public DoorOutput {
public:
    Result<Done> setPowered(bool) override {
        return Failure{QStringLiteral("the building file gives the door no output (output = \"none\")")};
    }
};

} // namespace

std::unique_ptr<DoorOutput> makeDoorOutput(const DoorSettings& settings) {
    switch (settings.output) {
    case DoorOutputKind::Serial:
        return std::make_unique<SerialRelay>(settings.device);
    case DoorOutputKind::Gpio:
        return std::make_unique<GpioOutput>(settings);
    case DoorOutputKind::None:
        break;
    }
    // Reached for None and for any value outside the cases, so a caller never gets a null output.
    return std::make_unique<NoOutput>();
}

} // namespace vexa
