// The pictures as the panel draws them: each one draws, at its own size times the panel's scale;
// the instruction pictures say the words a screen reader is given for them; and the pictures
// name only fonts the set-up installs.
#include "panel/language_texts.h"
#include "pictures/picture_store.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

const QString picturesDir = QStringLiteral(VEXA_PICTURES_DIR);

// Each picture's own size, which the element table's places are made for.
const struct {
    const char* picture;
    QSize size;
} ownSizes[] = {
    {"screensaver", {800, 611}},     {"header", {800, 100}},
    {"concierge", {60, 60}},         {"concierge-pressed", {60, 60}},
    {"instructions-en", {210, 55}},  {"instructions-fr", {210, 55}},
    {"letter-search-en", {210, 81}}, {"letter-search-fr", {210, 81}},
    {"backdrop", {1024, 768}},       {"icon", {32, 32}},
};

TEST(Pictures, EachDrawsAtItsOwnSizeTimesTheScale) {
    const QStringList files = QDir(picturesDir).entryList({QStringLiteral("*.svg")});
    ASSERT_EQ(files.size(), static_cast<qsizetype>(std::size(ownSizes))) << files.join(u' ').toStdString();
    PictureStore store(picturesDir);
    for (const auto& [picture, size] : ownSizes) {
        for (const double scale : {0.5, 1.0, 2.0}) {
            SCOPED_TRACE(std::string(picture) + " at " + std::to_string(scale));
            const QImage image = store.pixmap(QString::fromLatin1(picture), scale).toImage();
            ASSERT_FALSE(image.isNull()) << "cannot be drawn";
            EXPECT_EQ(image.size(), size * scale);
        }
    }
}

// The texts of a picture's <text> elements, in drawing order, as one line.
QString wordsOf(const QString& picture) {
    QFile file(picturesDir + u'/' + picture + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open ") + file.fileName();
    QStringList texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    return texts.join(u' ');
}

// A blind visitor hears what a sighted one reads: the picture and the name its element is given
// come from different files, and must not drift apart.
TEST(Pictures, InstructionsSayWhatAScreenReaderIsTold) {
    const struct {
        const char* picture;
        PanelText text;
        bool english;
    } cases[] = {
        {"instructions-en", PanelText::CodeInstructions, true},
        {"instructions-fr", PanelText::CodeInstructions, false},
        {"letter-search-en", PanelText::LetterSearchInstructions, true},
        {"letter-search-fr", PanelText::LetterSearchInstructions, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wordsOf(QString::fromLatin1(c.picture)), panelText(c.text, c.english)) << c.picture;
}

// A font that is not installed is silently replaced, and the texts then overflow or shrink
// differently on each machine: the pictures name only the families the set-up installs.
TEST(Pictures, NameOnlyTheInstalledFontFamilies) {
    const QStringList allowed{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList installed = QFontDatabase::families();
    const QRegularExpression family(QStringLiteral(R"(font-family\s*[=:]\s*["']?([^"';]+))"));
    const QStringList files = QDir(picturesDir).entryList({QStringLiteral("*.svg")});
    ASSERT_FALSE(files.isEmpty()) << "no pictures in " << picturesDir.toStdString();
    for (const QString& name : files) {
        QFile file(picturesDir + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = family.globalMatch(text); it.hasNext();) {
            const QString used = it.next().captured(1).trimmed();
            EXPECT_TRUE(allowed.contains(used)) << name.toStdString() << " names " << used.toStdString();
            EXPECT_TRUE(installed.contains(used))
                << used.toStdString() << " is not installed; run tools/setup.sh";
        }
    }
}

} // namespace
} // namespace vexa::testing
