/*
 * Keeps one fixed table of words for call stages and one for call ends, searched front to back in
 * both directions, and builds a printable one-line description of an event from those words.
 */
#include "call/call_event.h"

#include "io/printable.h"

#include <array>
#include <utility>

namespace vexa {
namespace {

constexpr std::array<std::pair<CallStage, QStringView>, 5> kStages{{
    {CallStage::Dialing, u"dialing"},
    {CallStage::Ringing, u"ringing"},
    {CallStage::Answered, u"answered"},
    {CallStage::DoorKey, u"door-key"},
    {CallStage::Ended, u"ended"},
}};

constexpr std::array<std::pair<CallEnd, QStringView>, 9> kEnds{{
    {CallEnd::None, u"none"},
    {CallEnd::HungUp, u"hung-up"},
    {CallEnd::HungUpHere, u"hung-up-here"},
    {CallEnd::Busy, u"busy"},
    {CallEnd::NoAnswer, u"no-answer"},
    {CallEnd::Refused, u"refused"},
    {CallEnd::Unreachable, u"unreachable"},
    {CallEnd::NotRegistered, u"not-registered"},
    {CallEnd::AgentGone, u"agent-gone"},
}};

template <typename Value, std::size_t N>
QString nameIn(const std::array<std::pair<Value, QStringView>, N>& table, Value value) {
    // A value missing from the table gives an empty string.
    for (const auto& [v, name] : table)
        if (v == value)
            return name.toString();
    return {};
}

template <typename Value, std::size_t N>
std::optional<Value> valueIn(const std::array<std::pair<Value, QStringView>, N>& table, QStringView name) {
    // The match is exact and case-sensitive: "Ringing" is no stage.
    for (const auto& [v, n] : table)
        if (n == name)
            return v;
    return std::nullopt;
}

} // namespace

QString stageName(CallStage stage) {
    return nameIn(kStages, stage);
}

QString endName(CallEnd end) {
    return nameIn(kEnds, end);
}

std::optional<CallStage> stageFromName(QStringView name) {
    return valueIn(kStages, name);
}

std::optional<CallEnd> endFromName(QStringView name) {
    return valueIn(kEnds, name);
}

QString describe(const CallEvent& event) {
    QString text = stageName(event.stage);
    // Early media is told only for Ringing and the end only for Ended, as encode writes them;
    // address and detail appear whenever they are set.
    if (event.stage == CallStage::Ringing && event.earlyMedia)
        text += QStringLiteral(" with early media");
    if (event.stage == CallStage::Ended)
        text += u' ' + endName(event.end);
    // Address and detail come from outside, so they pass through printable(). Ringing with early
    // media and address sip:1901@pbx reads "ringing with early media sip:1901@pbx".
    if (!event.address.isEmpty())
        text += u' ' + printable(event.address);
    if (!event.detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(printable(event.detail));
    return text;
}

} // namespace vexa
