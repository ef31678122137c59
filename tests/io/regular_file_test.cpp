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

} // namespace
} // namespace vexa::testing
