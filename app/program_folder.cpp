#include "app/program_folder.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa {

std::optional<QString> programFolder(QString& why) {
    constexpr const char* self = "/proc/self/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(self, target, sizeof target);
    if (length < 0 || length == ssize_t(sizeof target)) {
        why = QStringLiteral("%1: %2").arg(
            QLatin1String(self), QString::fromLocal8Bit(std::strerror(length < 0 ? errno : ENAMETOOLONG)));
        return std::nullopt;
    }
    const QByteArray path(target, length);
    // The link names the file by where it was when the program started; only the same file
    // still there vouches for the folder. A replaced or removed one reads "... (deleted)".
    struct stat running {};
    struct stat named {};
    if (::stat(self, &running) != 0 || ::stat(path.constData(), &named) != 0 ||
        running.st_dev != named.st_dev || running.st_ino != named.st_ino) {
        why = QStringLiteral("its file %1 was replaced or removed since it started")
                  .arg(QFile::decodeName(path));
        return std::nullopt;
    }
    return QFileInfo(QFile::decodeName(path)).absolutePath();
}

} // namespace vexa
