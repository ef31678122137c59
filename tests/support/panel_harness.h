#pragma once

#include "clock/clock.h"
#include "panel/panel.h"
#include "sound/prompt_player.h"
#include "trace/trace.h"

#include <QPoint>
#include <QPointingDevice>
#include <QString>
#include <memory>

namespace vexa::testing {

struct HarnessSetup {
    PromptPlayer& player;
    Clock* clock = nullptr;                           // null: the harness's own ManualClock
    QString programDir = QStringLiteral("/opt/vexa"); // where the prompts are said to lie
    QString picturesDir = sourcePicturesDir();
    Trace::Sink traceSink; // empty: no trace
    double scale = 1.0;
    QString buildingFile; // empty: the demonstration's directory
    bool liveBuilding = false;
    QString callSocket; // empty: where the kiosk's agent listens

    // The pictures as the source tree has them.
    static QString sourcePicturesDir();
    // The build folder: the built program with its prompts, and its pictures folder.
    static QString builtProgramDir();
};

// The whole panel as the program builds it, started (Load run, window shown and active), on a
// clock the caller chooses, and touched through its window exactly as a visitor's finger
// would: a touch lands on whatever is drawn on top at its point.
class PanelHarness {
public:
    explicit PanelHarness(const HarnessSetup& setup);
    ~PanelHarness();

    Panel& panel() { return *m_panel; }
    FrmEntravo& frm() { return m_panel->frm(); }
    Form& form() { return m_panel->form(); }
    QWidget* window() { return m_panel->form().window(); }
    // The harness's own clock; only when the setup gave none.
    ManualClock& clock();

    // The middle of the element's place in the window, covered, hidden or not.
    QPoint centreOf(const Element& element);
    // A finger put down and lifted at the middle of the element's place, through the touch
    // screen as the kiosk's compositor delivers it, then one pass of the event loop.
    void touch(const Element& element) { touchAt(centreOf(element)); }
    void touch(const QString& elementName);
    void touchAt(QPoint point);
    // The one touch screen the tests' fingers come from.
    static QPointingDevice* touchScreen();
    // The welcome screen's "English" (or "Français").
    void begin(bool english = true);
    // True when a touch at the element's middle would reach it.
    bool reachable(const Element& element);

private:
    std::unique_ptr<ManualClock> m_ownClock; // before the panel, which keeps a reference to it
    std::unique_ptr<Panel> m_panel;
};

} // namespace vexa::testing
