#include "app/program_folder.h"

#include "io/printable.h"
#include "io/utf8.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa {

namespace {

// How many bytes the UTF-8 character at the start of `bytes` takes, or 0 if none starts there.
qsizetype characterLength(QByteArrayView bytes) {
    char32_t code = 0;
    const int length =
        decodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), std::size_t(bytes.size()), code);
    return std::max(length, 0);
}

} // namespace

std::optional<QString> fileName(const QByteArray& bytes) {
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

QString shownBytes(const QByteArray& bytes) {
    if (const std::optional<QString> text = fileName(bytes))
        return printable(*text);
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = characterLength(QByteArrayView(bytes).sliced(at));
        if (n == 0) {
            shown += QStringLiteral("\\x%1").arg(uint(uchar(bytes[at])), 2, 16, QLatin1Char('0'));
            ++at;
        } else {
            shown += printable(QFile::decodeName(bytes.sliced(at, n)));
            at += n;
        }
    }
    return shown;
}

Result<QString> programFolder() {
    constexpr const char* self = "/proc/self/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(self, target, sizeof target);
    if (length < 0 || length == ssize_t(sizeof target)) {
        return Failure{QStringLiteral("%1: %2").arg(
            QLatin1String(self),
            printable(QString::fromLocal8Bit(std::strerror(length < 0 ? errno : ENAMETOOLONG))))};
    }
    const QByteArray path(target, length);
    // The link names the file by where it was when the program started; only the same file
    // still there vouches for the folder. A replaced or removed one reads "... (deleted)".
    struct stat running {};
    struct stat named {};
    if (::stat(self, &running) != 0 || ::stat(path.constData(), &named) != 0 ||
        running.st_dev != named.st_dev || running.st_ino != named.st_ino) {
        return Failure{
            QStringLiteral("its file %1 was replaced or removed since it started").arg(shownBytes(path))};
    }
    // Its prompts, pictures and module are then opened by name: a name read lossily would open
    // them in another folder, the one named with U+FFFD, beside it.
    const std::optional<QString> name = fileName(path);
    if (!name) {
        return Failure{QStringLiteral("its file's name %1 is not valid UTF-8, in which the panel names files")
                           .arg(shownBytes(path))};
    }
    return QFileInfo(*name).absolutePath();
}

} // namespace vexa
