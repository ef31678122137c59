#pragma once

#include <QString>
#include <QStringView>

namespace vexa {

// Text from outside the panel (a file's name or contents, an environment variable, an option,
// a library's error) as it may be quoted in a line on standard error, which ends in a
// terminal or the journal: every character that is not printable is shown by its code, so
// that no escape sequence reaches the terminal and no newline forges a line of the panel's
// own. A newline shows as \n, a tab as \t, a carriage return as \r, another control character
// as \xHH (ESC is \x1b), an invisible or line-breaking Unicode character (a direction
// override, a line separator) as \uXXXX or \UXXXXXXXX, and the backslash itself as \\, so
// that what is shown reads back unambiguously. Printable text, accented and non-Latin letters
// included, is shown as it is.
QString printable(QStringView text);

} // namespace vexa
