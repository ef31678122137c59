// The picture store's files: large pictures kept drawn in a cache folder and read back on the
// next start, a damaged or foreign copy drawn again, a cache folder that cannot be used only
// meaning more drawing, and a picture file that is no file (a FIFO, a device, a folder) or is
// far too large refused at once, told once, and never waited on.
#include "fifo_rescue.h"
#include "pictures/picture_cache.h"
#include "pictures/picture_store.h"
#include "scoped_env.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vexa::testing {
namespace {

// A picture above the cache's threshold (640 x 480 is 300 Ki pixels), with a gradient and a
// half-transparent disc, so that the copy must keep colours and alpha exactly.
QByteArray largeSvg(const char* colour = "#1060C0", bool words = false) {
    QByteArray svg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="640" height="480" viewBox="0 0 640 480">
<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="COLOUR"/><stop offset="1" stop-color="#F0F0F0"/></linearGradient></defs>
<rect width="640" height="480" fill="url(#g)"/>
<circle cx="320" cy="240" r="150" fill="#C00000" fill-opacity="0.5"/>
)svg";
    svg.replace("COLOUR", colour);
    if (words)
        svg += R"(<text x="20" y="60" font-family="Liberation Sans" font-size="40">Vexa</text>)";
    return svg + "</svg>\n";
}

QByteArray smallSvg() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill="#336699"/></svg>)";
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Equal images, or where they first differ.
::testing::AssertionResult samePixels(const QImage& seen, const QImage& expected) {
    if (seen.size() != expected.size())
        return ::testing::AssertionFailure() << "size " << seen.width() << "x" << seen.height()
                                             << ", expected " << expected.width() << "x" << expected.height();
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x)
            if (seen.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure() << "first difference at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

QImage pixels(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A pictures folder and a cache folder of the test's own: the real home is never touched.
class PictureFolders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(pictures()));
    }
    QString pictures() const { return m_root.filePath(QStringLiteral("pictures")); }
    QString cache() const { return m_root.filePath(QStringLiteral("cache")); }
    QString root() const { return m_root.path(); }
    QString svgPath(const QString& name) const { return pictures() + u'/' + name + QStringLiteral(".svg"); }
    QString copyPath(const QString& name, double scale) const {
        return PictureCache(cache()).filePath(name, scale);
    }

    // The picture as drawn from its SVG with no cache at all.
    QImage freshDraw(const QString& name, double scale = 1.0) const {
        PictureStore store(pictures(), QString());
        return pixels(store.pixmap(name, scale));
    }

private:
    QTemporaryDir m_root;
};

// ---------------------------------------------------------------------------------------
// A copy kept and used

// Rounded corners on a transparent field: see-through and half see-through pixels.
QByteArray seeThroughSvg() {
    QByteArray svg = largeSvg();
    svg.replace(R"(<rect width="640" height="480")",
                R"(<rect x="40" y="40" width="560" height="400" rx="40")");
    return svg;
}

struct RoundTripCase {
    const char* row;
    QByteArray svg;
    bool opaque;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.row;
}

class RoundTrip : public PictureFolders, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, FirstDrawKeepsACopyAndTheNextStoreReadsIt) {
    writeFile(svgPath("backdrop"), GetParam().svg);
    QImage drawn;
    {
        PictureStore first(pictures(), cache());
        const QPixmap pixmap = first.pixmap("backdrop", 1.0);
        drawn = pixels(pixmap);
        ASSERT_EQ(drawn.size(), QSize(640, 480));
        EXPECT_EQ(pixmap.hasAlphaChannel(), !GetParam().opaque);
        EXPECT_EQ(first.counts().drawn, 1);
        EXPECT_EQ(first.counts().cached, 1);
        // Kept in memory too: the same picture again is neither drawn nor read.
        first.pixmap("backdrop", 1.0);
        EXPECT_EQ(first.counts().drawn, 1);
        EXPECT_EQ(first.counts().fromCache, 0);
    }
    ASSERT_TRUE(QFileInfo(copyPath("backdrop", 1.0)).isFile());

