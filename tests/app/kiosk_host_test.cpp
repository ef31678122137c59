// The kiosk's full-screen host: the scale that fits a screen, and the panel's window held in it.
#include "app/kiosk_host.h"
#include "layout/layout.h"
#include "panel_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWidget>

namespace vexa::testing {
namespace {

TEST(KioskScale, LargestFactorThatFits) {
    EXPECT_DOUBLE_EQ(KioskHost::fittingScale({1920, 1080}, {1025, 749}), 1080.0 / 749);
    EXPECT_DOUBLE_EQ(KioskHost::fittingScale({1025, 749}, {1025, 749}), 1.0);
    EXPECT_DOUBLE_EQ(KioskHost::fittingScale({2050, 3000}, {1025, 749}), 2.0);
    // No larger and no smaller than --scale allows, whatever the output reports.
    EXPECT_DOUBLE_EQ(KioskHost::fittingScale({16384, 12288}, {1025, 749}), largestScale);
    EXPECT_DOUBLE_EQ(KioskHost::fittingScale({1, 1}, {1025, 749}), smallestScale);
}

// The panel's window standing in a kiosk, as --kiosk runs it.
class Kiosk : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        host = std::make_unique<KioskHost>(f().form().pictures(), QStringLiteral("backdrop"));
        host->adopt(window(), 1.0);
    }
    void TearDown() override {
        window()->setParent(nullptr); // the panel owns its window, not the host
        host.reset();
    }
    std::unique_ptr<KioskHost> host;
};

TEST_F(Kiosk, CarriesThePanelsCaption) {
    EXPECT_EQ(host->windowTitle(), entravoWindow().caption);
    EXPECT_EQ(host->windowTitle(), "Vexa Panel Demo");
}

// Scripts touch a kiosk where --list-elements says: the panel stands in the middle of the
// screen from the moment the host takes it in, before anything is shown, and each element is
// listed where it stands on the screen.
TEST_F(Kiosk, ListsElementsWhereTheyStandOnTheScreen) {
    KioskHost screen(f().form().pictures(), QStringLiteral("backdrop"));
    screen.setGeometry(0, 0, window()->width() + 200, window()->height() + 100);
    screen.adopt(window(), 1.0);
    const QWidget* english = f().form().element(QStringLiteral("cmdStopScreenSaver(0)")).widget();
    const QPoint inWindow = english->mapTo(window(), QPoint(0, 0));
    bool listed = false;
    for (const QByteArray& line : f().form().elementList().split('\n')) {
        const QJsonObject e = QJsonDocument::fromJson(line).object();
        if (e.value(QStringLiteral("name")).toString() != QStringLiteral("cmdStopScreenSaver(0)"))
            continue;
        listed = true;
        EXPECT_EQ(e.value(QStringLiteral("x")).toInt(), inWindow.x() + 100);
        EXPECT_EQ(e.value(QStringLiteral("y")).toInt(), inWindow.y() + 50);
    }
    EXPECT_TRUE(listed);
    window()->setParent(host.get()); // back where the fixture expects it
}

// A right click, a long press or the Menu key asks for a context menu (the scroll bar's has
// "Scroll here", the code box's "Paste"): in a kiosk no element opens one.
TEST_F(Kiosk, NoElementOpensAContextMenu) {
    for (const char* name : {"VScroll1", "txtSuiteCode", "cmdKeypad(5)", "lblName(3)", "lblStatus"}) {
        for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
            SCOPED_TRACE(name);
            QWidget* widget = f().form().element(QString::fromLatin1(name)).widget();
            bool menuShown = false;
            // A menu runs a loop of its own; close it from there, so that a failure is told.
            QTimer::singleShot(0, [&] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    menuShown = true;
                    popup->close();
                }
            });
            QContextMenuEvent event(reason, widget->rect().center(),
                                    widget->mapToGlobal(widget->rect().center()));
            QApplication::sendEvent(widget, &event);
            QApplication::processEvents();
            EXPECT_FALSE(menuShown);
        }
    }
}

} // namespace
} // namespace vexa::testing
