#pragma once

// The door's two commands, each the whole run of the program: --hash-code, which staff use to
// write a [[access-code]] entry, and --lock-door, which the kiosk's unit runs before the panel
// starts and after it stops. Each returns the exit status.

#include <QString>

namespace vexa {

// Reads a code (typed twice without echo on a terminal, else one line of standard input) and
// prints the line the building file takes: `hash = "$argon2id$..."`. Status 2 for what is not
// 4 to 8 digits, or two typings that differ.
int hashCodeCommand();

// Sets the door of the building file at `path` locked. Status 0 when locked, and when there is
// nothing to lock (no such file, no [door] section, output "none"), so that the unit's lines
// are harmless on a panel without a door; 1 when the output did not answer; 2 for a building
// file with problems, each printed as --check-building prints them.
int lockDoorCommand(const QString& path);

} // namespace vexa
