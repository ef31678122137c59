#pragma once

#include "panel/panel_state.h"

#include <QStringList>
#include <array>

namespace vexa {

// The building's residents, in alphabetical order of surname.
const std::array<DirectoryEntry, directoryRows>& residents();

// The four-digit codes the panel dials: the concierge and the residents' own codes.
const QStringList& acceptedCodes();

} // namespace vexa
