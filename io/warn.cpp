#include "io/warn.h"

#include <QSet>
#include <cstdio>
#include <mutex>

namespace vexa {

namespace {

// Warnings come from the window's thread and the sound worker's alike.
struct Warnings {
    std::mutex mutex;
    WarningOutput output;
    QSet<QString> said;
};

Warnings& warnings() {
    static Warnings w;
    return w;
}

// Under the lock, so that lines from two threads never mix.
void write(const WarningOutput& output, const QString& text) {
    const QString line = output.prefix + text;
    if (output.sink) {
        output.sink(line);
        return;
    }
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

} // namespace

void setWarningOutput(WarningOutput output) {
    Warnings& w = warnings();
    const std::lock_guard lock(w.mutex);
    w.output = std::move(output);
}

WarningOutput warningOutput() {
    Warnings& w = warnings();
    const std::lock_guard lock(w.mutex);
    return w.output;
}

void warn(const QString& text) {
    Warnings& w = warnings();
    const std::lock_guard lock(w.mutex);
    write(w.output, text);
}

bool warnOnce(const QString& key, const QString& text) {
    Warnings& w = warnings();
    const std::lock_guard lock(w.mutex);
    if (w.said.contains(key))
        return false;
    w.said.insert(key);
    write(w.output, text);
    return true;
}

} // namespace vexa
