#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace vexa {

// The panel's pictures, drawn from SVG files in one folder at the panel's scale. A picture
// is drawn the first time it is shown and kept. A file that is missing, unreadable, not a
// regular file or too large for a picture gives an empty pixmap (its element shows its
// background colour) and one line on standard error.
//
// Every start draws every picture from its SVG: a drawn copy kept on disk saved only a few
// milliseconds of the first frame (docs/performance.md), and would show whatever its folder's
// writers put there.
class PictureStore {
public:
    explicit PictureStore(QString folder = {}) : m_folder(std::move(folder)) {}

    const QString& folder() const { return m_folder; }

    // `name` without extension, e.g. "header"; an empty pixmap when it cannot be drawn.
    QPixmap pixmap(const QString& name, double scale);

    // The largest SVG read: the panel's own are at most 40 KiB.
    static constexpr qint64 maxSvgBytes = qint64(4) << 20;

private:
    enum class Fault { Unreadable, NotRegular, TooLarge };
    void reportOnce(const QString& path, Fault fault);
    static QImage fromSvg(const QByteArray& svg, double scale);

    QString m_folder;
    QHash<QString, QPixmap> m_cache;
};

} // namespace vexa
