/*
 * Makes trace lines comparable between runs by removing the "t" key and writing each line again as
 * compact JSON. withoutTimes does this from an index on, and can skip the clock captions.
 */
#include "trace_lines.h"

#include <QJsonDocument>

namespace vexa::testing {

QString withoutTime(QJsonObject line) {
    // The line is taken by value, so removing the key leaves the caller's object as it was.
    line.remove(QLatin1String("t"));
    return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

QString withoutTime(const QByteArray& line) {
    return withoutTime(QJsonDocument::fromJson(line).object());
}

QStringList withoutTimes(const std::vector<QJsonObject>& lines, std::size_t from, ClockCaptions captions) {
    QStringList out;
    for (std::size_t i = from; i < lines.size(); ++i) {
        // With Left, lines setting lblSystemTime.Caption are dropped, because a wall clock writes
        // different captions every run.
        if (captions == ClockCaptions::Left &&
            lines[i].value(QLatin1String("set")).toString() == QLatin1String("lblSystemTime.Caption"))
            continue;
        out << withoutTime(lines[i]);
    }
    return out;
}

} // namespace vexa::testing
