// A building's directory beside the demonstration's twelve: a building of 500 and one of 5,000
// residents, each started beside the twelve, and a letter search and a page of scrolling timed on
// all three (bench/directory).
#include "google_bench.h"
#include "measurements.h"
#include "stats.h"

#include <QFile>

#include <algorithm>
#include <random>

namespace vexa::bench {
namespace {

// A building file of `count` residents in a CSV, surnames beginning with each letter in turn,
// written in no order; its path, or empty when it could not be written.
QString writeBuilding(const QString& logs, int count) {
    const QString folder = logs + QStringLiteral("/building-%1").arg(count);
    QStringList rows;
    for (int i = 0; i < count; ++i)
        rows << QStringLiteral("%1;%2name%3;G%4;yes")
                    .arg(2000 + i % 7000)
                    .arg(QChar(u'A' + i % 26))
                    .arg(i, 5, 10, QChar(u'0'))
                    .arg(i);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
    QFile csv(folder + QStringLiteral(".csv"));
    QFile toml(folder + QStringLiteral(".toml"));
    if (!csv.open(QIODevice::WriteOnly) || !toml.open(QIODevice::WriteOnly))
        return {};
    csv.write("suite;surname;given;listed\r\n" + rows.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    toml.write("[directory]\ncsv = \"building-" + QByteArray::number(count) + ".csv\"\n");
    return toml.fileName();
}

void touches(const Paths& paths, const QString& building, const QString& about, Findings& findings) {
    const QStringList arguments =
        building.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--building=") + building};
    const GoogleBench bench(paths.directory, arguments, paths.logs,
                            QStringLiteral("directory-") + QString(about).replace(u' ', u'-'));
    for (const auto& [figure, name] : {std::pair{FigureId::LetterSearch, "LetterSearchToRepaint"},
                                       {FigureId::PageScroll, "PageScrollToRepaint"}}) {
        QString why;
        const QJsonObject result = bench.result(QLatin1String(name), why);
        findings.results.push_back(
            result.isEmpty()
                ? Result::notMeasured(figure, why, about)
                : Result{.figure = figure,
                         .about = about,
                         .value = counter(result, QStringLiteral("repaint_p99_ms")),
                         .detail = QStringLiteral("median %1 ms")
                                       .arg(num(counter(result, QStringLiteral("repaint_p50_ms")), 2))});
    }
}

} // namespace

Findings measureDirectory(const Paths& paths, int warmUp, int pairs) {
    Findings findings;
    touches(paths, {}, QStringLiteral("12 residents"), findings);
    for (const int count : {500, 5000}) {
        const QString about = QStringLiteral("%1 residents").arg(count);
        const QString building = writeBuilding(paths.logs, count);
        if (building.isEmpty()) {
            for (const FigureId figure : {FigureId::BuildingStartup, FigureId::BuildingMemory,
                                          FigureId::LetterSearch, FigureId::PageScroll})
                findings.results.push_back(Result::notMeasured(
                    figure, QStringLiteral("cannot write a building file in ") + paths.logs, about));
            continue;
        }
        findings.add(measureBuildingStartup(paths, building, about, warmUp, pairs));
        touches(paths, building, about, findings);
    }
    return findings;
}

} // namespace vexa::bench
