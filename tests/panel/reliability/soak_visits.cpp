// soak_visits: many whole visits in one process, as a panel in a lobby sees them over weeks,
// and the resident memory at visit 100 and at the last visit. The panel must not grow: the
// goal is at most 1 MiB between the two. Figures are printed, never asserted.
//
// After one touch on the screensaver, each visit dials a resident on the keypad, with a Call
// button (sometimes after a letter search) or the concierge button, and waits the whole call out
// on a ManualClock; some visits switch the language first, some cancel the call half-way.
#include "form/look.h"
#include "panel/directory.h"
#include "panel/frm_entravo.h"
#include "panel_harness.h"
#include "sound/sdl_prompt_player.h"
#include "trace_keeper.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <cstdio>
#include <memory>
#include <random>

namespace vexa::testing {
namespace {

// VmRSS of /proc/self/status, in KiB.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString mib(long kib) {
    return QString::number(static_cast<double>(kib) / 1024.0, 'f', 2) + QStringLiteral(" MiB");
}

struct Counts {
    long keypad = 0, callButton = 0, concierge = 0, searches = 0, cancelled = 0, languageSwitches = 0;
    long answered = 0; // answer or concierge prompts, counted in the trace
    long traceLines = 0;
};

class Visits {
public:
    Visits(PanelHarness& rig, Counts& counts) : m_rig(rig), m_f(rig.frm()), m_counts(counts) {}

    void one() {
        if (chance(10)) {
            m_rig.touch(m_f.cmdToggleLanguage);
            ++m_counts.languageSwitches;
        }
        const int how = below(10);
        if (how < 4)
            dialOnKeypad();
        else if (how < 8)
            dialWithCallButton();
        else {
            m_rig.touch(m_f.cmdHotButton(0));
            ++m_counts.concierge;
        }
        if (chance(15)) {
            m_rig.clock().advance(below(15000));
            m_rig.touch(m_f.cmdCancel);
            ++m_counts.cancelled;
        }
        waitTheCallOut();
        m_rig.clock().advance(below(5000)); // the next visitor comes in
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return below(100) < percent; }

    void dialOnKeypad() {
        m_rig.touch(m_f.cmdCancel); // digits left from the last visitor would spoil the code
        const QString code = Directory::demonstration()
                                 .codes()[below(static_cast<int>(Directory::demonstration().codes().size()))];
        for (const QChar digit : code)
            m_rig.touch(m_f.cmdKeypad(digit.digitValue()));
        ++m_counts.keypad;
    }

    void dialWithCallButton() {
        int row = below(12);
        if (chance(20)) {
            // The letters that find somebody: A C D E F I J K N Q.
            static constexpr int letters[] = {0, 2, 3, 4, 5, 8, 9, 10, 13, 16};
            m_rig.touch(m_f.cmdSearchByName);
            m_rig.touch(m_f.cmdSearchAlpha(letters[below(10)]));
            row = 0;
            ++m_counts.searches;
        }
        // The lower rows lie under the search buttons until the list is scrolled.
        auto* bar = static_cast<QScrollBar*>(m_f.VScroll1.widget());
        if (!m_rig.reachable(m_f.cmdCall(row)))
            bar->triggerAction(row > 5 ? QAbstractSlider::SliderToMaximum : QAbstractSlider::SliderToMinimum);
        m_rig.touch(m_f.cmdCall(row));
        ++m_counts.callButton;
    }

    void waitTheCallOut() {
        const Millis giveUp = m_rig.clock().now() + 60000;
        const auto calling = [this] {
            for (const Timer* t : {&m_f.tmrClearStatusAndCode, &m_f.tmrResetDirectory, &m_f.tmrRingerTimer,
                                   &m_f.tmrDoorOpenMessage, &m_f.tmrWelcomeMessage})
                if (t->counting())
                    return true;
            return false;
        };
        while (calling() && m_rig.clock().now() < giveUp)
            m_rig.clock().advanceToNext();
    }

