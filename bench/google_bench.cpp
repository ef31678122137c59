/*
 * Runs a Google Benchmark program once, at construction, and keeps the "benchmarks" array from the
 * JSON file it is told to write. Each later call to result picks one entry out of that array by
 * name prefix. A failure to start and the exit status are kept instead of thrown, so any lookup
 * that finds nothing can explain why.
 */
#include "google_bench.h"

#include "procfs.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace vexa::bench {

GoogleBench::GoogleBench(const QString& program, const QStringList& arguments, const QString& logs,
                         const QString& name)
    : m_program(program), m_log(logs + u'/' + name + QStringLiteral(".log")) {
    const QString json = logs + u'/' + name + QStringLiteral(".json");
    // A start failure is caught so that the constructor still completes; its message is then what
    // result reports for every name it cannot find.
    try {
        m_exit = Child({.argv = QStringList{program} + arguments +
                                QStringList{QStringLiteral("--benchmark_out=") + json,
                                            QStringLiteral("--benchmark_out_format=json")},
                        .environment = {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                                        QStringLiteral("SDL_AUDIODRIVER=dummy")},
                        .stdoutPath = m_log,
                        .stderrPath = logs + u'/' + name + QStringLiteral(".err")})
                     .wait();
    } catch (const std::runtime_error& e) {
        m_startFailure = QString::fromLocal8Bit(e.what());
    }
    m_benchmarks = QJsonDocument::fromJson(readText(json).toUtf8())
                       .object()
                       .value(QLatin1String("benchmarks"))
                       .toArray();
}

QJsonObject GoogleBench::result(const QString& name, QString& why) const {
    for (const QJsonValue& b : m_benchmarks) {
        const QJsonObject o = b.toObject();
        // Matching is by prefix and the first entry in file order wins, so a name that begins with
        // the one asked for is also taken.
        if (!o.value(QLatin1String("name")).toString().startsWith(name))
            continue;
        if (o.value(QLatin1String("error_occurred")).toBool()) {
            why = o.value(QLatin1String("error_message")).toString();
            return {};
        }
        return o;
    }
    // With no match, a start failure is passed on as it stands; otherwise the message gives the
    // program's file name, its exit status and the log to read.
    why = m_startFailure.isEmpty() ? QStringLiteral("bench/%1 gave no result (status %2, see %3)")
                                         .arg(QFileInfo(m_program).fileName())
                                         .arg(m_exit.status)
                                         .arg(m_log)
                                   : m_startFailure;
    return {};
}

double counter(const QJsonObject& result, const QString& name) {
    return result.value(name).toDouble(NAN);
}

} // namespace vexa::bench
