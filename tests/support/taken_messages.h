#pragma once

// The messages said while a TakenMessages lives, as lines a test compares, fields and all.
#include "io/log.h"

#include <QStringList>
#include <mutex>

namespace vexa::testing {

// What reached the message handler while it lives: "category level: text [NAME=value...]".
class TakenMessages {
public:
    TakenMessages() : m_before(qInstallMessageHandler(take)) { current = this; }
    ~TakenMessages() {
        qInstallMessageHandler(m_before);
        current = nullptr;
    }
    QStringList lines;

private:
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        static const char* const levels[] = {"debug", "warning", "critical", "fatal", "info"};
        QString line = QStringLiteral("%1 %2: %3")
                           .arg(QLatin1String(context.category), QLatin1String(levels[type]), text);
        for (const LogField& field : currentLogFields())
            line += QStringLiteral(" %1=%2").arg(QLatin1String(field.name), field.value);
        const std::lock_guard lock(current->m_lock);
        current->lines << line;
    }
    static inline TakenMessages* current = nullptr;
    QtMessageHandler m_before;
    std::mutex m_lock;
};

} // namespace vexa::testing