    PanelHarness& m_rig;
    FrmEntravo& m_f;
    Counts& m_counts;
    std::mt19937 m_random{20240611};
};

} // namespace
} // namespace vexa::testing

int main(int argc, char** argv) {
    using namespace vexa;
    using namespace vexa::testing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy"); // the whole sound path, without a sound card
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    vexa::useFormLook();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Many whole visits to the panel, and its memory."));
    parser.addHelpOption();
    const QCommandLineOption visitsOption(QStringLiteral("visits"),
                                          QStringLiteral("How many visits (10000)."), QStringLiteral("N"),
                                          QStringLiteral("10000"));
    const QCommandLineOption silentOption(QStringLiteral("silent"),
                                          QStringLiteral("No sound player: leaves SDL out of the figures."));
    parser.addOptions({visitsOption, silentOption});
    parser.process(app);
    const long visits = std::max(100L, parser.value(visitsOption).toLong());

    std::unique_ptr<PromptPlayer> player;
    if (parser.isSet(silentOption)) {
        player = std::make_unique<SilentPlayer>();
    } else {
        auto sdl = std::make_unique<SdlPromptPlayer>();
        sdl->open();
        player = std::move(sdl);
    }

    Counts counts;
    const auto sink = [&counts](const QByteArray& line) {
        ++counts.traceLines;
        if (line.contains(R"("prompt":"\\answer.wav")") || line.contains(R"("prompt":"\\concierge.wav")"))
            ++counts.answered;
    };
    long rssAt100 = 0;
    long rssAtEnd = 0;
    double seconds = 0;
    QStringList trend;
    {
        PanelHarness rig(
            {.player = *player, .programDir = HarnessSetup::builtProgramDir(), .traceSink = sink});
        Visits visit(rig, counts);
        QElapsedTimer elapsed;
        elapsed.start();
        rig.touch(rig.frm().cmdStopScreenSaver(0));
        for (long v = 1; v <= visits; ++v) {
            visit.one();
            if (v == 100)
                rssAt100 = residentKiB();
            if (v % 1000 == 0 || v == visits)
                trend << QStringLiteral("%1: %2").arg(v).arg(mib(residentKiB()));
        }
        seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
        rssAtEnd = residentKiB();
    }

    const long growth = rssAtEnd - rssAt100;
    const bool met = growth <= 1024;
    std::printf(
        "soak: %ld visits: %ld on the keypad, %ld with a Call button (%ld after a letter search), %ld to the "
        "concierge; %ld cancelled, %ld answered; %ld language switches; %ld trace lines; sound %s\n",
        visits, counts.keypad, counts.callButton, counts.searches, counts.concierge, counts.cancelled,
        counts.answered, counts.languageSwitches, counts.traceLines,
        parser.isSet(silentOption)
            ? "off"
            : qPrintable(QStringLiteral("SDL ") + qEnvironmentVariable("SDL_AUDIODRIVER")));
    std::printf("resident memory by visit: %s\n", qPrintable(trend.join(QStringLiteral(", "))));
#if defined(__SANITIZE_ADDRESS__)
    // Freed blocks wait in AddressSanitizer's quarantine (256 MB by default) before reuse, so
    // the memory grows here whatever the panel does.
    std::printf("built with AddressSanitizer: for memory figures that mean something, run with "
                "ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0\n");
#endif
    std::printf("\n");
    std::printf("| visits | seconds | RSS at 100 | RSS at %ld | growth | goal | met? |\n", visits);
    std::printf("|---|---|---|---|---|---|---|\n");
    std::printf("| %ld | %.1f | %s | %s | %s | <= 1 MiB | %s |\n", visits, seconds, qPrintable(mib(rssAt100)),
                qPrintable(mib(rssAtEnd)), qPrintable(mib(growth)), met ? "yes" : "no");
    return 0;
}
