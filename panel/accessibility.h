#pragma once

namespace vexa {

class FrmEntravo;

// Gives every element a visitor can touch a name a screen reader can say, keeps the Call
// buttons' names in step with their rows, and has each new status line read out.
void describeForAssistiveTechnology(FrmEntravo& frm);

} // namespace vexa
