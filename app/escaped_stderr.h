#pragma once

namespace vexa {

// Makes the C library's standard error stream (stderr, through which the panel's own lines,
// Qt's, and those of the libraries below it, fontconfig, ALSA, SDL, Wayland's, are written)
// show every character that is not printable by its code before it reaches file descriptor 2:
// a library that quotes outside text (fontconfig quotes FONTCONFIG_FILE's name) can then no
// longer send an escape sequence to the terminal or forge a line in the journal. Characters
// are shown as printable() shows them, with two differences: the backslash stays as it is,
// and a line break ends the line, for the panel's own lines, already made printable, pass this
// way too and must come out as they went in.
//
// Each write is escaped and written to descriptor 2 at once, on the writer's own thread (the
// stream is unbuffered and the C library locks it for each call): nothing waits in a buffer or
// a pipe, so no line is lost when the program exits or crashes, and no thread can be stuck
// waiting for another. Writes made to descriptor 2 directly (the sanitizers' reports, the C
// library's own fatal messages) and through std::cerr, which holds the stream it was given at
// start-up, pass unescaped. Call once, first thing in main(). False if the C library would not
// make the stream (stderr is then left as it was).
bool escapeStandardError();

} // namespace vexa
