#pragma once

#include "form/element.h"
#include "form/form.h"

#include <vector>

namespace vexa {

// The window frmEntravo as it is created: every element with its container, place, texts,
// look, visibility, tab position, and front-to-back order within its container.
WindowDesign entravoWindow();
const std::vector<ElementDesign>& entravoLayout();

} // namespace vexa
