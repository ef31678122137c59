#pragma once

#include "accessibility/accessibility_bridge.h"
#include "form/form.h"
#include "panel/accessibility.h"
#include "panel/frm_entravo.h"
#include "panel/physical_keypad.h"
#include "panel/prompts.h"
#include "pictures/picture_store.h"
#include "trace/trace.h"

#include <memory>

namespace vexa {

class BuildingWatch;
class Clock;
class PromptPlayer;
struct Building;

struct PanelSetup {
    Clock& clock;
    PromptPlayer& player;
    QString programDir;    // where the prompts lie
    QString picturesDir;   // where the pictures lie
    Trace::Sink traceSink; // empty: no trace
    double scale = 1.0;
    // The building file; empty: the demonstration's directory.
    QString buildingFile;
    // Reads the building file again as staff edit it (not in a replay, which keeps the
    // directory it was recorded with).
    bool followBuilding = false;
};

// The whole panel put together: its window built from the element table, the behaviour
// wired to it, the trace and the prompts. The program, the tests and the benchmarks all
// start the panel through here.
class Panel {
public:
    explicit Panel(const PanelSetup& setup);
    ~Panel();

    // Runs the window's Load handler, then shows the window: on its own, or centred in the
    // widget it was given to (a kiosk's full screen).
    void start();
    // Only the Load handler: the window made as it would be shown, but not shown.
    void load();

    // The window's inner size in pixels at scale 1.
    static QSize designPixels();

    Form& form() { return m_form; }
    FrmEntravo& frm() { return *m_frm; }
    const FrmEntravo& frm() const { return *m_frm; }
    Trace& trace() { return m_trace; }

    // The building's directory in place of the one shown: a good edit of its file.
    void useBuilding(const Building& building);

private:
    Directory firstDirectory(const PanelSetup& setup);
    // The trace's record of the directory the panel shows from now on: a replay needs the same.
    void traceDirectory(const Directory& directory);

    Trace m_trace;
    PictureStore m_pictures;
    Form m_form;
    AccessibilityBridge m_accessibility; // attached before the window is built
    Prompts m_prompts;
    std::unique_ptr<FrmEntravo> m_frm;
    std::unique_ptr<PhysicalKeypad> m_keypad;
    std::unique_ptr<AccessibleNames> m_names; // once every row exists
    std::unique_ptr<BuildingWatch> m_watch;   // following the building file
};

} // namespace vexa
