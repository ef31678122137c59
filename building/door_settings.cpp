/*
 * Turns the building file's access-hours text into weekly windows and tests a moment against them.
 * parseAccessHours splits the text on commas and matches each part against one pattern. It maps
 * the day names to bits of a mask and the times to minutes after midnight, and it returns a
 * Failure naming the first bad part. allows then looks for any window whose day bit is set and
 * whose half-open minute range holds the moment.
 */
#include "building/door_settings.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace vexa {

namespace {

// The order matters: a day's index is its bit in a window's mask, Mon 0 to Sun 6.
constexpr std::array<QStringView, 7> kDays{u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
constexpr int kMinutesADay = 24 * 60;

// Case is ignored, so "mon" and "MON" count; any other name, "Monday" included, gives -1.
int dayIndex(QStringView name) {
    for (std::size_t i = 0; i < kDays.size(); ++i)
        if (name.compare(kDays[i], Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// "07:30" as minutes after midnight; "24:00" is the end of the day. -1 when it is no time.
int minutesOf(QStringView hours, QStringView minutes) {
    // The pattern gives exactly two digits each, so neither value is ever negative: "07","30"
    // gives 450, "24","00" gives 1440 and "24","30" gives -1.
    const int h = hours.toInt();
    const int m = minutes.toInt();
    if (m > 59 || h > 24 || (h == 24 && m != 0))
        return -1;
    return h * 60 + m;
}

// The part is quoted as written, after trimming, ahead of the reason.
Failure problem(QStringView part, const QString& why) {
    return Failure{QStringLiteral("hours \"%1\" %2").arg(part.toString(), why)};
}

} // namespace

bool AccessHours::allows(int dayOfWeek, QTime time) const {
    // No windows means no restriction: a code without hours is good at every moment.
    if (windows.empty())
        return true;
    // QDate's 1 to 7 becomes bit 0 to 6: Wednesday (3) is bit 2, 0b100.
    const unsigned day = 1u << (dayOfWeek - 1);
    // Seconds are dropped: 18:59:59 is minute 1139, inside "07:00-19:00"; 19:00:00 is 1140,
    // outside, because `to` is excluded.
    const int minute = time.hour() * 60 + time.minute();
    return std::any_of(windows.begin(), windows.end(),
                       [&](const Window& w) { return (w.days & day) && minute >= w.from && minute < w.to; });
}

Result<AccessHours> parseAccessHours(QStringView text) {
    // Anchored at both ends, so a part with anything more fails whole; the second day is optional.
    static const QRegularExpression window(
        QStringLiteral("^([A-Za-z]+)(?:-([A-Za-z]+))?\\s+(\\d\\d):(\\d\\d)-(\\d\\d):(\\d\\d)$"));
    AccessHours hours;
    // An empty text, or a trailing comma, gives an empty part, which fails the pattern.
    for (QStringView part : text.split(u',')) {
        part = part.trimmed();
        const QRegularExpressionMatch m = window.match(part.toString());
        if (!m.hasMatch())
            return problem(part,
                           QStringLiteral("must read like \"Mon-Fri 07:00-19:00\" or \"Sat 09:00-12:00\", "
                                          "several joined by commas"));
        const int first = dayIndex(m.capturedView(1));
        const int last = m.capturedView(2).isEmpty() ? first : dayIndex(m.capturedView(2));
        if (first < 0 || last < 0)
            return problem(part, QStringLiteral("names a day not among Mon, Tue, Wed, Thu, Fri, Sat, Sun"));
        AccessHours::Window w;
        // "Fri-Mon" runs over the weekend.
        for (int d = first;; d = (d + 1) % 7) {
            w.days |= 1u << d;
            if (d == last)
                break;
        }
        w.from = minutesOf(m.capturedView(3), m.capturedView(4));
        w.to = minutesOf(m.capturedView(5), m.capturedView(6));
        // A start of 24:00 is refused, but an end of 24:00 (1440) is kept.
        if (w.from < 0 || w.to < 0 || w.from >= kMinutesADay)
            return problem(part, QStringLiteral("has a time that is not from 00:00 to 24:00"));
        // Equal times are refused too, since such a window would hold no minute.
        if (w.to <= w.from)
            return problem(part,
                           QStringLiteral("ends before it starts; a night shift is two windows, such as "
                                          "\"Mon-Fri 22:00-24:00, Tue-Sat 00:00-06:00\""));
        // Windows keep the text's order; overlapping ones are not merged.
        hours.windows.push_back(w);
    }
    return hours;
}

} // namespace vexa
