/*
 * Defines the panel's seven logging categories and two ways of logging beyond a plain qCWarning.
 * warnOnce keeps one set of keys for the whole process, guarded by a mutex, so a fault met again
 * is not logged again. logEntry points a thread-local span at its fields, logs through a
 * QMessageLogger bound to the category, then clears the span. A message handler running inside
 * that call can read the fields through currentLogFields.
 */
#include "io/log.h"

#include <QSet>
#include <mutex>

namespace vexa {

Q_LOGGING_CATEGORY(lcForm, "vexa.form")
Q_LOGGING_CATEGORY(lcPictures, "vexa.pictures")
Q_LOGGING_CATEGORY(lcSound, "vexa.sound")
Q_LOGGING_CATEGORY(lcPanel, "vexa.panel")
Q_LOGGING_CATEGORY(lcApp, "vexa.app")
Q_LOGGING_CATEGORY(lcDoor, "vexa.door")
Q_LOGGING_CATEGORY(lcCall, "vexa.call")

namespace {

// Faults come from the window's thread and the sound worker's alike.
std::mutex saidLock;
QSet<QString> said;

thread_local std::span<const LogField> fieldsNow;

} // namespace

bool warnOnce(LogCategory category, const QString& key, const QString& text) {
    {
        const std::lock_guard lock(saidLock);
        if (said.contains(key))
            return false;
        // The lock covers only the check and the insert, so the warning itself is written after
        // the lock is released.
        said.insert(key);
    }
    qCWarning(category).noquote() << text;
    return true;
}

void logEntry(LogCategory category, QtMsgType type, const QString& text,
              std::initializer_list<LogField> fields) {
    if (!category().isEnabled(type))
        return;
    // The span points into the caller's initializer_list, which ends when logEntry returns, so the
    // span is emptied again at the end.
    fieldsNow = std::span<const LogField>(fields.begin(), fields.size());
    QMessageLogger logger(nullptr, 0, nullptr, category().categoryName());
    const QByteArray bytes = text.toUtf8();
    switch (type) {
    case QtDebugMsg:
        logger.debug("%s", bytes.constData());
        break;
    case QtInfoMsg:
        logger.info("%s", bytes.constData());
        break;
    case QtWarningMsg:
        logger.warning("%s", bytes.constData());
        break;
    case QtCriticalMsg:
    // Fatal is logged as critical, so Qt's fatal path, which aborts, is never taken here.
    case QtFatalMsg:
        logger.critical("%s", bytes.constData());
        break;
    }
    fieldsNow = {};
}

std::span<const LogField> currentLogFields() {
    return fieldsNow;
}

} // namespace vexa
