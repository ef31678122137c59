// The local channel between the panel and the call agent: every event and request goes across
// and comes back the same, and a line the other end did not write is refused, not guessed at.
#include "call/call_channel.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

using namespace callChannel;

// Each event and request goes through encode and back through decodeEvent or decodeRequest and
// must come back equal, while malformed lines must decode to nothing. takeLines is checked for
// cutting a buffer at newlines, keeping the unfinished tail for later, and for returning false on
// a buffer of maxLine + 1 bytes with no newline.
TEST(CallChannel, CarriesEveryEventAcross) {
    std::vector<CallEvent> events{
        {.stage = CallStage::Dialing},
        {.stage = CallStage::Ringing},
        {.stage = CallStage::Ringing, .earlyMedia = true},
        {.stage = CallStage::Answered, .address = u"sip:1901@pbx"_qs},
        {.stage = CallStage::DoorKey, .address = u"sip:1901@pbx"_qs},
    };
    // Every CallEnd from HungUp to AgentGone, each with a detail holding quotes and a newline,
    // which encoding must escape to keep the event on one line.
    for (int end = int(CallEnd::HungUp); end <= int(CallEnd::AgentGone); ++end)
        events.push_back({.stage = CallStage::Ended,
                          .end = CallEnd(end),
                          .address = u"sip:1901@pbx"_qs,
                          .detail = u"486 Busy Here \"quoted\"\n"_qs});
    for (const CallEvent& event : events) {
        const QByteArray line = encode(Told{41, event});
        ASSERT_TRUE(line.endsWith('\n'));
        // Exactly one newline, the final one: an unescaped newline in the detail would show here
        // as two.
        EXPECT_EQ(line.count('\n'), 1) << line.toStdString();
        // chopped(1) drops the trailing newline, since the decoders take a line without it, as
        // takeLines hands them over.
        const std::optional<Told> back = decodeEvent(line.chopped(1));
        ASSERT_TRUE(back) << line.toStdString();
        EXPECT_EQ(back->event, event) << describe(event).toStdString();
        EXPECT_EQ(back->number, 41);
    }
}

TEST(CallChannel, CarriesEveryRequestAcross) {
    const QStringList phones{u"sip:1901@pbx"_qs, u"sip:1901-mobile@pbx"_qs};
    const std::optional<Request> call = decodeRequest(encode(Call{phones, 7}).chopped(1));
    ASSERT_TRUE(call && std::holds_alternative<Call>(*call));
    EXPECT_EQ(std::get<Call>(*call).addresses, phones);
    EXPECT_EQ(std::get<Call>(*call).number, 7);
    const std::optional<Request> hangUp = decodeRequest(encode(HangUp{}).chopped(1));
    EXPECT_TRUE(hangUp && std::holds_alternative<HangUp>(*hangUp));
}

TEST(CallChannel, RefusesWhatItDoesNotKnow) {
    // Empty text, broken JSON, an array, an unknown event, and an ended event with no cause or an
    // unknown cause are all refused.
    for (const char* line :
         {"", "{", "[]", "{\"event\":\"rang\"}", "{\"event\":\"ended\"}",
          "{\"event\":\"ended\",\"cause\":\"none\"}", "{\"event\":\"ended\",\"cause\":\"lost\"}"})
        EXPECT_FALSE(decodeEvent(line)) << line;
    // An empty address list, a bare string, an empty address, a number as an address, and a
    // hang-up of false are all refused.
    for (const char* line : {"{\"call\":[]}", "{\"call\":\"sip:1901@pbx\"}", "{\"call\":[\"\"]}",
                             "{\"call\":[5]}", "{\"hang-up\":false}"})
        EXPECT_FALSE(decodeRequest(line)) << line;
}

TEST(CallChannel, TakesWholeLinesAndGivesUpOnEndlessOnes) {
    // "thr" has no newline yet, so it must stay in the buffer for the next read.
    QByteArray buffer = "one\ntwo\nthr";
    QList<QByteArray> lines;
    EXPECT_TRUE(takeLines(buffer, [&](const QByteArray& l) { lines << l; }));
    EXPECT_EQ(lines, (QList<QByteArray>{"one", "two"}));
    EXPECT_EQ(buffer, "thr");
    buffer = QByteArray(maxLine + 1, 'x');
    EXPECT_FALSE(takeLines(buffer, [&](const QByteArray& l) { lines << l; }));
}

} // namespace
} // namespace vexa::testing
