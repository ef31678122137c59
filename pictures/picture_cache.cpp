#include "pictures/picture_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa {

namespace {

// The layout of a copy: this header, then the rows of pixels without gaps. Written and read
// on the same machine, so in its own byte order; a copy from another is refused by `order`.
struct Header {
    char magic[8];
    quint32 order;
    quint32 format;
    quint32 width;
    quint32 height;
    quint64 checksum;
    char key[32];
};
static_assert(sizeof(Header) == 64);

constexpr char magic[8] = {'V', 'E', 'X', 'A', 'P', 'I', 'X', '1'};
constexpr quint32 byteOrder = 0x01020304;
constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
// A picture with no transparent pixel is kept as what it is, opaque, in the same bytes: else
// every start would scan all its pixels again to find that out, when it becomes a pixmap.
constexpr QImage::Format opaqueFormat = QImage::Format_RGB32;

bool isOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// Pixels as a save leaves them: a picture kept opaque has no pixel that is not, and one kept
// with its alpha channel has a pixel that needs it and no colour brighter than its alpha
// allows (premultiplied), which Qt's painting takes for granted.
bool asSaved(const QImage& image) {
    if (image.format() == opaqueFormat)
        return isOpaque(image);
    const qint64 count = qint64(image.width()) * image.height();
    const auto* pixel = reinterpret_cast<const QRgb*>(image.constBits());
    bool seeThrough = false;
    for (qint64 i = 0; i < count; ++i) {
        const QRgb p = pixel[i];
        const int alpha = qAlpha(p);
        if (qRed(p) > alpha || qGreen(p) > alpha || qBlue(p) > alpha)
            return false;
        seeThrough = seeThrough || alpha != 255;
    }
    return seeThrough;
}

// Writes a new file named `name` in the folder `dir` with `parts`, as a whole or not at all:
// under a fresh name of its own, created there (O_EXCL: nothing that stood there before, a
// link above all, is ever opened), then renamed over `name`, which replaces whatever was
// there, a link included, without following it.
bool writeNew(int dir, const QByteArray& name, std::initializer_list<QByteArrayView> parts) {
    QByteArray fresh;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        fresh = name + ".new-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        fd = ::openat(dir, fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool written = true;
    for (QByteArrayView part : parts) {
        for (qsizetype done = 0; written && done < part.size();) {
            const ssize_t n = ::write(fd, part.data() + done, size_t(part.size() - done));
            if (n > 0)
                done += n;
            else if (n == 0 || errno != EINTR)
                written = false;
        }
    }
    written = ::close(fd) == 0 && written;
    if (written && ::renameat(dir, fresh.constData(), dir, name.constData()) == 0)
        return true;
    ::unlinkat(dir, fresh.constData(), 0);
    return false;
}

// Two running sums over 64-bit words, started from the picture's shape: any one changed word
// changes the first, bytes swapped or shifted change the second, and rows of another width
// change both. It guards against a damaged disk block, not a
// forger (who could as well write a good checksum), at a tenth of a millisecond per 3 MiB.
quint64 checksum(quint32 width, quint32 height, const uchar* data, qint64 size) {
    quint64 a = (quint64(width) << 32) | height;
    quint64 b = 0;
    qint64 i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        a += word;
        b += a;
    }
    for (; i < size; ++i) {
        a += data[i];
        b += a;
    }
    return a ^ (b * 0x9E3779B97F4A7C15ull);
}

} // namespace

QByteArray PictureCache::key(const QByteArray& svg, double scale) {
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    hash.addData(QByteArrayView(magic, sizeof magic));
    hash.addData(qVersion());
    hash.addData(QByteArray::number(static_cast<int>(format)));
    hash.addData(QByteArray::number(scale, 'g', 17));
    hash.addData(svg);
    return hash.result();
}

bool PictureCache::keepsName(const QString& name) {
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            return false;
    return true;
}

QString PictureCache::fileName(const QString& name, double scale) {
    return name + u'@' + QString::number(scale) + QStringLiteral("x.pixels");
}

QString PictureCache::filePath(const QString& name, double scale) const {
    return m_folder + u'/' + fileName(name, scale);
}

QImage PictureCache::load(const QString& name, double scale, const QByteArray& key, QSize size) const {
    if (m_folder.isEmpty() || !keepsName(name) || key.size() != int(sizeof(Header::key)))
        return {};
    RegularFile file(filePath(name, scale), RegularFile::Links::Refuse);
    if (file.status() != FileRead::Ok || file.size() < qint64(sizeof(Header)))
        return {};
    Header header;
    if (file.read(&header, sizeof header) != qint64(sizeof header))
        return {};
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.order != byteOrder ||
        (header.format != quint32(format) && header.format != quint32(opaqueFormat)) ||
        std::memcmp(header.key, key.constData(), sizeof header.key) != 0)
        return {};
    if (header.width != quint32(size.width()) || header.height != quint32(size.height()) ||
        header.width == 0 || header.height == 0 || header.width > quint32(maxSide) ||
        header.height > quint32(maxSide))
        return {};
    const qint64 pixelBytes = qint64(header.width) * header.height * 4;
    if (pixelBytes > maxPixelBytes || file.size() != qint64(sizeof(Header)) + pixelBytes)
        return {};
    QImage image(int(header.width), int(header.height), QImage::Format(header.format));
    if (image.isNull() || image.sizeInBytes() != pixelBytes)
        return {};
    // One byte more than the pixels: a file that grew since it was measured is not the one checked.
    if (file.read(image.bits(), pixelBytes) != pixelBytes)
        return {};
    char beyond;
    if (file.read(&beyond, 1) != 0)
        return {};
    if (checksum(header.width, header.height, image.constBits(), pixelBytes) != header.checksum ||
        !asSaved(image))
        return {};
    return image;
}

bool PictureCache::save(const QString& name, double scale, const QByteArray& key, const QImage& image) const {
    if (m_folder.isEmpty() || !keepsName(name) || key.size() != int(sizeof(Header::key)))
        return false;
    const QImage pixels = image.format() == format ? image : image.convertToFormat(format);
    const qint64 pixelBytes = qint64(pixels.width()) * pixels.height() * 4;
    if (pixels.isNull() || pixels.bytesPerLine() != pixels.width() * 4 || pixels.width() > maxSide ||
        pixels.height() > maxSide || pixelBytes > maxPixelBytes)
        return false;
    if (!QDir().mkpath(m_folder))
        return false;

    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.order = byteOrder;
    header.format = quint32(isOpaque(pixels) ? opaqueFormat : format);
    header.width = quint32(pixels.width());
    header.height = quint32(pixels.height());
    header.checksum = checksum(header.width, header.height, pixels.constBits(), pixelBytes);
    std::memcpy(header.key, key.constData(), sizeof header.key);

    // Everything is done within the folder as opened here, whatever its name is made to point
    // at meanwhile.
    const int dir = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool saved =
        writeNew(dir, QFile::encodeName(fileName(name, scale)),
                 {QByteArrayView(reinterpret_cast<const char*>(&header), sizeof header),
                  QByteArrayView(reinterpret_cast<const char*>(pixels.constBits()), pixelBytes)});
    ::close(dir);
    return saved;
}

} // namespace vexa
