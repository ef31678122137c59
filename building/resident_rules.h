#pragma once

// What a resident must be, wherever it comes from (a [[resident]] entry or a CSV row), and the
// list the problems are gathered in: shared by the building file's reader and the CSV's, so
// that both refuse the same things in the same words.

#include "building/building.h"

#include <QString>
#include <QStringView>

namespace vexa::building {

// Problems gathered in the order found, up to buildingLimits::problems; the rest are counted
// and summed up in one last problem.
class ProblemList {
public:
    void add(const QString& file, int line, int column, const QString& what);
    bool full() const { return m_list.size() >= std::size_t(buildingLimits::problems); }
    bool empty() const { return m_list.empty(); }
    std::size_t size() const { return m_list.size(); }
    // Sorts the problems found since `from` by line and column, for a reader that finds them
    // in another order than the file's (toml++ hands the tables over sorted by name).
    void sortFrom(std::size_t from);
    std::vector<BuildingProblem> take();

private:
    std::vector<BuildingProblem> m_list;
    int m_dropped = 0;
    QString m_droppedFile;
};

// Empty when the text is acceptable as it is; otherwise what is wrong, in the panel's words.
// A suite code is exactly four ASCII digits, the length at which the keypad evaluates a code,
// and never the concierge's code, which the keypad would dial instead.
QString suiteProblem(QStringView suite, QStringView concierge);
QString conciergeProblem(QStringView code);
// A surname is needed: it is what the directory sorts and finds by letter.
QString surnameProblem(QStringView surname);
// `field` names the text in the problem ("given", "address").
QString lengthProblem(QStringView field, QStringView text);
QString addressProblem(QStringView address);

// Characters as a person counts them: a letter outside the Basic Multilingual Plane is one.
qsizetype characterCount(QStringView text);

// The text quoted in a problem, shortened to what a line can show: the name that is too long
// is still found by its line and column.
QString quoted(QStringView text);

} // namespace vexa::building
