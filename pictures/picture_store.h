#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <optional>

namespace vexa {

// The panel's pictures, drawn from SVG files in one folder at the panel's scale. A picture
// is drawn the first time it is shown and kept. A file that is missing, unreadable, not a
// regular file or too large for a picture gives an empty pixmap (its element shows its
// background colour) and one line on standard error.
//
// The large pictures (the backdrop and the welcome screen) take most of the start-up's drawing,
// so their drawn copies may also be kept in a cache folder, per scale, and read back at the
// next start instead of being drawn again. A copy counts only for the same SVG bytes and
// exactly the size they give; a missing, damaged or foreign copy is drawn again and replaced,
// and a cache folder that cannot be written only means drawing every time. What a copy shows
// is whatever its folder's writers put there (see PictureCache): a store that must show only
// what the SVG files show keeps no copies at all.
class PictureStore {
public:
    // Keeps the large pictures in the user's cache folder, found when first needed.
    explicit PictureStore(QString folder = {}) : m_folder(std::move(folder)) {}
    // Keeps them in `cacheFolder`; an empty one keeps nothing: every picture is drawn from its
    // SVG, and no copy is read or written.
    PictureStore(QString folder, QString cacheFolder)
        : m_folder(std::move(folder)), m_cacheFolder(std::move(cacheFolder)) {}

    void setFolder(QString folder);
    const QString& folder() const { return m_folder; }

    // `name` without extension, e.g. "header"; an empty pixmap when it cannot be drawn.
    QPixmap pixmap(const QString& name, double scale);
    // The user's cache folder for drawn pictures; empty when there is none to use.
    static QString userCacheFolder();

    // A picture this large or larger (in pixels drawn) is kept in the cache: at the panel's
    // own size that is the backdrop (1024 x 768, 12 ms to draw) and the welcome screen
    // (800 x 611, 4 to 8 ms), while every other picture draws in about a millisecond or less,
    // close to what opening, checking and reading a copy would cost.
    static constexpr qint64 cachedPixels = 256 * 1024;
    // The largest SVG read: the panel's own are at most 40 KiB.
    static constexpr qint64 maxSvgBytes = qint64(4) << 20;

    // How the pictures so far were made.
    struct Counts {
        int drawn = 0;     // from their SVG
        int fromCache = 0; // read back from a drawn copy
        int cached = 0;    // drawn copies written
    };
    const Counts& counts() const { return m_counts; }

private:
    enum class Fault { Unreadable, NotRegular, TooLarge };
    void reportOnce(const QString& path, Fault fault);
    QImage fromSvg(const QString& name, const QByteArray& svg, double scale);
    const QString& cacheFolder();

    QString m_folder;
    std::optional<QString> m_cacheFolder; // unset: the user's, looked up when first needed
    QHash<QString, QPixmap> m_cache;
    Counts m_counts;
};

} // namespace vexa
