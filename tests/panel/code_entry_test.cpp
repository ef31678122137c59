// Code entry: the keypad, the star key, the concierge button, Cancel and text put into the
// code box by hand, each ending in the evaluation of what the box shows.
#include "call_story.h"
#include "visitor.h"

#include <QLineEdit>

#include <vector>

namespace vexa::testing {
namespace {

struct Keys {
    const char* name;
    bool english;
    QString keys;      // as Visitor::press spells them
    QStringList heard; // the story, all within the same moment
    QString buffer;    // varDialedCode afterwards
    bool starMode;
    bool conciergeCall;
};

// Failures name the row.
void PrintTo(const Keys& row, std::ostream* os) {
    *os << row.name;
}

const Keys keySequences[] = {
    // The first key after start-up only arms the key tone; the completing key is silent too,
    // its outcome prompt being the one heard.
    {"KeypadDial",
     true,
     "1301",
     {"code 1", "code 13", "prompt \\en-3.wav", "code 130", "prompt \\en-0.wav", "code 1301",
      "status Dialing...", "prompt \\en-dial.wav"},
     "1301",
     false,
     false},
    {"KeypadDialInFrench",
     false,
     "1301",
     {"code 1", "code 13", "prompt \\fr-3.wav", "code 130", "prompt \\fr-0.wav", "code 1301",
      "status Composition du numéro...", "prompt \\fr-dial.wav"},
     "1301",
     false,
     false},
    {"KeypadConcierge",
     true,
     "1000",
     {"code 1", "code 10", "prompt \\en-0.wav", "code 100", "prompt \\en-0.wav", "code 1000",
      "status Dialing...", "prompt \\en-dial.wav"},
     "1000",
     false,
     true},
    {"WrongNumber",
     true,
     "1234",
     {"code 1", "code 12", "prompt \\en-2.wav", "code 123", "prompt \\en-3.wav", "code 1234",
      "status Wrong Number", "prompt \\en-unlist.wav", "code "},
     "",
     false,
     false},
    {"WrongNumberInFrench",
     false,
     "1234",
     {"code 1", "code 12", "prompt \\fr-2.wav", "code 123", "prompt \\fr-3.wav", "code 1234", "status Annulé",
      "prompt \\fr-unlist.wav", "code "},
     "",
     false,
     false},
    // After the star every key enters "*" and plays nothing; four stars are always refused.
    {"AccessCode",
     true,
     "*123",
     {"code *", "code **", "code ***", "code ****", "status Access Denied", "prompt \\en-deny.wav", "code "},
     "",
     false,
     false},
    {"AccessCodeInFrench",
     false,
     "*123",
     {"code *", "code **", "code ***", "code ****", "status Accès refusé", "prompt \\fr-unlist.wav", "code "},
     "",
     false,
     false},
    // The star completing four characters is evaluated before star mode begins: a wrong
    // number, after which four more keys make the access code.
    {"ThreeDigitsThenStar",
     true,
     "123*",
     {"code 1", "code 12", "prompt \\en-2.wav", "code 123", "prompt \\en-3.wav", "code 123*",
      "status Wrong Number", "prompt \\en-unlist.wav", "code "},
     "",
     true,
     false},
    {"ThreeDigitsThenStarThenFourKeys",
     true,
     "123*4567",
     {"code 1", "code 12", "prompt \\en-2.wav", "code 123", "prompt \\en-3.wav", "code 123*",
      "status Wrong Number", "prompt \\en-unlist.wav", "code ", "code *", "code **", "code ***", "code ****",
      "status Access Denied", "prompt \\en-deny.wav", "code "},
     "",
     false,
     false},
    {"ConciergeInStarMode",
     true,
     "*H",
     {"code *", "code 1000", "status Access Denied", "prompt \\en-deny.wav", "code "},
     "",
     false,
     false},
    // The concierge button leaves the keyed digits in the buffer; the dial disarms the tone,
    // so the next key is silent.
    {"DigitsAroundTheConciergeButton",
     true,
     "13H01",
     {"code 1", "code 13", "prompt \\en-3.wav", "code 1000", "status Dialing...", "prompt \\en-dial.wav",
      "code 130", "code 1301", "status Dialing...", "prompt \\en-dial.wav"},
     "1301",
     false,
     true},
    // Cancel leaves the key tone armed: the next key plays its digit.
    {"CancelKeepsTheKeyTone",
     true,
     "12X3",
     {"code 1", "code 12", "prompt \\en-2.wav", "code ", "status Idle", "prompt \\en-clear.wav", "code 3",
      "prompt \\en-3.wav"},
     "3",
     false,
     false},
    {"CancelEndsStarMode",
     false,
     "*1X2",
     {"code *", "code **", "code ", "status En Attente", "prompt \\fr-clear.wav", "code 2",
      "prompt \\fr-2.wav"},
     "2",
     false,
     false},
};

class KeySequence : public Visitor, public ::testing::WithParamInterface<Keys> {};

TEST_P(KeySequence, SeenAndHeard) {
    const Keys& k = GetParam();
    begin(k.english);
    const std::size_t from = mark();
    press(k.keys);
    EXPECT_EQ(storyWithoutTimes(from), k.heard);
    EXPECT_EQ(f().varDialedCode, k.buffer);
    EXPECT_EQ(f().blnStarMode, k.starMode);
    EXPECT_EQ(f().blnConciergeCall, k.conciergeCall);
}

INSTANTIATE_TEST_SUITE_P(Keypad, KeySequence, ::testing::ValuesIn(keySequences),
                         [](const auto& info) { return std::string(info.param.name); });

// A refusal starts only the code clear: its text stays 20 s, then the idle text; no call.
class Refusal : public Visitor {};

TEST_F(Refusal, HoldsItsTextForTwentySeconds) {
    begin();
    for (const QString keys : {"1234", "*123", "123*"}) {
        SCOPED_TRACE(keys.toStdString());
        press("X");
        press(keys);
        const std::size_t from = mark();
        const QString refusal = f().lblStatus.caption();
        wait(19.999);
        EXPECT_EQ(f().lblStatus.caption(), refusal);
        wait(10.001);
        const QString t = QString::number(clock.now() / 1000 - 10);
        EXPECT_EQ(story(from), (QStringList{t + " code ", t + " status Idle"}));
    }
}

// After a keypad dial the buffer still holds the code, so the next key makes five characters:
// refused in English whatever the language, the key not kept, and the call goes on as if
// nothing had happened (no timer started, stopped or restarted).
struct FifthKey {
    const char* name;
    bool english;
    QString key;
    int at;            // seconds after the dial: 2 is during the call, 21 after the code clear
    QStringList heard; // at that moment
    QStringList then;  // the rest of the call
};

// Failures name the row.
void PrintTo(const FifthKey& row, std::ostream* os) {
    *os << row.name;
}

const QStringList callAfterTwoSeconds = storyBetween(residentCall("1301"), 3, 60);
const QStringList frenchCallAfterTwoSeconds = storyBetween(residentCall("1301", false), 3, 60);

const FifthKey fifthKeys[] = {
    // The dial's completing key left the tone armed, so the digit's own prompt follows.
    {"Digit",
     true,
     "5",
     2,
     {"code 13015", "prompt \\en-unlist.wav", "status Wrong Number", "code ", "prompt \\en-5.wav"},
     callAfterTwoSeconds},
    {"DigitInFrench",
     false,
     "5",
     2,
     {"code 13015", "prompt \\en-unlist.wav", "status Wrong Number", "code ", "prompt \\fr-5.wav"},
     frenchCallAfterTwoSeconds},
    {"StarInFrench",
     false,
     "*",
     2,
     {"code 1301*", "prompt \\en-unlist.wav", "status Wrong Number", "code "},
     frenchCallAfterTwoSeconds},
    {"DigitAfterTheCodeClear",
     false,
     "7",
     21,
     {"code 13017", "prompt \\en-unlist.wav", "status Wrong Number", "code ", "prompt \\fr-7.wav"},
     {"26 status En Attente"}},
};

class FifthCharacter : public Visitor, public ::testing::WithParamInterface<FifthKey> {};

TEST_P(FifthCharacter, RefusedWithoutTouchingTheCall) {
    const FifthKey& k = GetParam();
    begin(k.english);
    press("1301");
    waitUntil(k.at);
    const std::size_t from = mark();
    press(k.key);
    EXPECT_EQ(f().txtSuiteCode.text(), "");
    EXPECT_EQ(f().varDialedCode, "");
    EXPECT_EQ(f().blnStarMode, k.key == "*");
    waitUntil(60);
    QStringList expected;
    for (const QString& line : k.heard)
        expected << QString::number(k.at) + u' ' + line;
    EXPECT_EQ(story(from), expected + k.then);
}

INSTANTIATE_TEST_SUITE_P(AfterAKeypadDial, FifthCharacter, ::testing::ValuesIn(fifthKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever reaches the code box by hand is evaluated like a keyed code: typed characters one
// at a time, a paste all at once. The box can hold anything; only the rules decide.
enum class Input { Typed, Pasted };

struct Text {
    const char* name;
    bool english;
    QString keysFirst; // pressed on the keypad before
    Input input;
    QString text;
    QStringList heard;
    QString box;    // what the box shows afterwards
    QString buffer; // varDialedCode afterwards
};

// Failures name the row.
void PrintTo(const Text& row, std::ostream* os) {
    *os << row.name;
}

const QStringList wrongNumber{"status Wrong Number", "prompt \\en-unlist.wav", "code "};
const QStringList moreThanFour{"prompt \\en-unlist.wav", "status Wrong Number", "code "};

const Text texts[] = {
    {"TypedCode", true, "", Input::Typed, "1301", {"status Dialing...", "prompt \\en-dial.wav"}, "1301", ""},
    {"PastedCode",
     true,
     "",
     Input::Pasted,
     "1000",
     {"status Dialing...", "prompt \\en-dial.wav"},
     "1000",
     ""},
    // Typed text is not keyed: the buffer keeps only the keys, and the box is what is evaluated.
    {"TypedAfterKeys",
     true,
     "13",
     Input::Typed,
     "01",
     {"status Dialing...", "prompt \\en-dial.wav"},
     "1301",
     "13"},
    {"TypedLetters", true, "", Input::Typed, "abcd", wrongNumber, "", ""},
    {"TypedAccentsInFrench",
     false,
     "",
     Input::Typed,
     "éçàü",
     {"status Annulé", "prompt \\fr-unlist.wav", "code "},
     "",
     ""},
    // Digits of other scripts are not the panel's digits.
    {"PastedArabicIndicDigits", true, "", Input::Pasted, "١٣٠١", wrongNumber, "", ""},
    {"PastedFullwidthDigits", true, "", Input::Pasted, "１３０１", wrongNumber, "", ""},
    // Four characters as the visitor sees them, although each takes two UTF-16 units.
    {"PastedFourEmoji", true, "", Input::Pasted, "😀🚪🔑📞", wrongNumber, "", ""},
    // Typing on past four: the fourth character is refused and empties the box, the rest stay.
    {"TypedSixDigits", true, "", Input::Typed, "123456", wrongNumber, "56", ""},
    {"PastedFiveDigitsInFrench", false, "", Input::Pasted, "13015", moreThanFour, "", ""},
    {"PastedPage", true, "", Input::Pasted, QString(100000, u'7'), moreThanFour, "", ""},
    // In star mode anything four characters long is an access code.
    {"TypedInStarMode",
     true,
     "*",
     Input::Typed,
     "ab1",
     {"status Access Denied", "prompt \\en-deny.wav", "code "},
     "",
     ""},
};

class TextInTheBox : public Visitor, public ::testing::WithParamInterface<Text> {};

TEST_P(TextInTheBox, EvaluatedByTheRules) {
    const Text& t = GetParam();
    begin(t.english);
    press(t.keysFirst);
    const std::size_t from = mark();
    if (t.input == Input::Typed)
        type(t.text);
    else
        paste(t.text);
    EXPECT_EQ(storyWithoutTimes(from), t.heard);
    EXPECT_EQ(f().txtSuiteCode.text(), t.box);
    EXPECT_EQ(static_cast<QLineEdit*>(f().txtSuiteCode.widget())->text(), t.box) << "what the visitor sees";
    EXPECT_EQ(f().varDialedCode, t.buffer);
}

INSTANTIATE_TEST_SUITE_P(ByHand, TextInTheBox, ::testing::ValuesIn(texts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vexa::testing
