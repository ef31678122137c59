/*
 * Checks a resident's fields and a concierge code against the panel's rules, giving the problem's
 * words or an empty string, and gathers problems under a cap. ProblemList keeps the first
 * buildingLimits::problems, counts the rest, and on take appends one summary carrying the file of
 * the first dropped problem. It is then empty and counts from zero again.
 */
#include "building/resident_rules.h"

#include "io/printable.h"

#include <algorithm>

namespace vexa {

QString BuildingProblem::text() const {
    QString where = printable(file);
    // Line and column are shown only when known, and a column only with a line: "file: what",
    // "file:12: what" or "file:12:3: what".
    if (line > 0)
        where += u':' + QString::number(line);
    if (line > 0 && column > 0)
        where += u':' + QString::number(column);
    return where + QStringLiteral(": ") + printable(what);
}

namespace building {

void ProblemList::add(const QString& file, int line, int column, const QString& what) {
    // Past the cap only the count grows; the file kept is that of the first problem dropped.
    if (full()) {
        if (m_dropped++ == 0)
            m_droppedFile = file;
        return;
    }
    m_list.push_back({file, line, column, what});
}

void ProblemList::sortFrom(std::size_t from) {
    // A `from` past the end is clamped to an empty range. The sort is stable, so problems at the
    // same place keep the order found; the file takes no part in the order.
    std::stable_sort(m_list.begin() + std::ptrdiff_t(std::min(from, m_list.size())), m_list.end(),
                     [](const BuildingProblem& a, const BuildingProblem& b) {
                         return std::pair(a.line, a.column) < std::pair(b.line, b.column);
                     });
}

std::vector<BuildingProblem> ProblemList::take() {
    std::vector<BuildingProblem> list = std::move(m_list);
    if (m_dropped > 0)
        list.push_back(
            {m_droppedFile, 0, 0,
             QStringLiteral("%1 more problem%2 not listed").arg(m_dropped).arg(m_dropped == 1 ? "" : "s")});
    // Cleared explicitly, as a moved-from vector is valid but unspecified.
    m_list.clear();
    m_dropped = 0;
    return list;
}

namespace {

bool isFourDigits(QStringView code) {
    // Only '0' to '9' pass, not the digits of other scripts.
    return code.size() == 4 &&
           std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString conciergeProblem(QStringView code) {
    if (!isFourDigits(code))
        return QStringLiteral("concierge code %1 is not four digits").arg(quoted(code));
    return {};
}

QString suiteProblem(QStringView suite, QStringView concierge) {
    if (!isFourDigits(suite))
        return QStringLiteral("suite code %1 is not four digits").arg(quoted(suite));
    if (suite == concierge)
        return QStringLiteral("suite code %1 is the concierge's code").arg(quoted(suite));
    return {};
}

QString surnameProblem(QStringView surname) {
    // A surname of spaces counts as missing, while its length is measured untrimmed.
    if (surname.trimmed().isEmpty())
        return QStringLiteral("missing surname");
    return lengthProblem(u"surname", surname);
}

QString lengthProblem(QStringView field, QStringView text) {
    // Counted in characters, not UTF-16 units: 200 letters outside the Basic Multilingual Plane
    // pass, although they take 400 units.
    if (characterCount(text) > buildingLimits::textLength)
        return QStringLiteral("%1 is longer than %2 characters").arg(field).arg(buildingLimits::textLength);
    return {};
}

QString addressProblem(QStringView address) {
    if (const QString tooLong = lengthProblem(u"address", address); !tooLong.isEmpty())
        return tooLong;
    // Only the scheme is checked, without regard to case: "SIP:" passes and "tel:" fails; the rest
    // is not parsed.
    if (!address.startsWith(u"sip:", Qt::CaseInsensitive) &&
        !address.startsWith(u"sips:", Qt::CaseInsensitive))
        return QStringLiteral("address %1 is not a SIP address (sip:…)").arg(quoted(address));
    return {};
}

qsizetype characterCount(QStringView text) {
    // A low surrogate is the second half of a pair whose high surrogate is already counted.
    return std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isLowSurrogate(); });
}

QString quoted(QStringView text) {
    constexpr qsizetype shown = 40;
    if (text.size() <= shown)
        return u'"' + text.toString() + u'"';
    qsizetype cut = shown;
    // Cutting after a high surrogate would leave half a pair; when unit 39 is one, only 39 units
    // are kept before the ellipsis.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return u'"' + text.left(cut).toString() + QStringLiteral("…\"");
}

} // namespace building
} // namespace vexa
