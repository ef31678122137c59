#pragma once

namespace vexa {

class FrmEntravo;

// Gives every element a visitor can touch a name a screen reader can say, in the language on the
// screen, and each picture with words its words; keeps the Call buttons' names in step with their
// rows, the decorative pictures out of a screen reader's way, and has each new status text read
// out.
void describeForAssistiveTechnology(FrmEntravo& frm);

} // namespace vexa
