#pragma once

#include "accessibility/accessibility_bridge.h"
#include "form/form.h"
#include "panel/accessibility.h"
#include "panel/call_journal.h"
#include "panel/door_access.h"
#include "panel/frm_entravo.h"
#include "panel/physical_keypad.h"
#include "panel/prompts.h"
#include "pictures/picture_store.h"
#include "trace/trace.h"

#include "building/building.h"
#include "call/call_event.h"
#include "call/call_link.h"

#include <future>
#include <memory>
#include <optional>

namespace vexa {

class BuildingWatch;
class Clock;
class PromptPlayer;

// The building file as read at start, and the directory made of it (the concierge alone when
// the file has problems).
struct StartingBuilding {
    BuildingRead read;
    Directory directory;
};

// Reads a building file and makes its directory on a thread of its own, from now: the program
// starts it before anything else, so that a long list is sorted while the window is made.
std::shared_future<StartingBuilding> startReadingBuilding(const QString& path);

struct PanelSetup {
    Clock& clock;
    PromptPlayer& player;
    QString programDir;    // where the prompts lie
    QString picturesDir;   // where the pictures lie
    Trace::Sink traceSink; // empty: no trace
    double scale = 1.0;
    // The building file; empty: the demonstration's directory.
    QString buildingFile;
    // Its reading, when already started (startReadingBuilding); else the panel starts it.
    std::shared_future<StartingBuilding> startingBuilding;
    // The building as it is: its file read again as staff edit it, its door driven (not in a
    // replay, which keeps the directory it was recorded with and takes each access code's
    // outcome from the recording).
    bool liveBuilding = false;
    // Where the call agent listens, for a building that calls for real.
    QString callSocket = QStringLiteral("/run/vexa-panel-call/call.sock");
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

    // A building file with calls, live: the panel has a link to the call agent.
    bool callsForReal() const { return m_link != nullptr; }

    // The building's directory in place of the one shown: a good edit of its file.
    void useBuilding(const Building& building);
    // What came of the access code typed: written in the trace as an input, then shown.
    void answerAccessCode(AccessOutcome outcome);
    // An event of the real call under way: written in the trace as an input, then shown. Live, the
    // resident's door key then releases the door (its outcome is an input of its own) and ends
    // the call.
    void answerCall(const CallEvent& event);

private:
    QStringList addressesFor(const QString& code) const;
    Directory firstDirectory(const PanelSetup& setup, StartingBuilding starting);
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
    // The building file as last read good. Its door and its calls are taken as they were at start:
    // a change to them waits for the next start.
    std::optional<Building> m_building;
    std::unique_ptr<CallJournal> m_callJournal; // each real call's entry, written as it ends
    std::unique_ptr<CallLink> m_link;           // to the call agent, when the building calls for real
    std::unique_ptr<DoorAccess> m_door;         // its door, when it has one and the panel is live
};

} // namespace vexa
