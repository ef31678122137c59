#pragma once

// What the bench reads from /proc about the machine and about a running panel.

#include <QString>
#include <map>
#include <sys/types.h>

namespace vexa::bench {

// The whole of a small text file; empty when it cannot be read.
QString readText(const QString& path);

struct ThreadStat {
    QString name;
    double runMs = 0;    // schedstat: time on a CPU
    double switches = 0; // voluntary + nonvoluntary context switches
};

// Every thread of the process, by thread id.
std::map<int, ThreadStat> threadStats(pid_t pid);

// utime + stime of the whole process, in ms (clock ticks: a coarse second opinion).
double processCpuMs(pid_t pid);

// The processor, the cores online, the kernel and the Qt the bench runs with.
QString machineDescription();

// The 1, 5 and 15 minute load averages.
QString loadAverage();

} // namespace vexa::bench
