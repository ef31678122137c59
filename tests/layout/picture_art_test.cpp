// The pictures as drawn for the panel: their sizes, the colours of their fields and lines,
// where their texts and logos lie, the words of the instruction pictures and the fonts they
// name. Each picture is drawn through the panel's own PictureStore.
#include "pictures/picture_store.h"
#include "qt_printers.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

const QString picturesDir = QStringLiteral(VEXA_PICTURES_DIR);

QImage drawPicture(const QString& name, double scale = 1.0) {
    vexa::PictureStore store(picturesDir);
    return store.pixmap(name, scale).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Largest difference over the four channels.
int distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

QString hex(QRgb c) {
    return QColor::fromRgba(c).name(qAlpha(c) == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// Inclusive pixel ranges, as the pictures are described: x0-x1, y0-y1.
QRect box(int x0, int x1, int y0, int y1) {
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

constexpr QRgb navy = 0xFF000066;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb black = 0xFF000000;
constexpr QRgb transparent = 0x00000000;

// ---------------------------------------------------------------------------------------
// Size and colour samples

struct Sample {
    int x, y;
    QRgb colour;
    int tolerance = 4;
};

struct SizeCase {
    const char* row;
    const char* picture;
    double scale;
    QSize size;
    std::vector<Sample> samples;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.row;
}

class PictureSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSize, IsDrawnAtItsSizeOnItsColours) {
    const SizeCase& c = GetParam();
    const QImage image = drawPicture(QString::fromLatin1(c.picture), c.scale);
    ASSERT_FALSE(image.isNull()) << c.picture << " cannot be drawn";
    EXPECT_EQ(image.size(), c.size);
    for (const Sample& s : c.samples) {
        ASSERT_TRUE(image.rect().contains(s.x, s.y)) << s.x << "," << s.y;
        const QRgb seen = image.pixel(s.x, s.y);
        EXPECT_LE(distance(seen, s.colour), s.tolerance)
            << c.picture << " at " << s.x << "," << s.y << ": " << hex(seen).toStdString() << ", expected "
            << hex(s.colour).toStdString();
    }
}

constexpr QRgb welcomeRule = 0xFFBFBFD9;
constexpr QRgb headerRule = 0xFFBEBED8;
// The badge's disc is shaded from the field's blue towards a lighter blue.
constexpr int shaded = 0x50;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureSize,
    ::testing::Values(
        // Thin rules: each sample on a rule has the field's blue on both sides of it.
        SizeCase{"screensaver", "screensaver", 1.0, {800, 611},
                 {{5, 5, navy}, {799, 610, navy}, {400, 205, navy},
                  {400, 88, navy}, {400, 89, welcomeRule}, {400, 90, navy},
                  {400, 518, navy}, {400, 519, welcomeRule}, {400, 520, navy},
                  {14, 300, navy}, {15, 300, welcomeRule}, {16, 300, welcomeRule}, {17, 300, navy},
                  {784, 300, navy}, {785, 300, welcomeRule}, {786, 300, welcomeRule}, {787, 300, navy}}},
        SizeCase{"header", "header", 1.0, {800, 100},
                 {{2, 2, navy}, {400, 50, navy},
                  {400, 5, navy}, {400, 6, headerRule}, {400, 7, navy},
                  {400, 92, navy}, {400, 93, headerRule}, {400, 94, navy},
                  {4, 50, navy}, {5, 50, headerRule}, {6, 50, headerRule}, {7, 50, navy},
                  {792, 50, navy}, {793, 50, headerRule}, {794, 50, headerRule}, {795, 50, navy}}},
        SizeCase{"header, panel drawn twice as large", "header", 2.0, {1600, 200},
                 {{4, 4, navy}, {800, 13, headerRule}}},
        // The disc at the left of the "C" and inside it, and the "C" itself.
        SizeCase{"concierge", "concierge", 1.0, {60, 60},
                 {{1, 1, navy}, {58, 58, navy}, {58, 20, navy},
                  {19, 24, 0xFFCCCCCC}, {30, 24, 0xFFCCCCCC}, {23, 24, 0xFF082D57}}},
        SizeCase{"concierge, greyed", "concierge-pressed", 1.0, {60, 60},
                 {{1, 1, navy}, {58, 58, navy}, {58, 20, navy},
                  {19, 24, 0xFF999999}, {30, 8, 0xFF999999}, {23, 24, 0xFFCCCCCC}}},
        SizeCase{"code instructions, English", "instructions-en", 1.0, {210, 55},
                 {{0, 0, white}, {209, 54, white}, {100, 26, white}, {3, 15, white}}},
        SizeCase{"code instructions, French", "instructions-fr", 1.0, {210, 55},
                 {{0, 0, white}, {209, 54, white}, {100, 26, white}, {3, 15, white}}},
        SizeCase{"letter search, English", "letter-search-en", 1.0, {210, 81},
                 {{0, 0, white}, {209, 80, white}, {5, 40, white}, {205, 40, white}}},
        SizeCase{"letter search, French", "letter-search-fr", 1.0, {210, 81},
                 {{0, 0, white}, {209, 80, white}, {5, 40, white}, {205, 40, white}}},
        // A grey gradient: light, mid grey at half height, light again; the title in white.
        SizeCase{"backdrop", "backdrop", 1.0, {1024, 768},
                 {{2, 2, 0xFFE9E9E9, 3}, {2, 384, 0xFFA6A6A6, 3}, {1020, 384, 0xFFA6A6A6, 3},
                  {2, 767, 0xFFF7F7F7, 3}, {300, 44, white}}},
        // The white V must stand clear of the dark disc at both sizes: two arms and the foot.
        SizeCase{"window icon, 32 x 32", "icon", 1.0, {32, 32},
                 {{0, 0, transparent}, {31, 31, transparent},
                  {10, 9, white, 16}, {21, 9, white, 16}, {15, 22, white, 16},
                  {16, 9, navy, shaded}, {5, 16, navy, shaded}}},
        SizeCase{"window icon, 16 x 16", "icon", 0.5, {16, 16},
                 {{0, 0, transparent}, {15, 15, transparent},
                  {5, 4, white, 16}, {10, 4, white, 16}, {7, 11, white, 16},
                  {8, 4, navy, shaded}, {2, 8, navy, shaded}}}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        std::string name;
        for (const char* p = info.param.row; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });
// clang-format on

// ---------------------------------------------------------------------------------------
// Where the ink lies

// How a region's ink must sit in it, beyond lying inside it.
enum class Fit {
    Fills,       // reaches all four edges
    LeftAligned, // reaches the left and top edges (a line without descenders ends above the bottom)
    Centred,     // reaches the top and bottom edges, equal margins left and right
};

struct Region {
    const char* what;
    QRect rect;
    std::optional<QRgb> colour; // drawn in this colour somewhere in the region
    Fit fit = Fit::Fills;
};

struct InkCase {
    const char* picture;
    QRgb background;
    std::vector<Region> regions;
};

void PrintTo(const InkCase& c, std::ostream* os) {
    *os << c.picture;
}

// Antialiased edges and the fonts' own rounding move an edge by a pixel or two.
constexpr int slack = 2;
// A pixel this far from the background is drawn on.
constexpr int inkThreshold = 40;
// How close to a region's colour its most solid pixel must come.
constexpr int colourTolerance = 32;

class PictureInk : public ::testing::TestWithParam<InkCase> {};

TEST_P(PictureInk, LiesInItsRegionsInItsColours) {
    const InkCase& c = GetParam();
    const QImage image = drawPicture(QString::fromLatin1(c.picture));
    ASSERT_FALSE(image.isNull());
    const auto isInk = [&](int x, int y) { return distance(image.pixel(x, y), c.background) > inkThreshold; };
    const auto grown = [](const QRect& r) { return r.adjusted(-slack, -slack, slack, slack); };

    int stray = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isInk(x, y) &&
                std::none_of(c.regions.begin(), c.regions.end(),
                             [&](const Region& r) { return grown(r.rect).contains(x, y); }) &&
                stray++ < 5)
                ADD_FAILURE() << c.picture << ": drawn outside every region at " << x << "," << y;

    for (const Region& r : c.regions) {
        const QRect area = grown(r.rect) & image.rect();
        QRect ink;
        int nearest = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (isInk(x, y))
                    ink |= QRect(x, y, 1, 1);
                if (r.colour && r.rect.contains(x, y))
                    nearest = std::min(nearest, distance(image.pixel(x, y), *r.colour));
            }
        SCOPED_TRACE(std::string(c.picture) + ", " + r.what);
        ASSERT_FALSE(ink.isEmpty()) << "nothing drawn";
        EXPECT_NEAR(ink.top(), r.rect.top(), slack);
        switch (r.fit) {
        case Fit::Fills:
            EXPECT_NEAR(ink.bottom(), r.rect.bottom(), slack);
            EXPECT_NEAR(ink.left(), r.rect.left(), slack);
            EXPECT_NEAR(ink.right(), r.rect.right(), slack);
            break;
        case Fit::LeftAligned:
            EXPECT_NEAR(ink.left(), r.rect.left(), slack);
            break;
        case Fit::Centred:
            EXPECT_NEAR(ink.bottom(), r.rect.bottom(), slack);
            EXPECT_NEAR(ink.left() - r.rect.left(), r.rect.right() - ink.right(), slack + 1)
                << "ink from " << ink.left() << " to " << ink.right();
            break;
        }
        if (r.colour) {
            EXPECT_LE(nearest, colourTolerance) << "no pixel near " << hex(*r.colour).toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureInk,
    ::testing::Values(
        InkCase{"screensaver",
                navy,
                {{"rule y 89", box(0, 799, 89, 89), welcomeRule},
                 {"rule y 519", box(0, 799, 519, 519), welcomeRule},
                 {"rule x 15", box(15, 16, 0, 610), welcomeRule},
                 {"rule x 785", box(785, 786, 0, 610), welcomeRule},
                 {"Welcome", box(44, 282, 24, 59), white},
                 {"Bienvenue!", box(462, 751, 26, 59), white},
                 {"building's name", box(244, 557, 144, 174), white},
                 {"To Begin: / Touch", box(79, 217, 241, 285), 0xFFFFCC00},
                 {"photograph", box(322, 479, 231, 395), std::nullopt},
                 {"Pour débuter: / Touchez", box(548, 748, 240, 286), 0xFFFFCC00},
                 {"street address", box(247, 554, 451, 460), white},
                 {"product logo", box(44, 143, 553, 570), 0xFFFF0000},
                 {"servicing company's logo", box(658, 759, 555, 574), 0xFFCCCCCC}}},
        InkCase{"header",
                navy,
                {{"rule y 6", box(0, 799, 6, 6), headerRule},
                 {"rule y 93", box(0, 799, 93, 93), headerRule},
                 {"rule x 5", box(5, 6, 0, 99), headerRule},
                 {"rule x 793", box(793, 794, 0, 99), headerRule},
                 {"building's name", box(26, 232, 37, 57), white},
                 {"credit line", box(27, 207, 74, 85), 0xFFAFAFCF},
                 {"product logo", box(665, 766, 28, 69), 0xFFFF0000}}},
        InkCase{"concierge",
                navy,
                {{"disc", box(11, 49, 5, 42), 0xFFCCCCCC},
                 {"C on the disc", box(11, 49, 5, 42), 0xFF082D57},
                 {"CONCIERGE", box(9, 51, 49, 54), white}}},
        InkCase{"concierge-pressed",
                navy,
                {{"disc", box(10, 49, 3, 42), 0xFF999999},
                 {"C on the disc", box(10, 49, 3, 42), 0xFFCCCCCC},
                 {"CONCIERGE", box(9, 51, 49, 54), 0xFFCCCCCC}}},
        InkCase{"instructions-en",
                white,
                {{"line 1", box(7, 209, 11, 20), black, Fit::LeftAligned},
                 {"line 2", box(7, 209, 31, 43), black, Fit::LeftAligned}}},
        InkCase{"instructions-fr",
                white,
                {{"line 1", box(7, 209, 11, 20), black, Fit::LeftAligned},
                 {"line 2", box(7, 209, 31, 43), black, Fit::LeftAligned}}},
        InkCase{"letter-search-en", white, {{"three lines", box(10, 201, 20, 55), black, Fit::Centred}}},
        InkCase{"letter-search-fr", white, {{"five lines", box(10, 201, 8, 69), black, Fit::Centred}}}),
    [](const ::testing::TestParamInfo<InkCase>& info) {
        return QString::fromLatin1(info.param.picture).remove(u'-').toStdString();
    });

// ---------------------------------------------------------------------------------------
// Words and fonts

// The texts of a picture's <text> elements, in drawing order.
QStringList textsOf(const QString& picture) {
    QFile file(picturesDir + u'/' + picture + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot open ") + file.fileName()};
    QStringList texts;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    return texts;
}

struct WordsCase {
    const char* picture;
    QStringList lines;
};

void PrintTo(const WordsCase& c, std::ostream* os) {
    *os << c.picture;
}

class InstructionWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(InstructionWords, AreTheLinesWordForWord) {
    EXPECT_EQ(textsOf(QString::fromLatin1(GetParam().picture)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, InstructionWords,
    ::testing::Values(
        WordsCase{"instructions-en", {"1. Find the code from the list.", "2. Enter code using the keypad."}},
        WordsCase{"instructions-fr", {"1. Trouvez le code sur la liste.", "2. Entrez le code au clavier."}},
        WordsCase{"letter-search-en",
                  {"To locate a person by name:", "Use the keys below to enter the",
                   "first letter of the last name."}},
        WordsCase{"letter-search-fr",
                  {"Pour trouver une personne", QString::fromUtf8("d\u2019apr\u00e8s son nom veuillez"),
                   "utilisez les touches ci-dessous",
                   QString::fromUtf8("pour taper la premi\u00e8re lettre de"), "leur nom de famille."}}),
    [](const ::testing::TestParamInfo<WordsCase>& info) {
        return QString::fromLatin1(info.param.picture).remove(u'-').toStdString();
    });

// A font that is not installed is silently replaced, and the texts then overflow or shrink
// differently on each machine: the pictures name only the families the set-up installs.
TEST(PictureFonts, AreOnlyTheInstalledFamilies) {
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
