/*
 * Turns Findings into the Markdown report: the table of results, the numbered notes on how each
 * figure was measured, then the evidence notes. tableCells walks the figure list in its own order
 * and, for each figure, every result with that id, so the results of one figure keep their
 * measured order. markdownTable then pads each column to its widest cell. exitStatus judges the
 * run only by whether every row was measured and nothing failed, not by whether goals were met.
 */
#include "report.h"

#include <algorithm>

namespace vexa::bench {
namespace {

using Cells = std::vector<QStringList>;

// The rows in the table's order, each with the number of its footnote, which `hows` collects.
Cells tableCells(const Findings& findings, QStringList& hows) {
    Cells cells{{QStringLiteral("Figure"), QStringLiteral("Value"), QStringLiteral("Goal"),
                 QStringLiteral("Met?"), QStringLiteral("How")}};
    for (const Figure& f : figures())
        for (const Result& result : findings.results) {
            if (result.figure != f.id)
                continue;
            const QString how = howText(f, findings.facts);
            // Equal how-texts share one footnote, and the first figure that produces a text fixes
            // its number: for example, two figures with the same text both show [1].
            if (!hows.contains(how))
                hows << how;
            cells.push_back({rowName(result), valueText(result), goalText(f),
                             met(result) ? QStringLiteral("yes") : QStringLiteral("NO"),
                             QStringLiteral("[%1]").arg(hows.indexOf(how) + 1)});
        }
    return cells;
}

QString markdownTable(const Cells& cells) {
    // The header row fixes the column count; every row that tableCells builds has five cells.
    std::vector<qsizetype> widths(cells[0].size(), 0);
    for (const QStringList& row : cells)
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    const auto line = [&](const QStringList& row) {
        QStringList padded;
        for (qsizetype c = 0; c < row.size(); ++c)
            padded << row[c].leftJustified(widths[c]);
        return QStringLiteral("| ") + padded.join(QLatin1String(" | ")) + QStringLiteral(" |\n");
    };
    QStringList rule;
    for (const qsizetype w : widths)
        rule << QString(w, u'-');
    QString text =
        line(cells[0]) + QStringLiteral("|-") + rule.join(QLatin1String("-|-")) + QStringLiteral("-|\n");
    for (std::size_t r = 1; r < cells.size(); ++r)
        text += line(cells[r]);
    return text;
}

} // namespace

QString reportText(const QString& header, const Findings& findings) {
    QStringList hows;
    const Cells cells = tableCells(findings, hows);
    QString text = QStringLiteral("\n%1\n\n").arg(header) + markdownTable(cells);
    text += QStringLiteral("\nHow measured:\n");
    for (qsizetype i = 0; i < hows.size(); ++i)
        text += QStringLiteral("[%1] %2\n").arg(i + 1).arg(hows[i]);
    if (!findings.notes.isEmpty()) {
        text += QStringLiteral("\nEvidence:\n");
        for (const QString& note : findings.notes)
            text += QStringLiteral("- ") + note + u'\n';
    }
    return text;
}

int exitStatus(const Findings& findings) {
    // A result that was not measured, or any failure recorded elsewhere, gives 1.
    const bool allMeasured = std::all_of(findings.results.begin(), findings.results.end(), measured);
    return allMeasured && !findings.failed ? 0 : 1;
}

} // namespace vexa::bench
