#pragma once

// One of the in-process benchmark programs (Google Benchmark) run by the driver, its results read
// back from the JSON it writes.

#include "processes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vexa::bench {

class GoogleBench {
public:
    // Runs `program` with `arguments`, offscreen and on SDL's dummy driver; its JSON and its
    // output go to `logs`, named after `name`.
    GoogleBench(const QString& program, const QStringList& arguments, const QString& logs,
                const QString& name);

    // The first benchmark whose name begins with `name`; `why` says what went wrong when there is
    // none.
    QJsonObject result(const QString& name, QString& why) const;

private:
    QString m_program;
    QString m_log;
    Exit m_exit;
    QString m_startFailure;
    QJsonArray m_benchmarks;
};

// A counter of a result; NaN when it has none.
double counter(const QJsonObject& result, const QString& name);

} // namespace vexa::bench
