// A trace read back as a recording: a broken line is refused plainly, naming what is wrong.
#include "trace/recording.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace vexa::testing {
namespace {

// The recording, or nothing with `error` saying why.
std::optional<Recording> read(const QByteArray& text, QString& error) {
    // The reason is copied out whether or not reading failed; the tests only rely on it when no
    // recording came back.
    Result<Recording> recording = readRecording(QByteArrayView(text));
    error = recording.why();
    return recording ? std::optional<Recording>(std::move(*recording)) : std::nullopt;
}

// Each case must fail with a message that starts with the expected text, so details after it, such
// as a column, may vary. 9007199254740994 is 2^53 + 2, just past latestTime. In the last case,
// 604801001 − 1000 = 604800001 ms, one more than a week's 604800000.
TEST(RecordingFile, ABrokenLineIsNamedWithWhatIsWrong) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: the recording is empty"},
        {"{\"t\":1,\"ev\":\"Load\",\"el\":\"frmEntravo\"}\nnot json\n", "line 2: not JSON"},
        {"[1,2]\n", "line 1: not a JSON object"},
        {"{\"ev\":\"Load\",\"el\":\"frmEntravo\"}\n", "line 1: \"t\" must be a whole number of milliseconds"},
        {"{\"t\":2.5,\"ev\":\"Load\"}\n", "line 1: \"t\" must be a whole number"},
        {"{\"t\":9,\"ev\":\"Load\"}\n{\"t\":8,\"ev\":\"Load\"}\n", "line 2: \"t\" goes back in time"},
        {"{\"t\":9}\n", "line 1: a line needs exactly one of"},
        {"{\"t\":9,\"ev\":\"Click\",\"set\":\"x\"}\n", "line 1: a line needs exactly one of"},
        {"{\"t\":9,\"in\":\"Poke\",\"el\":\"cmdStar\"}\n", "line 1: unknown input \"Poke\""},
        {"{\"t\":9,\"in\":\"Click\"}\n", "line 1: an input needs the element's name"},
        {"{\"t\":9,\"in\":\"Text\",\"el\":\"txtSuiteCode\",\"v\":12}\n",
         "line 1: a Text input needs the text as a string"},
        {"{\"t\":9,\"in\":\"Value\",\"el\":\"VScroll1\",\"v\":\"-100\"}\n",
         "line 1: a Value input needs a whole number"},
        {"{\"t\":9,\"in\":\"Value\",\"el\":\"VScroll1\",\"v\":4294965296}\n",
         "line 1: a Value input needs a whole number from -2147483648 to 2147483647"},
        {"{\"t\":9,\"in\":\"Value\",\"el\":\"VScroll1\",\"v\":-2147483649}\n",
         "line 1: a Value input needs a whole number from"},
        {"{\"t\":9,\"in\":\"Value\",\"el\":\"VScroll1\",\"v\":1e300}\n",
         "line 1: a Value input needs a whole number from"},
        {"{\"t\":0,\"ev\":\"Load\"}\n{\"t\":9000000000000000000,\"ev\":\"Load\"}\n",
         "line 2: \"t\" is beyond 9007199254740992 ms"},
        {"{\"t\":9007199254740994,\"ev\":\"Load\"}\n", "line 1: \"t\" is beyond"},
        {"{\"t\":1000,\"ev\":\"Load\"}\n{\"t\":1001,\"ev\":\"Load\"}\n{\"t\":604801001,\"ev\":\"Load\"}\n",
         "line 3: \"t\" lies more than 7 days after the first line's"},
    };
    for (const auto& c : cases) {
        // On a failure, the line under test is printed with it.
        SCOPED_TRACE(c.text);
        QString error;
        EXPECT_FALSE(read(c.text, error));
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString();
    }
}

// Each limit is accepted exactly at its edge: t equal to 2^53, a span of 604801000 − 1000 =
// 604800000 ms (exactly longestSpan), and the smallest int as a Value.
TEST(RecordingFile, TakesTheLatestTimeAndAWholeWeek) {
    QString error;
    const auto latest = read("{\"t\":9007199254740992,\"ev\":\"Load\"}\n", error);
    ASSERT_TRUE(latest) << error.toStdString();
    EXPECT_EQ(latest->end, Recording::latestTime);
    const auto week = read("{\"t\":1000,\"ev\":\"Load\"}\n{\"t\":604801000,\"in\":\"Value\",\"el\":"
                           "\"VScroll1\",\"v\":-2147483648}\n",
                           error);
    ASSERT_TRUE(week) << error.toStdString();
    EXPECT_EQ(week->end - week->start, Recording::longestSpan);
    // A Value comes back as an int QVariant, not as JSON's double, so it compares equal to the int
    // itself.
    EXPECT_EQ(week->inputs.at(0).value, QVariant(std::numeric_limits<int>::min()));
}

} // namespace
} // namespace vexa::testing
