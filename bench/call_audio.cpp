// The one-way delay of a real call's sound, mouth to ear, both ways: the panel's side (the real
// call agent and Debian's baresip) and a resident's phone (another baresip) on 127.0.0.1, each
// with its microphone and loudspeaker on one sound card (JACK on its dummy driver, 16 kHz,
// periods of 10 ms; tests/call/call_on_card.h). Each side's microphone says a burst of 1 kHz
// (100 ms) at the start of every second; a burst has arrived at the first sample of the far
// loudspeaker above a third of the burst's amplitude, and its delay is from the same point of
// the burst said. Card frames are the one clock of both ends, so the figure is to the sample.
//
// Prints one JSON object per line and way:
//   {"way":"panel to phone","codec":"G722","bursts":10,"heard":10,"median_ms":62.1,"min_ms":...,"max_ms":...}
//
//   call_audio [--bursts N]
#include "call_on_card.h"
#include "stats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace {

using vexa::testing::CallOnCard;
constexpr int kRate = CallOnCard::kRate;
constexpr std::uint64_t kBurst = kRate / 10;
constexpr float kAmplitude = 0.3f;

// Silence until `from` is set, then a burst at the start of every second.
vexa::testing::JackCard::Signal bursts(const std::atomic<std::uint64_t>& from) {
    return [&from](std::uint64_t frame) {
        const std::uint64_t start = from.load(std::memory_order_relaxed);
        if (frame < start || (frame - start) % kRate >= kBurst)
            return 0.0f;
        return float(kAmplitude *
                     std::sin(2 * std::numbers::pi * 1000 * double((frame - start) % kRate) / kRate));
    };
}

// The first of `samples` above a third of the amplitude.
std::optional<std::size_t> onset(const std::vector<float>& samples) {
    const auto at =
        std::find_if(samples.begin(), samples.end(), [](float x) { return std::abs(x) > kAmplitude / 3; });
    if (at == samples.end())
        return std::nullopt;
    return std::size_t(at - samples.begin());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The one-way delay of a real call's sound, both ways."));
    parser.addHelpOption();
    const QCommandLineOption burstsOption(QStringLiteral("bursts"), QStringLiteral("Bursts each way."),
                                          QStringLiteral("n"), QStringLiteral("10"));
    parser.addOption(burstsOption);
    parser.process(app);
    const int count = std::max(1, parser.value(burstsOption).toInt());

    QTemporaryDir dir;
    const auto place = CallOnCard::place(dir.path());
    if (!place->unavailable().isEmpty()) {
        std::fprintf(stderr, "call_audio: %s\n", qPrintable(place->unavailable()));
        return 1;
    }
    CallOnCard rig(dir.filePath(QStringLiteral("call")), QStringLiteral(VEXA_CALL_AGENT));
    std::atomic<std::uint64_t> from{~std::uint64_t(0)};
    if (const QString failed = rig.start(bursts(from), bursts(from), count + 30); !failed.isEmpty()) {
        std::fprintf(stderr, "call_audio: %s\n", qPrintable(failed));
        return 1;
    }
    vexa::testing::JackCard& card = rig.card();
    // Half a second for the jitter buffers to fill, then the bursts, then a second for the last.
    from = card.frames() + kRate / 2;
    if (!card.waitForFrame(from + std::uint64_t(count + 1) * kRate)) {
        std::fprintf(stderr, "call_audio: the card stopped\n");
        return 1;
    }
    const QRegularExpression codec(QStringLiteral(R"(audio tx pipeline:.*---> (\S+))"));
    const QString codecName = codec.match(QString::fromUtf8(rig.panelBaresipSaid())).captured(1);

    // The burst said: its first sample above the threshold, the same point as heard.
    std::vector<float> said(kBurst);
    for (std::uint64_t i = 0; i < kBurst; ++i)
        said[i] = bursts(from)(from + i);
    const std::size_t saidOnset = *onset(said);

    struct Way {
        const char* name;
        CallOnCard::End ear;
    };
    for (const Way& way :
         {Way{"panel to phone", CallOnCard::Phone}, Way{"phone to panel", CallOnCard::Panel}}) {
        std::vector<double> delays;
        for (int b = 0; b < count; ++b) {
            const std::uint64_t start = from + std::uint64_t(b) * kRate;
            if (const auto heard = onset(card.heard(way.ear, start, start + kRate)))
                delays.push_back(1000.0 * double(*heard - saidOnset) / kRate);
        }
        QJsonObject line{{QStringLiteral("way"), QLatin1String(way.name)},
                         {QStringLiteral("codec"), codecName},
                         {QStringLiteral("bursts"), count},
                         {QStringLiteral("heard"), int(delays.size())}};
        if (!delays.empty()) {
            line.insert(QStringLiteral("median_ms"), vexa::bench::median(delays));
            line.insert(QStringLiteral("min_ms"), *std::min_element(delays.begin(), delays.end()));
            line.insert(QStringLiteral("max_ms"), *std::max_element(delays.begin(), delays.end()));
        }
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    }
    return 0;
}
