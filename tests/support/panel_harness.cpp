/*
 * Builds the real Panel from a HarnessSetup, then starts it, activates its window and drives it
 * with synthetic touches from one shared touch-screen device. The panel runs on the caller's
 * clock, or else on a ManualClock the harness owns. That clock is made in the initializer list,
 * before the panel that keeps a reference to it.
 */
#include "panel_harness.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <stdexcept>

namespace vexa::testing {

QString HarnessSetup::sourcePicturesDir() {
    return QStringLiteral(VEXA_SOURCE_PICTURES_DIR);
}

QString HarnessSetup::builtProgramDir() {
    return QStringLiteral(VEXA_BUILD_DIR);
}

PanelHarness::PanelHarness(const HarnessSetup& setup)
    : m_ownClock(setup.clock ? nullptr : std::make_unique<ManualClock>()) {
    PanelSetup panel{
        .clock = setup.clock ? *setup.clock : *m_ownClock,
        .player = setup.player,
        .programDir = setup.programDir,
        .picturesDir = setup.picturesDir,
        .traceSink = setup.traceSink,
        .scale = setup.scale,
        .buildingFile = setup.buildingFile,
        .liveBuilding = setup.liveBuilding,
    };
    // The socket is copied only when it is non-empty, so an empty setup value leaves PanelSetup's
    // own default in place.
    if (!setup.callSocket.isEmpty())
        panel.callSocket = setup.callSocket;
    m_panel = std::make_unique<Panel>(panel);
    m_panel->start();
    window()->activateWindow(); // the keyboard focus goes only to the active window
    QApplication::processEvents();
}

PanelHarness::~PanelHarness() = default;

ManualClock& PanelHarness::clock() {
    // Throws when the setup supplied a clock, because the harness then owns none.
    if (!m_ownClock)
        throw std::logic_error("this harness runs on its caller's clock");
    return *m_ownClock;
}

QPoint PanelHarness::centreOf(const Element& element) {
    const QWidget* w = element.widget();
    if (!w)
        throw std::invalid_argument("element " + element.name().toStdString() + " has no place on screen");
    // mapTo adds up the parent offsets. A 40x20 widget placed at (100,50) in the window has rect
    // centre (19,9), which maps to (119,59).
    return w->mapTo(window(), w->rect().center());
}

void PanelHarness::touch(const QString& elementName) {
    touch(form().element(elementName));
}

void PanelHarness::touchAt(QPoint point) {
    QWindow* screen = window()->windowHandle();
    // Touch point 0 is pressed and released at the same spot. processEvents then delivers whatever
    // the touch queued.
    QTest::touchEvent(screen, touchScreen()).press(0, point, screen);
    QTest::touchEvent(screen, touchScreen()).release(0, point, screen);
    QApplication::processEvents();
}

QPointingDevice* PanelHarness::touchScreen() {
    // This static is made once per process and reused by every harness, so the tests register only
    // one touch device.
    static QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

void PanelHarness::begin(bool english) {
    // Button 0 is English and button 1 is Français.
    touch(frm().cmdStopScreenSaver(english ? 0 : 1));
}

bool PanelHarness::reachable(const Element& element) {
    const QWidget* w = element.widget();
    // A hidden widget is never reachable. Otherwise the topmost child at its centre must be the
    // widget itself or one of its descendants, so a covering widget makes it unreachable.
    if (!w->isVisible())
        return false;
    const QWidget* hit = window()->childAt(centreOf(element));
    return hit == w || w->isAncestorOf(hit);
}

} // namespace vexa::testing
