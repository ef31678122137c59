#pragma once

#include <QString>
#include <optional>

namespace vexa {

// The folder that holds the running program's file, links resolved: its prompts, its pictures
// and its sound module lie beside it. Read from /proc/self/exe, and only while that still
// names the file the program was started from. When it cannot be read, or the file was
// replaced or removed since (an upgrade under a running panel), nothing, with `why` in a few
// words (the file's name as it is, for the caller to quote): any folder given instead, the working folder
// say, would be a guess.
std::optional<QString> programFolder(QString& why);

} // namespace vexa
