// Files read whole only up to their cap.
#include "io/regular_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

// The cap itself: a file of exactly the cap is read whole, one byte more is refused.
TEST(ReadRegularFile, ReadsUpToTheCapAndRefusesOneByteMore) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 cap = 10000;
    struct Case {
        qint64 size;
        FileRead result;
    };
    for (const Case c : {Case{0, FileRead::Ok}, Case{cap - 1, FileRead::Ok}, Case{cap, FileRead::Ok},
                         Case{cap + 1, FileRead::TooLarge}, Case{100 * cap, FileRead::TooLarge}}) {
        const QString path = dir.filePath(QString::number(c.size));
        QByteArray content(c.size, 'a');
        for (qint64 i = 0; i < c.size; ++i)
            content[i] = char('a' + i % 26);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
        file.close();
        QByteArray bytes = "stale";
        EXPECT_EQ(vexa::readRegularFile(path, cap, bytes), c.result) << c.size;
        EXPECT_EQ(bytes, c.result == FileRead::Ok ? content : QByteArray()) << c.size;
    }
    QByteArray bytes;
    EXPECT_EQ(vexa::readRegularFile(dir.filePath("none"), cap, bytes), FileRead::Missing);
    EXPECT_EQ(vexa::readRegularFile(dir.filePath("none/deeper"), cap, bytes), FileRead::Missing);
}

// The refusal names the cap in the unit it is counted in: a recording's 64 * 1024 * 1024 bytes
// are 64 MiB, which "64 MB" (64 million) understates.
TEST(ReadRegularFile, SaysTheCapInItsOwnUnit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        qint64 cap;
        const char* why;
    } rows[] = {
        {"mebibytes", 64 * 1024 * 1024, "larger than 64 MiB"},
        {"kibibytes", 4 * 1024, "larger than 4 KiB"},
        {"1.5 MiB", 1536 * 1024, "larger than 1536 KiB"},
        {"not a whole KiB", 10000, "larger than 10000 bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(dir.filePath(QString::fromLatin1(row.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(row.cap + 1)); // sparse: no disk written
        file.close();
        QByteArray bytes;
        QString why;
        EXPECT_EQ(vexa::readRegularFile(file.fileName(), row.cap, bytes, &why), FileRead::TooLarge);
        EXPECT_EQ(why.toStdString(), row.why);
    }
}

} // namespace
} // namespace vexa::testing