    PictureStore second(pictures(), cache());
    const QPixmap pixmap = second.pixmap("backdrop", 1.0);
    EXPECT_TRUE(samePixels(pixels(pixmap), drawn));
    EXPECT_EQ(pixmap.hasAlphaChannel(), !GetParam().opaque);
    EXPECT_EQ(second.counts().fromCache, 1);
    EXPECT_EQ(second.counts().drawn, 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RoundTrip,
                         ::testing::Values(RoundTripCase{"opaque", largeSvg(), true},
                                           RoundTripCase{"see_through", seeThroughSvg(), false}),
                         [](const auto& info) { return std::string(info.param.row); });

TEST_F(PictureFolders, ChangedSvgIsDrawnAgainAndItsCopyReplaced) {
    writeFile(svgPath("backdrop"), largeSvg("#1060C0"));
    PictureStore(pictures(), cache()).pixmap("backdrop", 1.0);

    writeFile(svgPath("backdrop"), largeSvg("#20A040"));
    PictureStore changed(pictures(), cache());
    const QImage image = pixels(changed.pixmap("backdrop", 1.0));
    EXPECT_EQ(changed.counts().drawn, 1);
    EXPECT_EQ(changed.counts().fromCache, 0);
    EXPECT_TRUE(samePixels(image, freshDraw("backdrop")));
    const QColor top = image.pixelColor(2, 2);
    EXPECT_TRUE(std::abs(top.red() - 0x20) <= 4 && std::abs(top.green() - 0xA0) <= 4 &&
                std::abs(top.blue() - 0x40) <= 4)
        << top.name().toStdString();

    PictureStore again(pictures(), cache());
    EXPECT_TRUE(samePixels(pixels(again.pixmap("backdrop", 1.0)), image));
    EXPECT_EQ(again.counts().fromCache, 1);
}

TEST_F(PictureFolders, EachScaleHasItsOwnCopy) {
    writeFile(svgPath("backdrop"), largeSvg());
    {
        PictureStore first(pictures(), cache());
        first.pixmap("backdrop", 1.0);
        first.pixmap("backdrop", 1.5);
        EXPECT_EQ(first.counts().cached, 2);
    }
    PictureStore second(pictures(), cache());
    EXPECT_EQ(second.pixmap("backdrop", 1.5).size(), QSize(960, 720));
    EXPECT_EQ(second.pixmap("backdrop", 1.0).size(), QSize(640, 480));
    EXPECT_EQ(second.counts().fromCache, 2);
    EXPECT_EQ(second.counts().drawn, 0);
}

// Which pictures are kept: large ones without words. Small ones draw about as fast as a copy
// reads, and words depend on the fonts installed at the time.
struct KeptCase {
    const char* row;
    QByteArray svg;
    double scale;
    bool kept;
};

void PrintTo(const KeptCase& c, std::ostream* os) {
    *os << c.row;
}

class WhatIsKept : public PictureFolders, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(WhatIsKept, OnlyLargePicturesWithoutWords) {
    const KeptCase& c = GetParam();
    writeFile(svgPath("picture"), c.svg);
    PictureStore store(pictures(), cache());
    ASSERT_FALSE(store.pixmap("picture", c.scale).isNull());
    EXPECT_EQ(store.counts().cached, c.kept ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(copyPath("picture", c.scale)), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Pictures, WhatIsKept,
                         ::testing::Values(KeptCase{"large", largeSvg(), 1.0, true},
                                           KeptCase{"large_with_words", largeSvg("#1060C0", true), 1.0,
                                                    false},
                                           KeptCase{"small", smallSvg(), 1.0, false},
                                           KeptCase{"small_drawn_large", smallSvg(), 6.0, true},
                                           KeptCase{"large_drawn_small", largeSvg(), 0.5, false},
                                           KeptCase{"beyond_the_largest_copy", largeSvg(), 8.0, false}),
                         [](const auto& info) { return std::string(info.param.row); });

// The panel's own large pictures must be above the threshold at the panel's own size, or the
// start-up would draw them again every time.
TEST(PanelPictures, BackdropAndWelcomeScreenAreKeptAtScaleOne) {
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    PictureStore store(QStringLiteral(VEXA_PICTURES_DIR), cache.path());
    for (const char* name : {"backdrop", "screensaver"})
        ASSERT_FALSE(store.pixmap(QString::fromLatin1(name), 1.0).isNull()) << name;
    EXPECT_EQ(store.counts().cached, 2);
}

// ---------------------------------------------------------------------------------------
// Damaged, foreign and hostile copies

// Offsets in a copy's header.
constexpr qint64 formatAt = 12;
constexpr qint64 widthAt = 16;
constexpr qint64 heightAt = 20;
constexpr qint64 headerBytes = 64;

struct DamageCase {
    const char* row;
    // Spoils the copy of "backdrop" at scale 1, given the cache path; may use other files.
    std::function<void(const QString& copy, const QString& cacheFolder)> spoil;
    bool rewritten = true; // the copy can be replaced by a good one
};

void poke(const QString& path, qint64 at, const QByteArray& bytes) {
    QByteArray data = readFile(path);
    data.replace(at, bytes.size(), bytes);
    writeFile(path, data);
}

QByteArray u32(quint32 v) {
    return QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
}

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.row;
}

class DamagedCopy : public PictureFolders, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedCopy, IsDrawnAgainWithTheSamePixelsAndReplaced) {
    writeFile(svgPath("backdrop"), largeSvg());
    writeFile(svgPath("other"), largeSvg("#884400"));
    {
        PictureStore first(pictures(), cache());
        first.pixmap("backdrop", 1.0);
        first.pixmap("backdrop", 2.0);
        first.pixmap("other", 1.0);
        ASSERT_EQ(first.counts().cached, 3);
    }
    GetParam().spoil(copyPath("backdrop", 1.0), cache());
    FifoRescue rescue(copyPath("backdrop", 1.0));

