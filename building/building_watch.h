#pragma once

#include "building/building.h"
#include "clock/interval_timer.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <chrono>
#include <optional>

namespace vexa {

// Follows a building file and the CSV it names, as staff edit them: saved in place, or
// replaced by rename as editors and configuration tools do (the folders are watched, so that a
// new file in the old one's place is seen). A burst of changes is read once, when it has
// settled. A good read is handed over; a bad one says its problems and keeps the building
// already read, which a bad edit never replaces.
class BuildingWatch : public QObject {
    Q_OBJECT
public:
    // The settling time runs on `clock`, as the panel's own timings do.
    BuildingWatch(const QString& path, Clock& clock,
                  std::chrono::milliseconds settle = std::chrono::milliseconds(500),
                  QObject* parent = nullptr);

    // Reads the file now, and again whenever it changes from then on.
    void start();

    // The last good building read, if any.
    const std::optional<Building>& building() const { return m_building; }
    // The problems of the last read; empty when it was good.
    const std::vector<BuildingProblem>& problems() const { return m_problems; }

signals:
    // A good read that differs from the building held.
    void buildingRead(const vexa::Building& building);
    // A bad read whose problems differ from the last ones said; the building held stays.
    void problemsFound(const std::vector<vexa::BuildingProblem>& problems);

private:
    void read();
    void watch(const QStringList& files);

    QString m_path;
    QFileSystemWatcher m_watcher;
    IntervalTimer m_settle;
    std::optional<Building> m_building;
    std::vector<BuildingProblem> m_problems;
};

} // namespace vexa
