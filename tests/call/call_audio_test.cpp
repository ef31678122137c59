// A real call's sound, both ways: the panel's side (its CallLink, the real agent and Debian's
// baresip) and a resident's phone (another baresip), on 127.0.0.1, each with a microphone and a
// loudspeaker on a sound card of the test's (JACK on its dummy driver). Each side's microphone
// says a tone of its own; each loudspeaker must give the other side's tone, found by frequency,
// and nothing of its own. Skipped where baresip or jackd is not installed, or where the test may
// not give itself a /dev/shm of its own.
#include "call_on_card.h"
#include "goertzel.h"
#include "qt_printers.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <numbers>

namespace vexa::testing {
namespace {

constexpr int kRate = CallOnCard::kRate;

JackCard::Signal tone(double hz) {
    return [hz](std::uint64_t frame) {
        return float(0.3 * std::sin(2 * std::numbers::pi * hz * double(frame % (100 * kRate)) / kRate));
    };
}

class CallAudio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        placeDir = new QTemporaryDir;
        place = CallOnCard::place(placeDir->path()).release();
    }
    static void TearDownTestSuite() {
        delete place;
        delete placeDir;
    }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (!place->unavailable().isEmpty())
            GTEST_SKIP() << place->unavailable().toStdString();
    }

    void TearDown() override {
        // Under the sanitizers, the agent's own faults are in what it said.
        const QByteArray said = rig.agentSaid();
        EXPECT_FALSE(said.contains("Sanitizer") || said.contains("runtime error")) << said.toStdString();
    }

    // The panel's microphone says `panelHz`, the phone's `phoneHz`.
    void call(double panelHz, double phoneHz) {
        const QString failed = rig.start(tone(panelHz), tone(phoneHz), 60);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    // A second of what `end` hears, from half a second on (once the jitter buffers have filled).
    std::vector<float> listen(CallOnCard::End end) {
        const std::uint64_t from = rig.card().frames() + kRate / 2;
        EXPECT_TRUE(rig.card().waitForFrame(from + kRate));
        return rig.card().heard(end, from, from + kRate);
    }

    static inline QTemporaryDir* placeDir = nullptr;
    static inline JackPlace* place = nullptr;
    QTemporaryDir dir;
    CallOnCard rig{dir.path(), QStringLiteral(VEXA_CALL_AGENT)};
};

// Each loudspeaker gives the far side's tone, and not its own side's: no loop from a side's
// microphone to its own loudspeaker, no mix-up of the two ways.
TEST_F(CallAudio, EachSideHearsTheOtherAndNotItself) {
    ASSERT_NO_FATAL_FAILURE(call(440, 880));
    struct Way {
        const char* name;
        CallOnCard::End ear;
        double far;
        double own;
    };
    for (const Way& way : {Way{"the phone hears the panel", CallOnCard::Phone, 440, 880},
                           Way{"the panel hears the phone", CallOnCard::Panel, 880, 440}}) {
        const std::vector<float> heard = listen(way.ear);
        ASSERT_EQ(heard.size(), std::size_t(kRate)) << way.name;
        const double far = toneShare(heard.data(), heard.size(), way.far, kRate);
        const double own = toneShare(heard.data(), heard.size(), way.own, kRate);
        std::cout << way.name << ": " << way.far << " Hz " << far << ", " << way.own << " Hz " << own << '\n';
        // Clean, the far tone has all but 10^-4 of the energy; a packet lost on a busy machine
        // costs some, a loop or a mix-up of the ways far more.
        EXPECT_GT(far, 0.5) << way.name;
        EXPECT_LT(own, 0.01) << way.name;
    }
}

// Both sides offer G.722 first, and have it: a tone above what G.711's 8 kHz can carry comes
// through.
TEST_F(CallAudio, TheCallIsWideband) {
    ASSERT_NO_FATAL_FAILURE(call(6000, 880));
    const std::vector<float> heard = listen(CallOnCard::Phone);
    ASSERT_EQ(heard.size(), std::size_t(kRate));
    const double share = toneShare(heard.data(), heard.size(), 6000, kRate);
    std::cout << "the phone hears the panel: 6000 Hz " << share << '\n';
    EXPECT_GT(share, 0.5);
    const QByteArray text = rig.panelBaresipSaid();
    const qsizetype pipeline = text.indexOf("audio tx pipeline:");
    ASSERT_GE(pipeline, 0) << text.left(2000).toStdString();
    EXPECT_TRUE(text.mid(pipeline, text.indexOf('\n', pipeline) - pipeline).contains("G722"))
        << text.mid(pipeline, 200).toStdString();
}

} // namespace
} // namespace vexa::testing
