// The pictures in the window: each one at its place in the stage that shows it, the
// concierge's greyed face while it is held down, and a panel that goes on without a picture.
#include "panel_fixture.h"
#include "pictures/picture_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace vexa::testing {
namespace {

const QString picturesDir = QStringLiteral(VEXA_PICTURES_DIR);

// The picture as the panel itself drew it, from its own store: the window must show exactly
// these pixels. (Drawn a second time, smoothed text edges can come out a few levels apart,
// because Qt caches glyphs; what each picture holds is checked in picture_art_test.cpp.)
QImage pictureOf(vexa::Panel& panel, const char* name) {
    return panel.form()
        .pictures()
        .pixmap(QString::fromLatin1(name), 1.0)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

QImage grabWindow(QWidget* window) {
    return window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QRect placeIn(QWidget* window, const QWidget* widget) {
    return {widget->mapTo(window, QPoint()), widget->size()};
}

QString hex(QRgb c) {
    return QColor(c).name();
}

constexpr QRgb white = 0xFFFFFFFF;

// Compares the window with the picture where it should be, pixel for pixel.
// Reports the first few differences and returns how many there are.
int differences(const QImage& shot, const QImage& picture, QPoint at, const QRect& within,
                const std::vector<QRect>& skipped = {}, bool report = true) {
    int wrong = 0;
    const QRect drawn = QRect(at, picture.size()) & within;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y)
        for (int x = drawn.left(); x <= drawn.right(); ++x) {
            if (std::any_of(skipped.begin(), skipped.end(), [&](const QRect& r) { return r.contains(x, y); }))
                continue;
            const QRgb seen = shot.pixel(x, y), expected = picture.pixel(QPoint(x, y) - at);
            if (seen != expected && wrong++ < 3 && report)
                ADD_FAILURE() << "window " << x << "," << y << " is " << hex(seen).toStdString()
                              << ", picture has " << hex(expected).toStdString();
        }
    return wrong;
}

// ---------------------------------------------------------------------------------------
// Each picture at its place

enum class Stage { Welcome, English, French, LetterPaneEnglish, LetterPaneFrench };

struct PlaceCase {
    const char* picture;
    Stage stage;
    const char* element;
    QPoint at;                       // the picture's top-left corner in the window: its box's inner corner
    std::vector<const char*> over{}; // elements standing on the picture
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.picture;
}

class PictureInWindow : public PanelTest, public ::testing::WithParamInterface<PlaceCase> {
protected:
    void reach(Stage stage) {
        switch (stage) {
        case Stage::Welcome:
            break;
        case Stage::English:
            begin(true);
            break;
        case Stage::French:
            begin(false);
            break;
        case Stage::LetterPaneEnglish:
            begin(true);
            touch(QStringLiteral("cmdSearchByName"));
            break;
        case Stage::LetterPaneFrench:
            begin(false);
            touch(QStringLiteral("cmdSearchByName"));
            break;
        }
    }
};

// The picture fills its box from the inner corner at its own size, clipped to the box; the
// rest of the box shows the window colour, white.
TEST_P(PictureInWindow, StandsAtItsPlace) {
    const PlaceCase& c = GetParam();
    reach(c.stage);
    const QImage picture = pictureOf(panel(), c.picture);
    ASSERT_FALSE(picture.isNull());
    const QImage shot = grabWindow(window());

    const QRect box = placeIn(window(), panel().form().element(QString::fromLatin1(c.element)).widget());
    const int border = c.at.x() - box.left();
    const QRect inner = box.adjusted(border, border, -border, -border);
    std::vector<QRect> skipped;
    for (const char* name : c.over)
        skipped.push_back(placeIn(window(), panel().form().element(QString::fromLatin1(name)).widget()));

    EXPECT_EQ(differences(shot, picture, c.at, inner, skipped), 0);

    int margin = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (!QRect(c.at, picture.size()).contains(x, y) && shot.pixel(x, y) != white && margin++ < 3)
                ADD_FAILURE() << "margin at " << x << "," << y << " is "
                              << hex(shot.pixel(x, y)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureInWindow,
    ::testing::Values(
        PlaceCase{"screensaver",
                  Stage::Welcome,
                  "picScreensaver",
                  {117, 77},
                  {"cmdStopScreenSaver(0)", "cmdStopScreenSaver(1)"}},
        // Around the welcome screen only the backdrop is seen; its box has a two-pixel border.
        PlaceCase{"backdrop", Stage::Welcome, "picBackground", {2, 2}, {"picScreensaver"}},
        PlaceCase{"header", Stage::English, "picHeader", {117, 77}, {"cmdHotButton(0)"}},
        PlaceCase{"instructions-en", Stage::English, "picInstructionsDefault", {693, 205}},
        PlaceCase{"instructions-fr", Stage::French, "picInstructionsDefaultFrench", {693, 205}},
        PlaceCase{
            "letter-search-en", Stage::LetterPaneEnglish, "picAlphaSearchInstructionsEnglish", {693, 209}},
        PlaceCase{
            "letter-search-fr", Stage::LetterPaneFrench, "picAlphaSearchInstructionsFrench", {693, 209}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) {
        return QString::fromLatin1(info.param.picture).remove(u'-').toStdString();
    });

// The backdrop's own image of the panel lies exactly under the live panel: just outside the
// welcome screen only the backdrop's greys show, never a sliver of the panel's blue.
class Backdrop : public PanelTest {};

TEST_F(Backdrop, ShowsOnlyGreyAroundThePanel) {
    const QImage shot = grabWindow(window());
    const QRect panelPlace = placeIn(window(), f().picScreensaver.widget());
    const QRect ring = panelPlace.adjusted(-4, -4, 4, 4);
    int blue = 0;
    for (int y = ring.top(); y <= ring.bottom(); ++y)
        for (int x = ring.left(); x <= ring.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (!panelPlace.contains(x, y) && std::abs(qBlue(c) - qRed(c)) > 8 && blue++ < 3)
                ADD_FAILURE() << "at " << x << "," << y << ": " << hex(c).toStdString();
        }
}

// ---------------------------------------------------------------------------------------
// The concierge button's two faces

class ConciergeButton : public PanelTest {
protected:
    // Whether the face is drawn whole somewhere on the button.
    bool shows(const char* face) {
        const QImage picture = pictureOf(panel(), face);
        const QImage shot = grabWindow(window());
        const QRect button = placeIn(window(), f().cmdHotButton(0).widget());
        for (int dy = 0; dy + picture.height() <= button.height(); ++dy)
            for (int dx = 0; dx + picture.width() <= button.width(); ++dx)
                if (differences(shot, picture, button.topLeft() + QPoint(dx, dy), button, {}, false) == 0)
                    return true;
        return false;
    }
    QPoint centre() {
        QWidget* w = f().cmdHotButton(0).widget();
        return w->mapTo(window(), w->rect().center());
    }
};

TEST_F(ConciergeButton, ShowsItsGreyedFaceOnlyWhileHeldDown) {
    begin();
    EXPECT_TRUE(shows("concierge"));
    QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, centre());
    EXPECT_TRUE(shows("concierge-pressed"));
    QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, centre());
    EXPECT_TRUE(shows("concierge"));
}

// ---------------------------------------------------------------------------------------
// A missing picture

// Collects what is written to standard error, the panel's own and Qt's.
class StderrCapture {
public:
    StderrCapture() : m_file(std::tmpfile()) {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }
    QString finish() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
            std::rewind(m_file);
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
                m_text += QString::fromUtf8(buffer, static_cast<qsizetype>(n));
            std::fclose(m_file);
        }
        return m_text;
    }

private:
    std::FILE* m_file;
    int m_saved = -1;
    QString m_text;
};

