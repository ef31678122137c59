#pragma once

// A folder of the test's own for building files, and the reads put in words a test compares.
#include "building/building.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::testing {

class BuildingFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes `bytes` to `name` in the folder and returns its path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    QTemporaryDir dir;
};

inline QStringList problemTexts(const BuildingRead& read) {
    QStringList texts;
    for (const BuildingProblem& p : read.problems)
        texts << p.text();
    return texts;
}

// "suite|surname|given|listed|address"
inline QString describe(const Resident& r) {
    return QStringList({r.suite, r.surname, r.given, r.listed ? u"listed"_qs : u"unlisted"_qs, r.address})
        .join(u'|');
}

inline QStringList describeAll(const Building& building) {
    QStringList all;
    for (const Resident& r : building.residents)
        all << describe(r);
    return all;
}

} // namespace vexa::testing
