#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace vexa::testing {

// A trace line as two runs of the same visit must share it: compact JSON without its time.
QString withoutTime(QJsonObject line);
QString withoutTime(const QByteArray& line);

// Whether the clock's captions stay in: a panel on a ManualClock writes the same ones every run,
// a panel on the wall clock does not.
enum class ClockCaptions { Kept, Left };

// The lines from `from` on, each withoutTime().
QStringList withoutTimes(const std::vector<QJsonObject>& lines, std::size_t from = 0,
                         ClockCaptions captions = ClockCaptions::Kept);

} // namespace vexa::testing
