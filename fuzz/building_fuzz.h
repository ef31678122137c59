#pragma once

// Shared by the building file's and the CSV's libFuzzer targets and their replay test, so that
// all read an input the same way and hold the readers to the same promises.

#include "building/building.h"
#include "building/residents_csv.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa::fuzz {

// A building file input is the TOML, then, after this marker, the bytes of the CSV it may name.
// Without the marker the CSV cannot be read, which is a path of its own.
inline constexpr QByteArrayView kCsvMarker{"\0CSV\0", 5};

// What the panel relies on, whatever the bytes: each problem has its words and a place, and
// its text() lets no control character, line break or direction override through to the
// journal; the list stops at its limit.
inline std::string judgeProblems(const std::vector<BuildingProblem>& problems) {
    if (problems.size() > std::size_t(buildingLimits::problems) + 1)
        return std::to_string(problems.size()) + " problems, past the limit";
    for (const BuildingProblem& p : problems) {
        if (p.what.isEmpty())
            return "a problem without words";
        if (p.line < 0 || p.column < 0 || (p.line == 0 && p.column != 0))
            return "a problem at line " + std::to_string(p.line) + ", column " + std::to_string(p.column);
        const QString text = p.text();
        for (const char32_t c : text.toUcs4()) {
            const QChar::Category category = QChar::category(c);
            if (!QChar::isPrint(c) || category == QChar::Separator_Line ||
                category == QChar::Separator_Paragraph)
                return "text() lets U+" + QString::number(uint(c), 16).toStdString() +
                       " through: " + text.toStdString();
        }
    }
    return {};
}

// A resident handed over is one the panel can show and dial.
inline std::string judgeResident(const Resident& r, const QString& concierge) {
    if (r.suite.size() != 4 ||
        !std::all_of(r.suite.begin(), r.suite.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return "a resident with suite code " + r.suite.toStdString();
    if (r.suite == concierge)
        return "a resident at the concierge's code";
    if (r.surname.trimmed().isEmpty())
        return "a resident without a surname";
    for (const QString* text : {&r.surname, &r.given, &r.address})
        if (text->toUcs4().size() > buildingLimits::textLength)
            return "a text longer than the limit";
    return {};
}

inline std::string judgeCsv(QByteArrayView bytes) {
    std::vector<Resident> residents;
    building::ProblemList problems;
    const building::CsvRules rules;
    building::readResidentsCsv(bytes, QStringLiteral("fuzz.csv"), rules, residents, problems);
    const std::vector<BuildingProblem> list = problems.take();
    if (std::string fault = judgeProblems(list); !fault.empty())
        return fault;
    if (residents.size() > std::size_t(rules.room))
        return std::to_string(residents.size()) + " residents, past the limit";
    for (const Resident& r : residents)
        if (std::string fault = judgeResident(r, rules.concierge); !fault.empty())
            return fault;
    return {};
}

inline std::string judgeBuilding(QByteArrayView input) {
    const qsizetype marker = input.indexOf(kCsvMarker);
    const QByteArrayView toml = marker < 0 ? input : input.first(marker);
    const QByteArrayView csv = marker < 0 ? QByteArrayView() : input.sliced(marker + kCsvMarker.size());
    const BuildingRead read = parseBuilding(toml, QStringLiteral("fuzz.toml"),
                                            [&](const QString&, QByteArray& bytes, QString& why) {
                                                if (marker < 0) {
                                                    why = QStringLiteral("no such file");
                                                    return false;
                                                }
                                                bytes = csv.toByteArray();
                                                return true;
                                            });
    if (std::string fault = judgeProblems(read.problems); !fault.empty())
        return fault;
    if (!read.ok())
        return {};
    const Building& b = read.building;
    if (b.concierge.size() != 4)
        return "concierge code " + b.concierge.toStdString();
    if (b.residents.size() > std::size_t(buildingLimits::residents))
        return std::to_string(b.residents.size()) + " residents, past the limit";
    for (const Resident& r : b.residents)
        if (std::string fault = judgeResident(r, b.concierge); !fault.empty())
            return fault;
    if (!summary(b).endsWith(QStringLiteral("concierge ") + b.concierge))
        return "summary " + summary(b).toStdString();
    return {};
}

} // namespace vexa::fuzz