    ::testing::internal::CaptureStderr();
    PictureStore store(pictures(), cache());
    const QImage image = pixels(store.pixmap("backdrop", 1.0));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a bad copy is no fault of the panel's";
    EXPECT_EQ(store.counts().fromCache, 0);
    EXPECT_EQ(store.counts().drawn, 1);
    EXPECT_TRUE(samePixels(image, freshDraw("backdrop")));
    EXPECT_FALSE(rescue.fired()) << "the store waited on the copy";

    PictureStore next(pictures(), cache());
    EXPECT_TRUE(samePixels(pixels(next.pixmap("backdrop", 1.0)), image));
    EXPECT_EQ(next.counts().fromCache, GetParam().rewritten ? 1 : 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Copies, DamagedCopy,
    ::testing::Values(
        DamageCase{"empty", [](const QString& copy, const QString&) { writeFile(copy, {}); }},
        DamageCase{"half_a_header", [](const QString& copy, const QString&) { writeFile(copy, readFile(copy).left(30)); }},
        DamageCase{"one_byte_short", [](const QString& copy, const QString&) { writeFile(copy, readFile(copy).chopped(1)); }},
        DamageCase{"one_byte_more", [](const QString& copy, const QString&) { writeFile(copy, readFile(copy) + 'x'); }},
        DamageCase{"one_pixel_changed", [](const QString& copy, const QString&) { poke(copy, headerBytes + 4 * 1000, "\x01\x02\x03\xFF"); }},
        DamageCase{"bad_magic", [](const QString& copy, const QString&) { poke(copy, 0, "XXXX"); }},
        DamageCase{"width_and_height_swapped", [](const QString& copy, const QString&) {
            poke(copy, widthAt, u32(480) + u32(640)); }},
        DamageCase{"claims_a_huge_picture", [](const QString& copy, const QString&) {
            poke(copy, widthAt, u32(0xFFFFFFFF) + u32(0xFFFFFFFF)); }},
        DamageCase{"claims_no_picture", [](const QString& copy, const QString&) { poke(copy, heightAt, u32(0)); }},
        DamageCase{"another_pictures_copy", [](const QString& copy, const QString& folder) {
            writeFile(copy, readFile(PictureCache(folder).filePath("other", 1.0))); }},
        DamageCase{"another_scales_copy", [](const QString& copy, const QString& folder) {
            writeFile(copy, readFile(PictureCache(folder).filePath("backdrop", 2.0))); }},
        DamageCase{"a_fifo", [](const QString& copy, const QString&) {
            QFile::remove(copy);
            ASSERT_EQ(::mkfifo(QFile::encodeName(copy).constData(), 0600), 0); }},
        // Never a link to a real device here: a store that wrote through the link would, as
        // root, replace the device with a file.
        DamageCase{"a_link_to_a_fifo",
                   [](const QString& copy, const QString& folder) {
                       const QString fifo = folder + "/../a-fifo";
                       ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
                       QFile::remove(copy);
                       ASSERT_TRUE(QFile::link(fifo, copy));
                   }},
        DamageCase{"a_folder", [](const QString& copy, const QString&) {
            QFile::remove(copy);
            ASSERT_TRUE(QDir().mkdir(copy)); }, false},
        // A copy the panel wrote is a file of its own: a link in its place was put there by
        // someone else, and is not read even when it leads to a good copy.
        DamageCase{"a_link_to_a_good_copy", [](const QString& copy, const QString& folder) {
            const QString moved = folder + "/../moved-copy";
            ASSERT_TRUE(QFile::rename(copy, moved));
            ASSERT_TRUE(QFile::link(moved, copy)); }},
        // The pixels of an opaque picture, said to need their alpha channel: not as a save leaves them.
        DamageCase{"claims_see_through_but_is_opaque", [](const QString& copy, const QString&) {
            poke(copy, formatAt, u32(QImage::Format_ARGB32_Premultiplied)); }}),
    [](const auto& info) { return std::string(info.param.row); });
// clang-format on

// Replacing a link must not write through it: a copy named by a link to another file leaves
// that file alone. Nor does a link at a name a writer might give the new file before renaming
// it into place: each new file is made under a fresh name, and only where nothing stood.
TEST_F(PictureFolders, ALinkInTheCacheIsReplacedNotWrittenThrough) {
    writeFile(svgPath("backdrop"), largeSvg());
    const QString elsewhere = root() + QStringLiteral("/elsewhere");
    writeFile(elsewhere, "keep me");
    ASSERT_TRUE(QDir().mkpath(cache()));
    const QString copy = copyPath("backdrop", 1.0);
    ASSERT_TRUE(QFile::link(elsewhere, copy));
    const QStringList temporaryNames = {copy + ".tmp",
                                        copy + ".new",
                                        copy + "~",
                                        copy + ".part",
                                        cache() + "/.backdrop@1x.pixels",
                                        cache() + "/.backdrop@1x.pixels.tmp"};
    for (const QString& name : temporaryNames)
        ASSERT_TRUE(QFile::link(elsewhere, name));

    PictureStore store(pictures(), cache());
    store.pixmap("backdrop", 1.0);
    EXPECT_EQ(store.counts().cached, 1);
    EXPECT_EQ(readFile(elsewhere), "keep me");
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    for (const QString& name : temporaryNames)
        EXPECT_EQ(QFileInfo(name).symLinkTarget(), elsewhere) << name.toStdString();
    // Nothing of the writing is left behind.
    EXPECT_EQ(QDir(cache()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(),
              temporaryNames.size() + 1);
}

// Whoever can write the folder swaps links in while copies are written, again and again: at
// the copy's name, and in the place of every new file the moment it shows. Whatever the
// timing, the file the links lead to keeps what it holds, and every start shows the picture.
TEST_F(PictureFolders, LinksSwappedInWhileWritingAreNeverWrittenThrough) {
    writeFile(svgPath("backdrop"), largeSvg());
    const QString victim = root() + QStringLiteral("/victim");
    writeFile(victim, "keep me");
    ASSERT_TRUE(QDir().mkpath(cache()));
    const QImage drawn = freshDraw("backdrop");

    std::atomic<bool> stop = false;
    std::atomic<int> swapped = 0;
    std::thread swapper([&, folder = QFile::encodeName(cache()), target = QFile::encodeName(victim),
                         copy = QFile::encodeName(copyPath("backdrop", 1.0))] {
        while (!stop) {
            ::unlink(copy.constData());
            swapped += ::symlink(target.constData(), copy.constData()) == 0 ? 1 : 0;
            DIR* dir = ::opendir(folder.constData());
            if (!dir)
                continue;
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray path = folder + '/' + entry->d_name;
                struct stat info {};
                if (entry->d_name[0] == '.' || ::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
                    continue;
                ::unlink(path.constData());
                swapped += ::symlink(target.constData(), path.constData()) == 0 ? 1 : 0;
            }
            ::closedir(dir);
        }
    });
    for (int start = 0; start < 20; ++start) {
        PictureStore store(pictures(), cache());
        EXPECT_TRUE(samePixels(pixels(store.pixmap("backdrop", 1.0)), drawn)) << "start " << start;
    }
    stop = true;
    swapper.join();
    EXPECT_GT(swapped, 0);
    EXPECT_EQ(readFile(victim), "keep me");
}

// ---------------------------------------------------------------------------------------
// Forged copies: made by whoever can write the cache folder, with the key and the checksum
// that anyone can compute (here through PictureCache::save, as the panel writes them).

// A picture of one colour, given as the raw premultiplied pixel (0xAARRGGBB).
QImage forgery(QSize size, uint pixel = 0xFFFF0000) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(pixel);
    return image;
}

void forge(const QString& cacheFolder, const QByteArray& svg, const QImage& image) {
    ASSERT_TRUE(PictureCache(cacheFolder).save("backdrop", 1.0, PictureCache::key(svg, 1.0), image));
}

struct ForgeryCase {
    const char* row;
    std::function<void(const QString& cacheFolder, const QByteArray& svg)> forge;
    // Whether the desktop panel shows it: it trusts its user's own cache as it trusts the
    // user's other files, which is why a kiosk keeps no copies at all.
    bool shown;
};

void PrintTo(const ForgeryCase& c, std::ostream* os) {
    *os << c.row;
}

class ForgedCopy : public PictureFolders, public ::testing::WithParamInterface<ForgeryCase> {};

TEST_P(ForgedCopy, IsShownOnlyAtExactlyTheSizeTheSvgGivesAndWithPixelsAsSaved) {
    const QByteArray svg = seeThroughSvg(); // 640 x 480
    writeFile(svgPath("backdrop"), svg);
    PictureStore(pictures(), cache()).pixmap("backdrop", 1.0); // the panel's own copy first
    GetParam().forge(cache(), svg);

    PictureStore store(pictures(), cache());
    const QImage image = pixels(store.pixmap("backdrop", 1.0));
    EXPECT_EQ(store.counts().fromCache, GetParam().shown ? 1 : 0);
    EXPECT_TRUE(samePixels(image, GetParam().shown ? forgery({640, 480}) : freshDraw("backdrop")));
    // The next start shows the same: the forgery again, or the panel's own copy in its place.
    PictureStore next(pictures(), cache());
    EXPECT_TRUE(samePixels(pixels(next.pixmap("backdrop", 1.0)), image));
    EXPECT_EQ(next.counts().fromCache, 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Copies, ForgedCopy,
    ::testing::Values(
        ForgeryCase{"right_size", [](const QString& folder, const QByteArray& svg) {
            forge(folder, svg, forgery({640, 480})); }, true},
        ForgeryCase{"another_pictures_size", [](const QString& folder, const QByteArray& svg) {
            forge(folder, svg, forgery({800, 611})); }, false},
        ForgeryCase{"the_widest_there_is", [](const QString& folder, const QByteArray& svg) {
            forge(folder, svg, forgery({PictureCache::maxSide, 64})); }, false},
        ForgeryCase{"one_pixel_short", [](const QString& folder, const QByteArray& svg) {
            forge(folder, svg, forgery({640, 479})); }, false},
        // Premultiplied colour brighter than its alpha: Qt's blending overflows on it.
        ForgeryCase{"colour_beyond_its_alpha", [](const QString& folder, const QByteArray& svg) {
            forge(folder, svg, forgery({640, 480}, 0x00FF0000)); }, false},
        // The panel's own copy of a see-through picture, said to be opaque: its alpha bytes
        // would be taken for none.
        ForgeryCase{"claims_opaque_but_is_see_through", [](const QString& folder, const QByteArray&) {
            poke(PictureCache(folder).filePath("backdrop", 1.0), formatAt, u32(QImage::Format_RGB32)); }, false}),
    [](const auto& info) { return std::string(info.param.row); });
// clang-format on

// ---------------------------------------------------------------------------------------
// A cache folder that cannot be used

struct UnusableCase {
    const char* row;
    // The cache folder to give, made unusable, under the test's root folder.
    std::function<QString(const QString& root)> folder;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.row;
}

class UnusableCache : public PictureFolders, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableCache, PicturesAreDrawnSilently) {
    writeFile(svgPath("backdrop"), largeSvg());
    const QString folder = GetParam().folder(root());
    ::testing::internal::CaptureStderr();
    for (int start = 0; start < 2; ++start) {
        PictureStore store(pictures(), folder);
        EXPECT_TRUE(samePixels(pixels(store.pixmap("backdrop", 1.0)), freshDraw("backdrop")));
        EXPECT_EQ(store.counts().drawn, 1);
        EXPECT_EQ(store.counts().cached, 0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableCache,
    ::testing::Values(
        UnusableCase{"none", [](const QString&) { return QString(); }},
        // A file where a folder should be stops even root, which permissions would not.
        UnusableCase{"a_file", [](const QString& root) {
            writeFile(root + "/cache-file", "x");
            return root + "/cache-file"; }},
        UnusableCase{"under_a_file", [](const QString& root) {
            writeFile(root + "/home-file", "x");
            return root + "/home-file/.cache/vexa-panel/pictures"; }}),
    [](const auto& info) { return std::string(info.param.row); });
// clang-format on

TEST(UserCacheFolder, FollowsXdgCacheHomeAndIsNoneWithoutAHome) {
    {
        const ScopedEnv xdg("XDG_CACHE_HOME", "/var/tmp/some-cache");
        EXPECT_TRUE(PictureStore::userCacheFolder().startsWith(QStringLiteral("/var/tmp/some-cache/")))
            << PictureStore::userCacheFolder().toStdString();
        EXPECT_TRUE(PictureStore::userCacheFolder().endsWith(QStringLiteral("/pictures")));
    }
    const ScopedEnv noXdg("XDG_CACHE_HOME", QByteArray());
    const ScopedEnv noHome("HOME", QByteArray());
    EXPECT_EQ(PictureStore::userCacheFolder(), QString());

    // And a store that finds no cache folder still draws.
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    writeFile(pictures.filePath("backdrop.svg"), largeSvg());
    PictureStore store(pictures.path());
    EXPECT_FALSE(store.pixmap("backdrop", 1.0).isNull());
    EXPECT_EQ(store.counts().cached, 0);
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
    PictureStore store(pictures(), cache());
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
    EXPECT_EQ(store.counts().drawn + store.counts().fromCache, 0);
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
