#pragma once

#include <QString>

namespace vexa {

// Where every message of the process goes, the libraries', the sound module's and Qt's own
// alike, through one Qt message handler:
// - under systemd, when standard error is the journal's stream (JOURNAL_STREAM), straight to the
//   journal as an entry of its own, with its priority (`journalctl -p warning -u vexa-panel`
//   finds the faults), its category and the fields it was said with;
// - elsewhere, to standard error, one line each, beginning "vexa-panel: ".
// Either way nothing a message quotes from outside reaches a terminal or the journal as more than
// text: the panel's own messages (the "vexa." categories) make what they quote printable where
// they are written, the handler makes Qt's and every field's value printable. Qt's own chatter
// that the panel says better in its own words is silenced by filter rules.
void installLogOutput();

// While set, a fatal message means the window system could not start (Qt gives up inside the
// application's constructor): said in the panel's own words, and the process exits with status 1.
void expectPlatformStart(bool starting, const char* platformAsked);

// What the panel says when there is no display to open its window on.
QString noDisplayText();

} // namespace vexa
