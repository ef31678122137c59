#include "trace/trace.h"

#include "clock/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cstdio>

namespace vexa {

QByteArray jsonValue(const QVariant& value) {
    // Qt's serialiser does the escaping and number formatting; strip the array around it.
    const QByteArray array =
        QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

void Trace::event(const QString& element, const char* event) {
    if (!active())
        return;
    write(R"("ev":)" + jsonValue(QString::fromLatin1(event)) + R"(,"el":)" + jsonValue(element));
}

void Trace::set(const QString& element, const char* property, const QVariant& value) {
    if (!active())
        return;
    write(R"("set":)" + jsonValue(element + u'.' + QLatin1String(property)) + R"(,"v":)" + jsonValue(value));
}

void Trace::input(const char* kind, const QString& element, const QVariant& value) {
    if (!active())
        return;
    QByteArray body = R"("in":)" + jsonValue(QString::fromLatin1(kind)) + R"(,"el":)" + jsonValue(element);
    if (value.isValid())
        body += R"(,"v":)" + jsonValue(value);
    write(std::move(body));
}

void Trace::prompt(const QString& name, const QString& path) {
    if (!active())
        return;
    write(R"("prompt":)" + jsonValue(name) + R"(,"path":)" + jsonValue(path));
}

void Trace::write(QByteArray body) {
    // When the line is written, even while a late timer's handler runs with now() at its
    // deadline: a trace read afterwards shows when things really happened.
    QByteArray line = R"({"t":)" + QByteArray::number(m_clock.reached()) + ',' + body + "}\n";
    m_sink(line);
}

Trace::Sink Trace::toStdout() {
    return [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);
    };
}

} // namespace vexa
