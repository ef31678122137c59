#pragma once

#include "form/element.h"
#include "form/form.h"

#include <vector>

namespace vexa {

// The window frmEntravo as it is created: every element with its container, place, texts,
// look, visibility, tab position, and front-to-back order within its container.
WindowSpec entravoWindow();
const std::vector<ElementSpec>& entravoLayout();

} // namespace vexa
