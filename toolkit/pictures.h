#pragma once

#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>

namespace vexa {

// The panel's pictures, drawn from SVG files in one folder at the panel's scale. A picture
// is drawn the first time it is shown and kept. A file that is missing or unreadable gives an
// empty pixmap (its element shows its background colour) and one line on standard error.
class PictureStore {
public:
    explicit PictureStore(QString folder = {}) : m_folder(std::move(folder)) {}

    void setFolder(QString folder);
    const QString& folder() const { return m_folder; }

    // `name` without extension, e.g. "header"; an empty pixmap when it cannot be drawn.
    QPixmap pixmap(const QString& name, double scale);
    // The folder beside the running program.
    static QString besideProgram();

private:
    void reportOnce(const QString& path);

    QString m_folder;
    QHash<QString, QPixmap> m_cache;
    QSet<QString> m_reported;
};

} // namespace vexa
