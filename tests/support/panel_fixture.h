#pragma once

#include "panel_harness.h"
#include "qt_printers.h"
#include "sound/prompt_player.h"
#include "trace_lines.h"
#include "typing.h"

#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vexa::testing {

// Remembers every path it is asked to play, in order.
class RecordingPlayer final : public PromptPlayer {
public:
    void play(const QString& path) override { played.push_back(path); }
    std::vector<QString> played;
};

// The whole panel on a ManualClock, offscreen, its trace kept in memory. A fresh panel for
// each test, started (Load run, window shown) and with the start-up lines already in `lines`.
// The touches go through the harness, as in every other whole-panel run.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;

    FrmEntravo& f() { return m_harness->frm(); }
    Panel& panel() { return m_harness->panel(); }
    QWidget* window() { return m_harness->window(); }
    PanelHarness& harness() { return *m_harness; }

    // A finger on the touch screen at the middle of the element's place in the window: it lands
    // on whatever is drawn on top there, exactly as a visitor's touch would.
    void touch(const Element& element);
    void touch(const QString& elementName);
    // Types text into the code box as a keyboard would (focus, then the keys).
    void type(const QString& text);
    // Advances the clock by `seconds` (fractions allowed), firing what falls due.
    void wait(double seconds);
    // The screensaver touched: "English" (0) or "Français" (1).
    void begin(bool english = true);

    // What the visitor sees and hears, one entry per change since `from` (an index into
    // lines): "12 status Ringing", "12 prompt \ringtone.wav", "0 code 1301". Times are in
    // whole seconds when whole, else milliseconds with "ms".
    QStringList story(std::size_t from = 0) const;
    // The trace lines since `from`, compact JSON without the time.
    QStringList traceSince(std::size_t from) const;
    // Marks the current end of the trace.
    std::size_t mark() const { return lines.size(); }
    // The trace so far, played back fast into a panel of its own made as --replay --fast makes it
    // (the same building file, nothing live); true when that panel's trace is the same, line for
    // line, apart from its times and the clock's captions.
    ::testing::AssertionResult replaysTheSame();

    ManualClock clock;
    RecordingPlayer player;
    std::vector<QJsonObject> lines;
    QString programDir = QStringLiteral("/opt/vexa");
    double panelScale = 1.0;     // set in a derived fixture's constructor to draw the panel larger
    Clock* panelClock = nullptr; // likewise, to run the panel on another clock than `clock`
    QString buildingFile;        // likewise, for a building's directory
    bool liveBuilding = false;   // and to follow its file as it is edited and drive its door
    QString callSocket;          // and where its call agent listens (empty: the kiosk's place)

private:
    std::unique_ptr<PanelHarness> m_harness;
};

} // namespace vexa::testing
