// Standard error escaped on its way out: what a library writes there shows its control
// characters by their codes, and the panel's own lines, already escaped, come out as they went
// in, however the writes split them.
#include "app/escaped_stderr.h"

#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vexa::testing {
namespace {

// Descriptor 2 into a file of the test's own, emptied, and stderr escaped, from begin() to
// written(); both as they were afterwards.
class EscapedStandardError : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_file.open()); }
    void TearDown() override { restore(); }

    void begin() {
        restore();
        ASSERT_EQ(::ftruncate(m_file.handle(), 0), 0);
        ASSERT_EQ(::lseek(m_file.handle(), 0, SEEK_SET), 0);
        std::fflush(stderr);
        m_savedStream = stderr;
        m_savedDescriptor = ::dup(STDERR_FILENO);
        ASSERT_GE(m_savedDescriptor, 0);
        ASSERT_EQ(::dup2(m_file.handle(), STDERR_FILENO), STDERR_FILENO);
        ASSERT_TRUE(escapeStandardError());
    }

    // What reached descriptor 2.
    std::string written() {
        restore();
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(unreadable)");
    }

private:
    void restore() {
        if (m_savedDescriptor < 0)
            return;
        std::fflush(stderr);
        stderr = m_savedStream;
        ::dup2(m_savedDescriptor, STDERR_FILENO);
        ::close(m_savedDescriptor);
        m_savedDescriptor = -1;
    }

    QTemporaryFile m_file;
    FILE* m_savedStream = nullptr;
    int m_savedDescriptor = -1;
};

TEST_F(EscapedStandardError, ShowsControlCharactersByTheirCodesAndLeavesEscapedLinesAlone) {
    const struct {
        const char* name;
        std::vector<std::string> writes;
        std::string shown;
    } rows[] = {
        {"an escape sequence and a bell",
         {"Fontconfig error: \"/x/\x1b]0;owned\x07\x1b[2J\"\n"},
         "Fontconfig error: \"/x/\\x1b]0;owned\\x07\\x1b[2J\"\n"},
        {"a line the panel escaped already",
         {"vexa-panel: not '\\x1b[2J\\x07' in C:\\\\panel, caf\xc3\xa9\n"},
         "vexa-panel: not '\\x1b[2J\\x07' in C:\\\\panel, caf\xc3\xa9\n"},
        {"a carriage return and a tab that would overwrite a line",
         {"ok\rforged\tline\n"},
         "ok\\rforged\\tline\n"},
        {"a letter split between two writes",
         {"caf\xc3", "\xa9 ", "\xe2\x82", "\xac\n"},
         "caf\xc3\xa9 \xe2\x82\xac\n"},
        {"a C1 control, split",
         {"\xc2", "\x9b"
                  "31m\n"},
         "\\u009b31m\n"},
        {"bytes that are not UTF-8",
         {"u\xff\xfe \xc3( \xed\xa0\x80\n"},
         "u\\xff\\xfe \\xc3( \\xed\\xa0\\x80\n"},
        {"a line separator and a direction override",
         {"a\xe2\x80\xa8"
          "b\xe2\x80\xae"
          "c\n"},
         "a\\u2028b\\u202ec\n"},
        {"a NUL", {std::string("a\0b\n", 4)}, "a\\x00b\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        begin();
        for (const std::string& write : row.writes)
            ASSERT_EQ(std::fwrite(write.data(), 1, write.size(), stderr), write.size());
        EXPECT_EQ(written(), row.shown);
    }
}

// What is written with fprintf() (as fontconfig, ALSA and Qt's default handler write) goes the
// same way, at once: nothing waits in a buffer for an exit that a crash would skip.
TEST_F(EscapedStandardError, EachWriteReachesTheDescriptorAtOnce) {
    begin();
    std::fprintf(stderr, "ALSA lib: cannot find card '%s'\n", "\x1b[31mred");
    struct stat info {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &info), 0);
    EXPECT_EQ(info.st_size, qint64(std::string("ALSA lib: cannot find card '\\x1b[31mred'\n").size()));
    EXPECT_EQ(written(), "ALSA lib: cannot find card '\\x1b[31mred'\n");
}

} // namespace
} // namespace vexa::testing
