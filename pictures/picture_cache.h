#pragma once

#include "io/regular_file.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace vexa {

// Drawn copies of pictures, one file per picture and scale in one folder, so that a large
// picture is drawn from its SVG once rather than at every start. A copy is used only when its
// header, its size and its pixels' checksum agree, it was drawn from the same SVG bytes at
// the same scale by the same Qt, it is exactly the size the SVG gives at that scale, and its
// pixels are as a save leaves them; anything else is ignored, and replaced by the next save.
// The folder is never required: when it cannot be made or written, nothing is kept.
//
// The key and the checksum are made of public inputs: whoever can write the folder can make a
// copy that passes, and the panel will show it. So copies are kept only where that is nobody
// but the user whose screen it is (the desktop panel's own cache), never by a service whose
// screen others look at. Within the folder a copy is never written through a link: it is
// written under a fresh name of its own and renamed into place, and read only when it is a
// plain file, not a link to one.
class PictureCache {
public:
    explicit PictureCache(QString folder) : m_folder(std::move(folder)) {}

    // What a copy must have been drawn from: the SVG's bytes, the scale, and whatever
    // else changes the drawing (Qt's version, the pixel format, the file layout).
    static QByteArray key(const QByteArray& svg, double scale);
    // Only plain names have a copy: a name never reaches outside the folder.
    static bool keepsName(const QString& name);

    QString filePath(const QString& name, double scale) const;
    // A null image when there is no usable copy of `size` pixels. A copy of an opaque picture
    // comes back without an alpha channel, the same pixels in the format Qt shows opaque
    // pictures in.
    QImage load(const QString& name, double scale, const QByteArray& key, QSize size) const;
    // False when the copy could not be written; the picture is simply drawn next time.
    bool save(const QString& name, double scale, const QByteArray& key, const QImage& image) const;

    // The largest copy kept and read back: the backdrop up to scale 4 (48 MiB), which covers a
    // kiosk on a 4K screen (scale 2.9). A panel drawn larger still is drawn at every start
    // rather than filling the user's cache with hundreds of megabytes.
    static constexpr qint64 maxPixelBytes = qint64(64) << 20;
    static constexpr int maxSide = 16384;

private:
    static QString fileName(const QString& name, double scale);

    QString m_folder;
};

} // namespace vexa
