// The picture store's files: a picture drawn from its SVG at the panel's scale once and kept,
// and a picture file that is no file (a FIFO, a device, a folder) or is far too large refused
// at once, told once, and never waited on.
#include "fifo_rescue.h"
#include "pictures/picture_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace vexa::testing {
namespace {

// A 640 x 480 picture with a gradient and a half-transparent disc.
QByteArray largeSvg() {
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480" viewBox="0 0 640 480">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#1060C0"/><stop offset="1" stop-color="#F0F0F0"/></linearGradient></defs>
<rect width="640" height="480" fill="url(#g)"/>
<circle cx="320" cy="240" r="150" fill="#C00000" fill-opacity="0.5"/>
</svg>
)svg";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A pictures folder of the test's own.
class PictureFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(pictures()));
    }
    QString pictures() const { return m_root.filePath(QStringLiteral("pictures")); }
    QString svgPath(const QString& name) const { return pictures() + u'/' + name + QStringLiteral(".svg"); }

private:
    QTemporaryDir m_root;
};

// Drawn once per scale at the size the SVG gives times the scale, then kept: the file is not
// read again for the same picture at the same scale.
TEST_F(PictureFolders, APictureIsDrawnOncePerScaleAndKept) {
    writeFile(svgPath("backdrop"), largeSvg());
    PictureStore store(pictures());
    const QPixmap once = store.pixmap("backdrop", 1.0);
    EXPECT_EQ(once.size(), QSize(640, 480));
    EXPECT_EQ(store.pixmap("backdrop", 2.0).size(), QSize(1280, 960));
    // A point inside the disc: the gradient under half of the disc's red.
    const QColor middle = once.toImage().pixelColor(320, 240);
    EXPECT_GT(middle.red(), middle.blue()) << middle.name().toStdString();

    ASSERT_TRUE(QFile::remove(svgPath("backdrop")));
    EXPECT_EQ(store.pixmap("backdrop", 1.0).cacheKey(), once.cacheKey());
    ::testing::internal::CaptureStderr(); // the missing file, told for the new scale
    EXPECT_TRUE(store.pixmap("backdrop", 1.5).isNull());
    ::testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------------------------------
// Picture files that are no pictures

struct RefusedCase {
    const char* row;
    std::function<void(const QString& path)> make; // puts something at the picture's path
    const char* told;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.row;
}

class RefusedPicture : public PictureFolders, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPicture, IsRefusedWithoutWaitingAndToldOnce) {
    const RefusedCase& c = GetParam();
    const QString path = svgPath("backdrop");
    c.make(path);
    FifoRescue rescue(path);

    ::testing::internal::CaptureStderr();
    PictureStore store(pictures());
    EXPECT_TRUE(store.pixmap("backdrop", 1.0).isNull());
    EXPECT_TRUE(store.pixmap("backdrop", 2.0).isNull());
    // Only the panel's own lines: Qt may add its own about a file that is no SVG.
    std::string told;
    for (const QByteArray& line :
         QByteArray::fromStdString(::testing::internal::GetCapturedStderr()).split('\n'))
        if (line.startsWith("vexa-panel:"))
            told += line.toStdString() + '\n';
    EXPECT_FALSE(rescue.fired()) << "the store waited on the file";

    const std::string expected = "vexa-panel: picture " + path.toStdString() + " " + c.told +
                                 "; its place shows its background colour.\n";
    EXPECT_EQ(told, expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, RefusedPicture,
    ::testing::Values(
        RefusedCase{"fifo", [](const QString& path) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, "is not a regular file"},
        RefusedCase{"link_to_dev_zero", [](const QString& path) {
            ASSERT_TRUE(QFile::link("/dev/zero", path)); }, "is not a regular file"},
        RefusedCase{"folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }, "is not a regular file"},
        // A picture of the right kind, padded past the cap with a comment.
        RefusedCase{"oversized", [](const QString& path) {
            writeFile(path, largeSvg() + "<!--" + QByteArray(PictureStore::maxSvgBytes, ' ') + "-->"); },
            "is larger than 4 MiB"},
        RefusedCase{"missing", [](const QString&) {}, "is missing or unreadable"},
        RefusedCase{"not_svg", [](const QString& path) { writeFile(path, "not a picture"); },
                    "is missing or unreadable"}),
    [](const auto& info) { return std::string(info.param.row); });
// clang-format on

} // namespace
} // namespace vexa::testing
