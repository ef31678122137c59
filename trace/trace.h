#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

namespace vexa {

class Clock;

// The one place through which everything the panel does passes: events delivered to
// handlers, properties set by the panel's code, prompts started. With a sink attached it
// writes one JSON object per line, in the order things happen.
class Trace {
public:
    using Sink = std::function<void(const QByteArray& line)>;

    explicit Trace(const Clock& clock) : m_clock(clock) {}

    void setSink(Sink sink) { m_sink = std::move(sink); }
    bool active() const { return static_cast<bool>(m_sink); }

    // {"t":MS,"ev":"Click","el":"cmdKeypad(3)"}
    void event(const QString& element, const char* event);
    // {"t":MS,"set":"lblStatus.Caption","v":"Idle"}; a colour comes as its text, "&H00E0E0E0&".
    void set(const QString& element, const char* property, const QVariant& value);
    // {"t":MS,"in":"Click","el":"cmdKeypad(3)"}: a visitor's input, written before the handlers
    // it causes; Text, Value carry the new text or value as "v".
    void input(const char* kind, const QString& element, const QVariant& value = {});
    // {"t":MS,"prompt":"\\en-1.wav","path":"/opt/vexa/en-1.wav"}
    void prompt(const QString& name, const QString& path);

    // A sink that writes each line to standard output and flushes it.
    static Sink toStdout();

private:
    void write(QByteArray line);

    const Clock& m_clock;
    Sink m_sink;
};

// One value as compact JSON text (a string quoted and escaped, a whole float without ".0").
QByteArray jsonValue(const QVariant& value);

} // namespace vexa
