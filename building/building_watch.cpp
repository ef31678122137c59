#include "building/building_watch.h"

#include <QFileInfo>

namespace vexa {

BuildingWatch::BuildingWatch(const QString& path, Clock& clock, std::chrono::milliseconds settle,
                             QObject* parent)
    : QObject(parent), m_path(path), m_settle(clock, [this] {
          m_settle.setEnabled(false);
          read();
      }) {
    m_settle.setEnabled(false);
    m_settle.setInterval(static_cast<int>(settle.count()));
    // Every change restarts the wait: an editor's save is several steps, a copy many writes.
    const auto changed = [this] {
        m_settle.setEnabled(false);
        m_settle.setEnabled(true);
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
}

void BuildingWatch::start() {
    read();
}

void BuildingWatch::read() {
    BuildingRead result = readBuilding(m_path);
    watch(result.files);
    if (result.ok()) {
        m_problems.clear();
        if (m_building == result.building)
            return;
        m_building = std::move(result.building);
        emit buildingRead(*m_building);
        return;
    }
    if (m_problems == result.problems)
        return;
    m_problems = std::move(result.problems);
    emit problemsFound(m_problems);
}

// The files themselves, for a save in place, and their folders, for a file renamed over the
// old one or made anew: a watch on a file follows the file it found, which a rename replaces.
void BuildingWatch::watch(const QStringList& files) {
    // A file's watch is made again each time: after a rename it would follow the old file.
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    QStringList folders;
    for (const QString& file : files)
        folders << QFileInfo(file).absolutePath();
    folders.removeDuplicates();
    QStringList gone;
    for (const QString& folder : m_watcher.directories())
        if (!folders.contains(folder))
            gone << folder;
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList wanted;
    for (const QString& path : files + folders)
        if (!m_watcher.directories().contains(path) && QFileInfo::exists(path))
            wanted << path;
    if (!wanted.isEmpty())
        m_watcher.addPaths(wanted);
}

} // namespace vexa
