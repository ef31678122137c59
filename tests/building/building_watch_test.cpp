// A building file followed as staff edit it, in a real folder: saved in place, replaced by
// rename, a bad edit and then a good one, and the CSV it names edited in its turn.
#include "building/building_watch.h"
#include "building_files.h"
#include "clock/clock.h"

#include "qt_printers.h"

#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

using namespace std::chrono_literals;

QByteArray residents(std::initializer_list<const char*> surnames) {
    QByteArray toml;
    int suite = 1901;
    for (const char* surname : surnames)
        toml +=
            "[[resident]]\nsuite = \"" + QByteArray::number(suite++) + "\"\nsurname = \"" + surname + "\"\n";
    return toml;
}

class BuildingWatchTest : public BuildingFolder {
protected:
    void SetUp() override {
        BuildingFolder::SetUp();
        path = write("building.toml", residents({"Abrant"}));
        QObject::connect(&watch, &BuildingWatch::buildingRead, [this](const Building& b) {
            QStringList surnames;
            for (const Resident& r : b.residents)
                surnames << r.surname;
            said << u"read: "_qs + surnames.join(u',');
        });
        QObject::connect(&watch, &BuildingWatch::problemsFound,
                         [this](const std::vector<BuildingProblem>& problems) {
                             said << u"problems: "_qs + QString::number(problems.size());
                         });
        watch.start();
        ASSERT_EQ(said, QStringList(u"read: Abrant"_qs));
    }

    // Waits until the watch has said `count` things in all, and a settling time more, in which
    // it must say nothing else.
    QStringList waitForSaid(qsizetype count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return said.size() >= count; }, 5000))
            << "said only " << said.size();
        QTest::qWait(3 * kSettle.count());
        return said;
    }

    // As editors and configuration tools save: a new file beside the old, renamed over it.
    void replaceByRename(const QString& name, const QByteArray& bytes) {
        const QString next = write(name + u".new"_qs, bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(next).constData(),
                              QFile::encodeName(dir.filePath(name)).constData()),
                  0);
    }

    static constexpr std::chrono::milliseconds kSettle = 100ms;
    QString path;
    QtClock clock;
    BuildingWatch watch{dir.filePath(u"building.toml"_qs), clock, kSettle};
    QStringList said;
};

TEST_F(BuildingWatchTest, ReadsAFileSavedInPlace) {
    write("building.toml", residents({"Abrant", "Bé"}));
    EXPECT_EQ(waitForSaid(2), QStringList({"read: Abrant", "read: Abrant,Bé"}));
    write("building.toml", residents({"Abrant", "Bé", "Chen"}));
    EXPECT_EQ(waitForSaid(3), QStringList({"read: Abrant", "read: Abrant,Bé", "read: Abrant,Bé,Chen"}));
}

TEST_F(BuildingWatchTest, ReadsAFileReplacedByRename) {
    replaceByRename("building.toml", residents({"Abrant", "Bé"}));
    EXPECT_EQ(waitForSaid(2), QStringList({"read: Abrant", "read: Abrant,Bé"}));
    // The watch follows the new file, not the one renamed away.
    write("building.toml", residents({"Chen"}));
    EXPECT_EQ(waitForSaid(3), QStringList({"read: Abrant", "read: Abrant,Bé", "read: Chen"}));
}

// An editor may keep the old file open after renaming the new one over it: the old file lives
// on, and the watch must leave it for the new one, whose later saves in place count.
TEST_F(BuildingWatchTest, FollowsTheNewFileWhileTheOldIsHeldOpen) {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    replaceByRename("building.toml", residents({"Abrant", "Bé"}));
    EXPECT_EQ(waitForSaid(2), QStringList({"read: Abrant", "read: Abrant,Bé"}));
    write("building.toml", residents({"Chen"}));
    EXPECT_EQ(waitForSaid(3), QStringList({"read: Abrant", "read: Abrant,Bé", "read: Chen"}));
}

// A file missing at the start is taken up when it is put in place.
TEST_F(BuildingWatchTest, ReadsAFileThatCameLate) {
    BuildingWatch late(dir.filePath(u"late.toml"_qs), clock, kSettle);
    QStringList lateSaid;
    QObject::connect(&late, &BuildingWatch::buildingRead, [&](const Building&) { lateSaid << u"read"_qs; });
    QObject::connect(&late, &BuildingWatch::problemsFound,
                     [&](const std::vector<BuildingProblem>& problems) { lateSaid << problems.at(0).what; });
    late.start();
    EXPECT_EQ(lateSaid, QStringList(u"cannot read it: no such file"_qs));
    EXPECT_FALSE(late.building());
    replaceByRename("late.toml", residents({"Abrant"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lateSaid.size() >= 2; }, 5000));
    EXPECT_EQ(lateSaid, QStringList({"cannot read it: no such file", "read"}));
}

// A bad edit is said once and keeps the building held; the good edit after it is taken up.
TEST_F(BuildingWatchTest, KeepsTheBuildingThroughABadEdit) {
    write("building.toml", residents({"Abrant", ""}));
    EXPECT_EQ(waitForSaid(2), QStringList({"read: Abrant", "problems: 1"}));
    ASSERT_TRUE(watch.building());
    EXPECT_EQ(watch.building()->residents.size(), 1u);
    EXPECT_EQ(watch.problems().size(), 1u);
    replaceByRename("building.toml", residents({"Abrant", "Bé"}));
    EXPECT_EQ(waitForSaid(3), QStringList({"read: Abrant", "problems: 1", "read: Abrant,Bé"}));
    EXPECT_TRUE(watch.problems().empty());
    EXPECT_EQ(watch.building()->residents.size(), 2u);
}

// The CSV is followed too, wherever it lies; and a file removed is a problem, not an empty
// building.
TEST_F(BuildingWatchTest, FollowsTheCsvItNames) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sheets"_qs));
    write("sheets/residents.csv", "suite,surname,given\n1902,Bé,\n");
    replaceByRename("building.toml", "[directory]\ncsv = \"sheets/residents.csv\"\n" + residents({"Abrant"}));
    EXPECT_EQ(waitForSaid(2), QStringList({"read: Abrant", "read: Abrant,Bé"}));
    write("sheets/residents.csv", "suite,surname,given\n1902,Bé,\n1903,Chen,\n");
    EXPECT_EQ(waitForSaid(3), QStringList({"read: Abrant", "read: Abrant,Bé", "read: Abrant,Bé,Chen"}));
    replaceByRename("sheets/residents.csv", "suite,surname,given\n1902,Bé,\n");
    EXPECT_EQ(waitForSaid(4),
              QStringList({"read: Abrant", "read: Abrant,Bé", "read: Abrant,Bé,Chen", "read: Abrant,Bé"}));
    ASSERT_TRUE(QFile::remove(dir.filePath(u"sheets/residents.csv"_qs)));
    EXPECT_EQ(waitForSaid(5).last(), u"problems: 1"_qs);
    EXPECT_EQ(watch.building()->residents.size(), 2u);
}

} // namespace
} // namespace vexa::testing
