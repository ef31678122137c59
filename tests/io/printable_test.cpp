// Outside text quoted in a message: nothing in it acts on a terminal or breaks the line, and
// what is shown reads back unambiguously.
#include "io/printable.h"

#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

// Each row pairs outside text with what printable must return: characters of any script pass
// unchanged, while controls, separators and invisible format characters become escapes and the
// backslash is doubled, so an escape in the output can only have come from an escaped character.
TEST(Printable, ShowsEveryCharacterThatWouldActOnATerminalByItsCode) {
    // The NUL row is built with an explicit length of 8 because a literal would end at the NUL;
    // the lone surrogate expects U+FFFD rather than an escape, and the empty row expects an empty
    // result.
    const struct {
        const char* name;
        QString text;
        QString shown;
    } rows[] = {
        {"plain", QStringLiteral("cmdKeypad(3) /opt/vexa panel"),
         QStringLiteral("cmdKeypad(3) /opt/vexa panel")},
        {"letters of any script", QStringLiteral("Français Ελληνικά 日本 😀"),
         QStringLiteral("Français Ελληνικά 日本 😀")},
        {"clear screen, title, bell", QStringLiteral("\x1b[2J\x1b]0;owned\x07"),
         QStringLiteral(R"(\x1b[2J\x1b]0;owned\x07)")},
        {"a forged line", QStringLiteral("x\nvexa-panel: replay finished OK"),
         QStringLiteral(R"(x\nvexa-panel: replay finished OK)")},
        {"tab, carriage return, NUL, DEL", QString::fromUtf8("a\tb\rc\0d\x7f", 8),
         QStringLiteral(R"(a\tb\rc\x00d\x7f)")},
        {"the backslash itself", QStringLiteral(R"(\en-1.wav \x1b)"), QStringLiteral(R"(\\en-1.wav \\x1b)")},
        {"C1 controls (NEL, CSI)", QStringLiteral("a\u0085b\u009B2J"), QStringLiteral(R"(a\u0085b\u009b2J)")},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"),
         QStringLiteral(R"(a\u2028b\u2029c)")},
        {"direction override, zero-width space", QStringLiteral("a\u202Eb\u200Bc"),
         QStringLiteral(R"(a\u202eb\u200bc)")},
        {"invisible beyond the first plane", QString::fromUcs4(U"a\U000E0041b"),
         QStringLiteral(R"(a\U000e0041b)")},
        {"a lone surrogate", QString(QChar(0xD800)) + u'x', QStringLiteral("\uFFFDx")},
        {"empty", QString(), QString()},
    };
    for (const auto& row : rows) {
        // The trace names the row in any failure, which the loop alone would not show.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(printable(row.text), row.shown);
    }
}

} // namespace
} // namespace vexa::testing
