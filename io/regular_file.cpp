/*
 * Reads a file only once it is shown to be a regular file. RegularFile stats the path, opens it
 * without blocking, then fstats the descriptor. It records a FileRead status together with the
 * errno or file mode that caused any failure. readRegularFile builds one and refuses on a bad
 * status or a reported size over the cap. It then reads into a buffer that may grow to one byte
 * past the cap, so a file that grows beyond the cap is caught. refusal and capText put the cause
 * into the words handed back through `why`.
 */
#include "io/regular_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa {

namespace {

QString notAPlainFile(unsigned mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a directory, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a file");
    return QStringLiteral("not a regular file");
}

// A cap as people read it: in the binary units it is counted in (64 MiB is 64 * 1024 * 1024
// bytes, not the 64 MB of 64 million), or in bytes when it is not a whole number of them.
QString capText(qint64 cap) {
    constexpr qint64 kib = 1024;
    // For example, 33554432 becomes "32 MiB", 3072 becomes "3 KiB", and 1536 stays "1536 bytes"
    // because it is not a whole number of KiB.
    if (cap >= kib * kib && cap % (kib * kib) == 0)
        return QStringLiteral("%1 MiB").arg(cap / (kib * kib));
    if (cap >= kib && cap % kib == 0)
        return QStringLiteral("%1 KiB").arg(cap / kib);
    return QStringLiteral("%1 bytes").arg(cap);
}

} // namespace

RegularFile::RegularFile(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    struct stat info {};
    if (::stat(local.constData(), &info) != 0) {
        m_error = errno;
        // ENOTDIR means some part of the path is not a folder, so it counts as missing, like
        // ENOENT.
        m_status = errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        m_mode = info.st_mode;
        m_status = FileRead::NotRegular;
        return;
    }
    // The open is retried when a signal interrupts it; any other error ends the attempt.
    do
        m_fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        m_error = errno;
        m_status = errno == ENOENT ? FileRead::Missing : FileRead::Unreadable;
        return;
    }
    if (::fstat(m_fd, &info) != 0) {
        m_error = errno;
        m_status = FileRead::Unreadable;
        return;
    }
    // This check sees what the descriptor really opened, which may differ from what the name
    // showed to stat.
    if (!S_ISREG(info.st_mode)) {
        m_mode = info.st_mode;
        m_status = FileRead::NotRegular;
        return;
    }
    m_size = info.st_size;
    m_status = FileRead::Ok;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RegularFile::refusal() const {
    if (m_status == FileRead::Missing)
        return QStringLiteral("no such file");
    if (m_status == FileRead::NotRegular)
        return notAPlainFile(m_mode);
    // Also after a read that failed on a file that opened.
    return m_error != 0 ? QString::fromLocal8Bit(std::strerror(m_error)) : QString();
}

qint64 RegularFile::read(void* data, qint64 count) {
    char* out = static_cast<char*>(data);
    qint64 done = 0;
    // Keeps reading after a short read; only a return of 0 (end of file) or an error stops it
    // before `count` bytes.
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = errno;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

FileRead readRegularFile(const QString& path, qint64 cap, QByteArray& bytes, QString* why) {
    bytes.clear();
    RegularFile file(path);
    const auto failed = [&](FileRead status) {
        if (why)
            *why = status == FileRead::TooLarge ? QStringLiteral("larger than %1").arg(capText(cap))
                                                : file.refusal();
        return status;
    };
    if (file.status() != FileRead::Ok)
        return failed(file.status());
    if (file.size() > cap)
        return failed(FileRead::TooLarge);
    // The size said is only a start: a file may still be written to, and some report none.
    QByteArray data(qMin(file.size(), cap) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(data.data() + total, data.size() - total);
        if (n < 0)
            return failed(FileRead::Unreadable);
        total += n;
        // A short read means the end of the file. Going past the cap means the buffer already held
        // cap + 1 bytes.
        if (total < data.size() || total > cap)
            break;
        // For example, with cap 1000, a full 101-byte buffer grows to min(4298, 1001) = 1001. It
        // is never larger than cap + 1, so a still-growing file ends with total = cap + 1 and is
        // refused.
        data.resize(qMin(2 * total + 4096, cap + 1));
    }
    if (total > cap)
        return failed(FileRead::TooLarge);
    // Cuts the spare bytes off, leaving exactly the bytes read.
    data.truncate(total);
    bytes = std::move(data);
    return FileRead::Ok;
}

} // namespace vexa
