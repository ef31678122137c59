#pragma once

namespace vexa {

// Gives the whole application the look the elements are drawn in: Qt's Fusion style and its own
// palette, the same on every machine whatever the desktop's theme, so that the system colours
// (&H8000000F& and the rest) show as the panel was designed. A setting of the whole application,
// so the program makes it, once the application exists and before the first form is built; the
// tests' main makes it too, so that they see what the program shows.
void useFormLook();

} // namespace vexa