TEST(MissingPicture, LeavesItsBoxInItsColourSaysSoOnceAndThePanelGoesOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name : QDir(picturesDir).entryList({QStringLiteral("*.svg")}))
        if (name != QLatin1String("screensaver.svg")) {
            ASSERT_TRUE(QFile::copy(picturesDir + u'/' + name, dir.filePath(name)));
        }

    vexa::ManualClock clock;
    RecordingPlayer player;
    StderrCapture capture;
    vexa::Panel panel(
        {.clock = clock, .player = player, .programDir = dir.path(), .picturesDir = dir.path()});
    panel.start();
    QWidget* window = panel.form().window();
    window->activateWindow();
    QApplication::processEvents();

    const QImage welcome = grabWindow(window);
    grabWindow(window); // drawn again: said only once
    QWidget* english = panel.form().element(QStringLiteral("cmdStopScreenSaver(0)")).widget();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      english->mapTo(window, english->rect().center()));
    const QImage afterwards = grabWindow(window);
    const QStringList said =
        capture.finish().split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("picture"));

    ASSERT_EQ(said.size(), 1) << said.join(u'\n').toStdString();
    EXPECT_TRUE(said.first().contains(QLatin1String("screensaver.svg"))) << said.first().toStdString();
    // The welcome screen's box, where its picture would be, and the backdrop still drawn.
    EXPECT_EQ(hex(welcome.pixel(300, 150)), hex(white));
    EXPECT_EQ(differences(welcome, pictureOf(panel, "backdrop"), {2, 2}, QRect(2, 2, 1021, 70)), 0);
    // "English" still works: the welcome screen goes and the header shows.
    EXPECT_FALSE(panel.form().element(QStringLiteral("picScreensaver")).visible());
    EXPECT_EQ(differences(afterwards, pictureOf(panel, "header"), {117, 77}, QRect(117, 77, 300, 100)), 0);
}

} // namespace
} // namespace vexa::testing
