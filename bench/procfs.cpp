/*
 * Reads figures about the machine and about a running process straight from Linux's /proc text
 * files. Every reader goes through readText, so a file that cannot be read gives empty text, and
 * the figures parsed from it come out as zero or empty strings rather than as errors.
 */
#include "procfs.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QtGlobal>

#include <unistd.h>

namespace vexa::bench {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::map<int, ThreadStat> threadStats(pid_t pid) {
    std::map<int, ThreadStat> stats;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = taskDir + u'/' + tid;
        ThreadStat stat;
        stat.name = readText(dir + QStringLiteral("/comm")).trimmed();
        // The first field of schedstat is nanoseconds on a CPU; for example, 2500000 gives 2.5 ms.
        stat.runMs = readText(dir + QStringLiteral("/schedstat")).section(u' ', 0, 0).toDouble() / 1e6;
        // Both the voluntary_ctxt_switches and the nonvoluntary_ctxt_switches lines match, and
        // they are summed.
        for (const QString& line : readText(dir + QStringLiteral("/status")).split(u'\n'))
            if (line.contains(QLatin1String("ctxt_switches:")))
                stat.switches += line.section(u':', 1).trimmed().toDouble();
        // A thread that ends between the listing and the reads is still recorded, with empty or
        // zero fields.
        stats[tid.toInt()] = stat;
    }
    return stats;
}

double processCpuMs(pid_t pid) {
    const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    // After the command name (which may hold spaces), fields count from 3: utime and stime are
    // the 14th and 15th.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    // Ticks are converted with the rate from sysconf: for example, 250 + 50 ticks at 100 per
    // second gives 3000 ms.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

QString machineDescription() {
    QString cpu;
    // Only the first "model name" line is used; without one, the processor part is empty.
    for (const QString& line : readText(QStringLiteral("/proc/cpuinfo")).split(u'\n'))
        if (line.startsWith(QLatin1String("model name"))) {
            cpu = line.section(u':', 1).trimmed();
            break;
        }
    return QStringLiteral("%1, %2 cores online; Linux %3; Qt %4 (runtime)")
        .arg(cpu)
        .arg(sysconf(_SC_NPROCESSORS_ONLN))
        .arg(QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()));
}

QString loadAverage() {
    return readText(QStringLiteral("/proc/loadavg")).section(u' ', 0, 2);
}

} // namespace vexa::bench
