#include "app/escaped_stderr.h"

#include "io/utf8.h"

#include <QChar>
#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace vexa {

namespace {

// Bytes of a UTF-8 character split between two writes, kept until the next one.
struct Pending {
    unsigned char bytes[4] = {};
    size_t size = 0;
};

bool writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void appendCode(std::string& out, const char* format, unsigned code) {
    char shown[16];
    std::snprintf(shown, sizeof shown, format, code);
    out += shown;
}

// As printable() decides: Qt's printable characters, less the line and paragraph separators.
bool showsAsItIs(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return QChar::isPrint(c) && category != QChar::Separator_Line && category != QChar::Separator_Paragraph;
}

ssize_t writeEscaped(void* cookie, const char* data, size_t size) {
    auto& pending = *static_cast<Pending*>(cookie);
    // What was kept from the last write goes first.
    std::string bytes(reinterpret_cast<const char*>(pending.bytes), pending.size);
    bytes.append(data, size);
    pending.size = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char c = s[at];
        if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
            out += char(c);
            ++at;
        } else if (c == '\t') {
            out += "\\t";
            ++at;
        } else if (c == '\r') {
            out += "\\r";
            ++at;
        } else if (c < 0x80) {
            appendCode(out, "\\x%02x", c);
            ++at;
        } else {
            char32_t code = 0;
            const int length = decodeUtf8(s + at, bytes.size() - at, code);
            if (length == 0) { // the rest of it comes with the next write
                pending.size = bytes.size() - at;
                for (size_t i = 0; i < pending.size; ++i)
                    pending.bytes[i] = s[at + i];
                break;
            }
            if (length < 0) {
                appendCode(out, "\\x%02x", c);
                ++at;
            } else {
                if (showsAsItIs(code))
                    out.append(bytes, at, size_t(length));
                else
                    appendCode(out, code <= 0xFFFF ? "\\u%04x" : "\\U%08x", unsigned(code));
                at += size_t(length);
            }
        }
    }
    // A write that fails is a failed write of the whole; the stream then reports an error, as
    // a write to descriptor 2 would have.
    return writeAll(out) ? ssize_t(size) : -1;
}

} // namespace

bool escapeStandardError() {
    static Pending pending; // for the program's life: the stream is never closed
    FILE* escaped = fopencookie(&pending, "w",
                                {.read = nullptr, .write = writeEscaped, .seek = nullptr, .close = nullptr});
    if (!escaped)
        return false;
    std::setvbuf(escaped, nullptr, _IONBF, 0);
    std::fflush(stderr);
    // The C library's stderr is a variable its users read at each call (glibc says so).
    stderr = escaped;
    return true;
}

} // namespace vexa
