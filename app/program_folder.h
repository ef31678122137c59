#pragma once

#include "io/result.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vexa {

// The folder that holds the running program's file, links resolved: its prompts, its pictures
// and its sound module lie beside it. Read from /proc/self/exe, and only while that still
// names the file the program was started from. When it cannot be read, or the file was
// replaced or removed since (an upgrade under a running panel), or its name is not text the
// panel can hand back to the system as the same bytes (see fileName()), it fails, saying why in
// a few words, ready to be shown (anything quoted in it already escaped): any folder given
// instead, the working folder say, would be a guess.
Result<QString> programFolder();

// A file name as the system gives it (a link's target, a command-line argument), as the text
// the panel names files by, but only when that text turns back into the very same bytes. Qt
// reads names as UTF-8 and puts U+FFFD for what is not: "u\xff" would come back as
// "u\xef\xbf\xbd", another name, which someone else may have made. Nothing for such a name.
std::optional<QString> fileName(const QByteArray& bytes);

// Bytes from outside shown in a line on standard error: as printable() shows text, with each
// byte that is not part of a UTF-8 character shown as \xHH.
QString shownBytes(const QByteArray& bytes);

} // namespace vexa
