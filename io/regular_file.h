#pragma once

#include <QByteArray>
#include <QString>

namespace vexa {

// Why a file could not be read whole.
enum class FileRead {
    Ok,
    Missing,    // no such file
    NotRegular, // a folder, a FIFO, a device, a socket, or a link to one
    TooLarge,   // more than the cap allows
    Unreadable, // no permission, or an error while reading
};

// A file opened for reading only when it is a regular file, looked at twice: by its name
// before opening, so that no device is ever opened, and by its descriptor after, in case the
// name was pointed elsewhere in between. O_NONBLOCK keeps a FIFO slipped in there from
// holding the open until a writer comes.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    FileRead status() const { return m_status; }
    qint64 size() const { return m_size; }

    // Up to `count` bytes; fewer only at the end of the file. -1 on an error.
    qint64 read(void* data, qint64 count);

    // Why it could not be opened or read, in a few words ("a FIFO, not a file", "Permission
    // denied"); empty while nothing went wrong.
    QString refusal() const;

private:
    int m_fd = -1;
    qint64 m_size = 0;
    unsigned m_mode = 0;
    int m_error = 0;
    FileRead m_status = FileRead::Unreadable;
};

// Reads a regular file of at most `cap` bytes into `bytes`: the one way the panel reads the
// files that lie beside it (pictures, prompts). Anything else is refused without
// waiting on it: a FIFO opens without blocking and is refused by its type, a device such as
// /dev/zero is refused before its first byte, and a file that grows past the cap while it is
// read is refused after cap + 1 bytes. When it fails and `why` is given, `why` says it in a
// few words ("a FIFO, not a file", "larger than 32 MiB", "Permission denied").
FileRead readRegularFile(const QString& path, qint64 cap, QByteArray& bytes, QString* why = nullptr);

} // namespace vexa
