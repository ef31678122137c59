/*
 * Draws the panel's pictures from SVG files in its folder at the requested scale and keeps each
 * result in memory under its name and scale. pixmap() reads the file with a size limit, rasterises
 * it through fromSvg(), and stores the outcome, failures included as empty pixmaps. reportOnce()
 * turns each kind of failure into one warning line.
 */
#include "pictures/picture_store.h"

#include "io/log.h"
#include "io/printable.h"
#include "io/regular_file.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

namespace vexa {

// One line per fault: a whole missing folder is one fault, not one per picture.
void PictureStore::reportOnce(const QString& path, Fault fault) {
    // The folder is checked first, so every picture in a missing folder shares the folder's key
    // and message rather than giving one per file.
    if (!QFileInfo(m_folder).isDir()) {
        warnOnce(lcPictures, QStringLiteral("pictures folder ") + m_folder,
                 QStringLiteral("the pictures folder %1 is missing; pictures show their background colours.")
                     .arg(printable(m_folder)));
        return;
    }
    const char* what = "is missing or unreadable";
    if (fault == Fault::NotRegular)
        what = "is not a regular file";
    else if (fault == Fault::TooLarge)
        what = "is larger than 4 MiB";
    warnOnce(lcPictures, QStringLiteral("picture ") + path,
             QStringLiteral("picture %1 %2; its place shows its background colour.")
                 .arg(printable(path), QLatin1String(what)));
}

QImage PictureStore::fromSvg(const QByteArray& svg, double scale) {
    QSvgRenderer renderer(svg);
    const QSize size = renderer.defaultSize();
    // The target is the SVG's own size times the scale, rounded: 200x100 at scale 1.5 gives
    // 300x150, while 1x1 at 0.4 rounds to 0x0 and is refused below.
    const QSize target = (QSizeF(size) * scale).toSize();
    if (!renderer.isValid() || size.isEmpty() || target.isEmpty())
        return {};
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // A new QImage's bytes are not cleared, so without this fill the parts the SVG leaves undrawn
    // would show leftover memory.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

QPixmap PictureStore::pixmap(const QString& name, double scale) {
    // For example "header" at scale 2 gives "header@2", matching the per-scale entries kept below.
    const QString key = name + u'@' + QString::number(scale);
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;

    const QString path = m_folder + u'/' + name + QStringLiteral(".svg");
    QPixmap result;
    QByteArray svg;
    switch (readRegularFile(path, maxSvgBytes, svg)) {
    case FileRead::Ok:
        if (QImage image = fromSvg(svg, scale); !image.isNull())
            result = QPixmap::fromImage(std::move(image));
        else
            reportOnce(path, Fault::Unreadable);
        break;
    case FileRead::NotRegular:
        reportOnce(path, Fault::NotRegular);
        break;
    case FileRead::TooLarge:
        reportOnce(path, Fault::TooLarge);
        break;
    case FileRead::Missing:
    case FileRead::Unreadable:
        reportOnce(path, Fault::Unreadable);
        break;
    }
    // Failures are stored too, as empty pixmaps, so a bad file is neither read nor reported again
    // for the same name and scale.
    m_cache.insert(key, result);
    return result;
}

} // namespace vexa
