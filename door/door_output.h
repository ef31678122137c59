#pragma once

// The lock's output: what powers the door strike's circuit or not. The door (door.h) decides
// whether powered means open or locked; an output only switches.

#include "building/door_settings.h"
#include "io/result.h"

#include <QString>
#include <memory>

namespace vexa {

class DoorOutput {
public:
    virtual ~DoorOutput() = default;

    // Powers the strike's circuit, or stops powering it. Done when the device took the order;
    // otherwise what failed, in words the journal can quote ("cannot open /dev/...: No such
    // file or directory").
    virtual Result<Done> setPowered(bool powered) = 0;
};

// The output the building file names: a USB relay board, a GPIO line, or none (every order
// fails, saying so: with no output the door is never shown as opened).
std::unique_ptr<DoorOutput> makeDoorOutput(const DoorSettings& settings);

} // namespace vexa
