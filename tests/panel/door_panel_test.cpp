// A building with a door, at the keypad: an access code is the star key and a PIN of the
// building's length, kept from the screen and the trace; its outcome is an input of the trace; a
// good code says "Access Granted" only when the door's output answered; five wrong codes lock the
// codes out; the acted call of a building with a door releases nothing. (The door itself, its
// output, hold and codes, is tested in tests/door.)
#include "door/access_codes.h"
#include "panel/door_access.h"
#include "panel_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace vexa::testing {
namespace {

constexpr const char* goodCode = "482916";

class DoorPanel : public PanelTest {
protected:
    // The output is "none": nothing to drive, so a good code never reads as opened here.
    DoorPanel() {
        const Result<QString> hash = hashAccessCode(QByteArrayView(goodCode));
        EXPECT_TRUE(hash) << hash.why().toStdString();
        QFile file(m_dir.filePath("building.toml"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[[resident]]\nsuite = \"1901\"\nsurname = \"Abrant\"\n\n[door]\noutput = \"none\"\n"
                   "pin-length = 6\n\n[[access-code]]\nname = \"Cleaning staff\"\nhash = \"" +
                   hash->toUtf8() + "\"\n");
        buildingFile = file.fileName();
        liveBuilding = true;
    }

    void typeCode(const char* digits) {
        touch(f().cmdStar);
        for (const char* d = digits; *d; ++d)
            touch(f().cmdKeypad(*d - '0'));
    }
    // Every access-code outcome the trace gives, in order.
    QStringList outcomes() const {
        QStringList out;
        for (const QJsonObject& line : lines)
            if (line.value("in").toString() == "Access")
                out << line.value("v").toString();
        return out;
    }

    QTemporaryDir m_dir;
};

TEST_F(DoorPanel, ACodeIsTheStarAndItsDigitsKeptFromScreenAndTrace) {
    begin();
    touch(f().cmdStar);
    for (const char d : QByteArray("4829"))
        touch(f().cmdKeypad(d - '0'));
    EXPECT_EQ(f().txtSuiteCode.text(), "*****");
    EXPECT_EQ(f().lblStatus.caption(), "Idle") << "four keys are not yet a code";
    for (const char d : QByteArray("16"))
        touch(f().cmdKeypad(d - '0'));
    EXPECT_EQ(outcomes(), QStringList{"not-opened"});
    EXPECT_EQ(f().lblStatus.caption(), "The door did not open. Please call the concierge.");
    EXPECT_EQ(f().txtSuiteCode.text(), "");
    QByteArray all;
    for (const QJsonObject& line : lines)
        all += QJsonDocument(line).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(all.contains("cmdKeypad(4)")) << "a key of the code is named in the trace";
    EXPECT_FALSE(all.contains("4829")) << "the code's digits are in the trace";
}

TEST_F(DoorPanel, FiveWrongCodesLockTheCodesOutWhileCallsStillWork) {
    begin();
    for (int i = 0; i < 4; ++i)
        typeCode("111111");
    EXPECT_EQ(f().lblStatus.caption(), "Access Denied");
    typeCode("222222");
    typeCode(goodCode);
    EXPECT_EQ(outcomes(),
              (QStringList{"refused", "refused", "refused", "refused", "locked-out", "locked-out"}));
    EXPECT_EQ(f().lblStatus.caption(), "Access Denied");
    type("1901");
    EXPECT_EQ(f().lblStatus.caption(), "Dialing...");
    wait(30); // a good code is tried again once the lockout is over
    typeCode(goodCode);
    EXPECT_EQ(outcomes().last(), "not-opened");
}

TEST_F(DoorPanel, TheActedCallReleasesNothing) {
    begin();
    type("1901");
    wait(16);
    EXPECT_EQ(f().lblStatus.caption(), "Idle");
    EXPECT_FALSE(story().join(u'\n').contains("Granted"));
}

// The outcome comes from the recording: a replay opens nothing, and gives the same trace.
TEST_F(DoorPanel, ARecordedCodeReplaysWithItsOutcome) {
    begin();
    typeCode(goodCode);
    typeCode("111111");
    wait(25);
    EXPECT_TRUE(replaysTheSame());
}

// An outcome acted out as a replay would: the one that opened is "Access Granted" and its prompt.
TEST_F(DoorPanel, AnOpenedDoorIsAccessGranted) {
    begin();
    const std::size_t from = mark();
    panel().answerAccessCode(AccessOutcome::Opened);
    EXPECT_EQ(story(from), (QStringList{"0 status Access Granted", "0 prompt \\en-grant.wav", "0 code "}));
}

} // namespace
} // namespace vexa::testing
