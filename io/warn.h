#pragma once

#include <QString>
#include <functional>

namespace vexa {

// Where the libraries say what they could not do and what the panel does instead (a font, a
// picture or a prompt missing, no sound card, a watchdog that cannot be told), one line each.
// The program decides where the lines go and how each begins; the libraries only say what.
struct WarningOutput {
    QString prefix; // put before every line ("vexa-panel: ")
    // Takes each line, prefix included, without its newline; empty: standard error.
    std::function<void(const QString& line)> sink;
};

// For the whole process (and, passed on, the sound module): set by the program before it
// builds anything that may warn.
void setWarningOutput(WarningOutput output);
WarningOutput warningOutput();

// Says `text` in one line.
void warn(const QString& text);
// Says `text` the first time `key` comes, and nothing when the same key comes again: for a
// fault met at every use (a picture drawn again, a prompt asked for again), said once a process.
// True when it was said now.
bool warnOnce(const QString& key, const QString& text);

} // namespace vexa
