#pragma once

// How the panel says what went wrong, and what it did instead (a font, a picture or a prompt
// missing, no sound card, a watchdog that cannot be told): through Qt's logging, one category
// a library, so that the program's one message handler decides where each line goes (standard
// error, or systemd's journal with its priority) and how it begins.
//   qCWarning(lcSound).noquote() << "cannot play " + printable(path);
// What a message quotes from outside (a file's name, a library's error) goes through printable()
// where the message is written.

#include <QLoggingCategory>
#include <QString>
#include <initializer_list>
#include <span>

namespace vexa {

Q_DECLARE_LOGGING_CATEGORY(lcForm)
Q_DECLARE_LOGGING_CATEGORY(lcPictures)
Q_DECLARE_LOGGING_CATEGORY(lcSound)
Q_DECLARE_LOGGING_CATEGORY(lcPanel)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcDoor)
Q_DECLARE_LOGGING_CATEGORY(lcCall)

// One of the categories above, as qCWarning takes it.
using LogCategory = const QLoggingCategory& (*)();

// Warns `text` the first time `key` comes, and says nothing when the same key comes again: for a
// fault met at every use (a picture drawn again, a prompt asked for again), said once a process.
// True when it was said now.
bool warnOnce(LogCategory category, const QString& key, const QString& text);

// A named value that goes with a message into the journal, for whoever reads it by machine
// (`journalctl -o json`): VEXA_STARTUP_MS=6397. Names are upper case letters, digits and
// underscores, as the journal wants them; a terminal sees the message alone.
struct LogField {
    const char* name;
    QString value;
};

// Says `text` through `category` at `type`'s level, with `fields` for the journal.
void logEntry(LogCategory category, QtMsgType type, const QString& text,
              std::initializer_list<LogField> fields);

// The fields of the entry being said now on this thread, for the message handler; empty for a
// message said through qCWarning and its like.
std::span<const LogField> currentLogFields();

} // namespace vexa
