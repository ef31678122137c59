/*
 * Draws the panel's SVG pictures into pixmaps at a given scale and keeps each result, an empty one
 * included, under its name and scale. A picture that cannot be drawn is reported through
 * reportOnce, which collapses a missing folder into a single message. setFolder empties the cache,
 * but the record of what has already been reported stays.
 */
#include "toolkit/pictures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace vexa {

void PictureStore::setFolder(QString folder) {
    m_folder = std::move(folder);
    // Cache keys hold no folder, so after a change they would return pictures drawn from the old
    // folder.
    m_cache.clear();
}

QString PictureStore::besideProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/pictures"); }

// One line per fault: a whole missing folder is one fault, not one per picture.
void PictureStore::reportOnce(const QString& path) {
    // With the folder missing, every picture in it fails, and they all share the folder's single
    // message.
    if (!QFileInfo(m_folder).isDir()) {
        if (!m_reported.contains(m_folder))
            std::fprintf(stderr, "vexa-panel: the pictures folder %s is missing; pictures show their background colours.\n",
                         qPrintable(m_folder));
        m_reported.insert(m_folder);
        return;
    }
    if (m_reported.contains(path))
        return;
    m_reported.insert(path);
    std::fprintf(stderr, "vexa-panel: picture %s is missing or unreadable; its place shows its background colour.\n",
                 qPrintable(path));
}

QPixmap PictureStore::pixmap(const QString& name, double scale) {
    const QString key = name + u'@' + QString::number(scale);
    if (const auto it = m_cache.constFind(key); it != m_cache.constEnd())
        return *it;

    const QString path = m_folder + u'/' + name + QStringLiteral(".svg");
    QPixmap result;
    if (QFileInfo(path).isReadable()) {
        QSvgRenderer renderer(path);
        const QSize size = renderer.defaultSize();
        if (renderer.isValid() && !size.isEmpty()) {
            // An SVG of 200×100 at scale 1.5 gives a 300×150 image.
            QImage image((QSizeF(size) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            painter.end();
            result = QPixmap::fromImage(std::move(image));
        }
    }
    if (result.isNull())
        reportOnce(path);
    // A failed result is cached as well, so a missing file is neither looked up nor reported a
    // second time.
    m_cache.insert(key, result);
    return result;
}

} // namespace vexa
