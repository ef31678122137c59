// Building files, good and bad, read from disk as --check-building reads them: what a good file
// gives, and for a bad one every problem with its file, line and column.
#include "building/building.h"
#include "building_files.h"

#include "qt_printers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vexa::testing {
namespace {

// A fixture with nothing of its own: the temporary folder and write() of BuildingFolder, under a
// name that the TEST_F cases below share.
class BuildingFile : public BuildingFolder {};

// One bad file and what its read must report. Two instantiations, Toml and Door, feed these cases
// to the same test body.
struct BadCase {
    // The case's name is both the test's suffix and what PrintTo shows. googletest takes only
    // letters, digits and underscores there, and needs each name to be unique within its
    // instantiation.
    const char* name;
    // The file's bytes as written, with nothing checked before they reach the reader. BadUtf8
    // relies on this to put a byte on disk that is not valid UTF-8.
    QByteArray toml;
    QStringList problems; // text(), with "F" for the file's path
};

// googletest finds this PrintTo by argument-dependent lookup in this namespace, so a failing case
// is reported by its name rather than by a dump of its bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadBuildingFile : public BuildingFolder, public ::testing::WithParamInterface<BadCase> {};

// Writes the case's TOML, reads it back, and expects exactly the listed problems: no more, no
// fewer, and in the listed order. A bad file must also never count as ok().
TEST_P(BadBuildingFile, GivesEveryProblemWithItsPlace) {
    const QString path = write("building.toml", GetParam().toml);
    const BuildingRead read = readBuilding(path);
    QStringList expected;
    for (const QString& p : GetParam().problems)
        expected << QString(p).replace(u"F:"_qs, path + u':').replace(u"DIR"_qs, dir.path());
    // QStringList equality checks order as well, so a problem that came out in a different order
    // would fail here even with the same texts.
    EXPECT_EQ(problemTexts(read), expected);
    EXPECT_FALSE(read.ok());
}

const QByteArray kResident = "[[resident]]\nsuite = \"1901\"\nsurname = \"Abrant\"\n";

// Cases about the TOML itself and the directory, resident and call sections. A column points at
// the first character of the value: in `suite = "190"` the quote is column 9, which is where
// "F:2:9" points. A key missing from a table is reported at that table's header, column 1. The
// full-width digits in SuiteNotFourDigits are refused like letters, as the expected text shows.
// The lambda names each test after its case, for example
// Toml/BadBuildingFile.GivesEveryProblemWithItsPlace/SyntaxError.
INSTANTIATE_TEST_SUITE_P(
    Toml, BadBuildingFile,
    ::testing::Values(
        BadCase{"SyntaxError",
                "[directory\nnames = \"full\"\n",
                // toml++ writes the newline as \n; text() shows its backslash as \\.
                {"F:1:11: Error while parsing table header: expected ']', saw '\\\\n'"}},
        BadCase{"DuplicateKey",
                "[directory]\nnames = \"full\"\nnames = \"suite-only\"\n",
                {"F:3:9: Error while parsing key-value pair: cannot redefine existing string 'names'"}},
        BadCase{"DuplicateTable",
                "[directory]\nnames = \"full\"\n[directory]\n",
                {"F:3:1: Error while parsing table header: cannot redefine existing table 'directory'"}},
        BadCase{"BadUtf8",
                "[[resident]]\nsuite = \"1901\"\nsurname = \"Ab\xE9rant\"\n",
                {"F:3:13: Encountered invalid utf-8 sequence"}},
        BadCase{
            "SuiteNotFourDigits",
            "[[resident]]\nsuite = \"190\"\nsurname = \"A\"\n"
            "[[resident]]\nsuite = \"19011\"\nsurname = \"B\"\n"
            "[[resident]]\nsuite = \"19a1\"\nsurname = \"C\"\n"
            "[[resident]]\nsuite = \"\xEF\xBC\x91\xEF\xBC\x99\xEF\xBC\x90\xEF\xBC\x91\"\nsurname = \"D\"\n"
            "[[resident]]\nsuite = \"\"\nsurname = \"E\"\n",
            {"F:2:9: suite code \"190\" is not four digits", "F:5:9: suite code \"19011\" is not four digits",
             "F:8:9: suite code \"19a1\" is not four digits",
             "F:11:9: suite code \"１９０１\" is not four digits",
             "F:14:9: suite code \"\" is not four digits"}},
        BadCase{"SuiteANumber",
                "[[resident]]\nsuite = 1901\nsurname = \"Abrant\"\n",
                {"F:2:9: suite must be text in quotes, such as \"1901\", not a number"}},
        BadCase{"SuiteTheConciergesCode",
                "[directory]\nconcierge = \"0000\"\n[[resident]]\nsuite = \"0000\"\nsurname = \"Abrant\"\n",
                {"F:4:9: suite code \"0000\" is the concierge's code"}},
        BadCase{"ConciergeNotFourDigits",
                "[directory]\nconcierge = \"100\"\n",
                {"F:2:13: concierge code \"100\" is not four digits"}},
        BadCase{"ConciergeANumber",
                "[directory]\nconcierge = 1000\n",
                {"F:2:13: concierge must be text in quotes, such as \"1000\", not a number"}},
        BadCase{
            "MissingSurname",
            "[[resident]]\nsuite = \"1901\"\n\n[[resident]]\nsuite = \"1902\"\nsurname = \"\"\n"
            "[[resident]]\nsuite = \"1903\"\nsurname = \" \\t\"\n",
            {"F:1:1: missing surname in [[resident]]", "F:6:11: missing surname", "F:9:11: missing surname"}},
        BadCase{
            "MissingSuite", "[[resident]]\nsurname = \"Abrant\"\n", {"F:1:1: missing suite in [[resident]]"}},
        BadCase{"WrongTypes",
                "[directory]\nnames = 1\ncsv = true\n[[resident]]\nsuite = \"1901\"\nsurname = [\"A\"]\n"
                "given = 1979-05-27\nlisted = \"no\"\naddress = {}\n",
                {"F:2:9: names must be text in quotes, such as \"full\", not a number",
                 "F:3:7: csv must be text in quotes, such as \"residents.csv\", not true or false",
                 "F:6:11: surname must be text in quotes, such as \"Abrant\", not a list",
                 "F:7:9: given must be text in quotes, such as \"Lise\", not a date or time",
                 "F:8:10: listed must be true or false, not text",
                 "F:9:11: address must be text in quotes, such as \"sip:lise@example.org\", not a table"}},
        BadCase{"UnknownNames",
                "[directory]\nnames = \"surname\"\n",
                {"F:2:9: names must be \"full\", \"surname-initial\" or \"suite-only\", not \"surname\""}},
        BadCase{"UnknownKeysAndTables",
                "title = \"Tower\"\n[dirctory]\nnames = \"full\"\n[directory]\nname = \"full\"\n"
                "[[residents]]\nsuite = \"1901\"\n[[resident]]\nsuite = \"1901\"\nsurname = "
                "\"Abrant\"\nsufix = \"Jr\"\n",
                {"F:1:1: unknown key \"title\"", "F:2:2: unknown table [dirctory]",
                 "F:5:1: unknown key \"name\" in [directory]; the keys are names, concierge, csv",
                 "F:6:3: unknown table [[residents]]",
                 "F:11:1: unknown key \"sufix\" in [[resident]]; the keys are suite, surname, given, listed, "
                 "address"}},
        BadCase{"SectionsOfTheWrongShape",
                "directory = \"full\"\n[resident]\nsuite = \"1901\"\n",
                {"F:1:13: directory must be a table, [directory], not text",
                 "F:2:1: resident must be a list of [[resident]] tables, not a table"}},
        BadCase{"AddressNotSip",
                kResident + "address = \"lise@127.0.0.1\"\n",
                {"F:4:11: address \"lise@127.0.0.1\" is not a SIP address (sip:…)"}},
        BadCase{"NameTooLong",
                kResident + "given = \"" + QByteArray(201, 'a') + "\"\n",
                {"F:4:9: given name is longer than 200 characters"}},
        BadCase{"CsvMissing",
                "[directory]\ncsv = \"none.csv\"\n",
                {"F:2:7: cannot read \"DIR/none.csv\": no such file"}},
        BadCase{"CsvNamesNoFile", "[directory]\ncsv = \"\"\n", {"F:2:7: csv \"\" does not name a file"}},
        BadCase{"CallMissingItsAddresses",
                "[call]\ndoor-key = \"9\"\n",
                {"F:1:1: missing account in [call]", "F:1:1: missing address in [call]"}},
        BadCase{
            "CallKeysWrong",
            "[call]\naccount = \"panel@127.0.0.1\"\naddress = \"sip:desk@127.0.0.1\"\n"
            "password-file = \"sip-password\"\ndoor-key = \"99\"\nno-answer = 2\nregistar = \"sip:x\"\n"
            "concierge-address = 5\nmedia-encryption = \"zrtp\"\n",
            {"F:2:11: address \"panel@127.0.0.1\" is not a SIP address (sip:…)",
             "F:3:11: address \"sip:desk@127.0.0.1\" has no {suite} for the suite's code",
             "F:4:17: password-file \"sip-password\" must be a whole path, from /",
             "F:5:12: door-key must be one key of a phone, 0 to 9, * or #, not \"99\"",
             "F:6:13: no-answer must be a number of seconds from 5 to 300, not 2",
             "F:7:1: unknown key \"registar\" in [call]; the keys are account, registrar, password-file, "
             "address, concierge-address, door-key, no-answer, media-encryption",
             "F:8:21: a SIP address must be text in quotes, such as \"sip:panel@example.org\", not a "
             "number",
             "F:9:20: media-encryption must be \"none\", \"srtp\", \"srtp-mandatory\" or \"dtls-srtp\", not "
             "\"zrtp\""}},
        BadCase{"CallNotATable",
                "call = \"sip:desk@127.0.0.1\"\n",
                {"F:1:8: call must be a table, [call], not text"}},
        // Problems are in the file's order, whatever order toml++ hands the tables in.
        BadCase{"EveryProblemInOrder",
                "[[resident]]\nsuite = \"19\"\nsurname = \"\"\n[directory]\nnames = \"all\"\n",
                {"F:2:9: suite code \"19\" is not four digits", "F:3:11: missing surname",
                 "F:5:9: names must be \"full\", \"surname-initial\" or \"suite-only\", not \"all\""}}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Sets every directory and resident key once. It begins with a comment line, so the reader has to
// skip it.
TEST_F(BuildingFile, ReadsEveryKey) {
    const QString path = write("building.toml", "# The Tower\n"
                                                "[directory]\n"
                                                "names = \"surname-initial\"\n"
                                                "concierge = \"0999\"\n"
                                                "\n"
                                                "[[resident]]\n"
                                                "suite = \"1901\"\n"
                                                "surname = \"Abrant\"\n"
                                                "given = \"Lise\"\n"
                                                "listed = true\n"
                                                "address = \"sip:lise@127.0.0.1:5090\"\n"
                                                "\n"
                                                "[[resident]]\n"
                                                "suite = \"0042\"\n"
                                                "surname = \"Émond\"\n"
                                                "listed = false\n");
    // The resident without given or address reads back with both empty, and `listed = false`
    // becomes "unlisted" in describe().
    const BuildingRead read = readBuilding(path);
    ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
    EXPECT_EQ(read.building.path, path);
    EXPECT_EQ(read.building.names, NameDisplay::SurnameInitial);
    EXPECT_EQ(read.building.concierge, u"0999"_qs);
    ASSERT_EQ(read.building.residents.size(), 2u);
    EXPECT_EQ(describe(read.building.residents[0]), u"1901|Abrant|Lise|listed|sip:lise@127.0.0.1:5090"_qs);
    EXPECT_EQ(describe(read.building.residents[1]), u"0042|Émond||unlisted|"_qs);
    // The summary counts both residents, one of them unlisted, and takes the concierge code from
    // the file instead of its default.
    EXPECT_EQ(summary(read.building), u"2 residents, 1 unlisted, concierge 0999"_qs);
}

// Reads a [call] section with every key set, then one with only the two required keys, then a file
// with no [call] at all.
TEST_F(BuildingFile, ReadsTheCallSection) {
    const QString path = write("building.toml", "[call]\n"
                                                "account = \"sip:panel@127.0.0.1:5070\"\n"
                                                "registrar = \"sip:127.0.0.1:5060\"\n"
                                                "password-file = \"/etc/vexa-panel/sip-password\"\n"
                                                "address = \"sip:{suite}@127.0.0.1:5080\"\n"
                                                "concierge-address = \"sip:desk@127.0.0.1:5080\"\n"
                                                "door-key = \"#\"\n"
                                                "no-answer = 45\n"
                                                "media-encryption = \"dtls-srtp\"\n");
    const BuildingRead read = readBuilding(path);
    ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
    ASSERT_TRUE(read.building.call.has_value());
    const CallSettings& call = *read.building.call;
    EXPECT_EQ(call.account, u"sip:panel@127.0.0.1:5070"_qs);
    EXPECT_EQ(call.registrar, u"sip:127.0.0.1:5060"_qs);
    EXPECT_EQ(call.passwordFile, u"/etc/vexa-panel/sip-password"_qs);
    EXPECT_EQ(call.conciergeAddress, u"sip:desk@127.0.0.1:5080"_qs);
    EXPECT_EQ(call.doorKey, u"#"_qs);
    EXPECT_EQ(call.noAnswerSeconds, 45);
    EXPECT_EQ(call.mediaEncryption, MediaEncryption::DtlsSrtp);
    EXPECT_EQ(suiteAddress(call, u"0042"), u"sip:0042@127.0.0.1:5080"_qs);

    // Only account and address appear here, and CallMissingItsAddresses shows these two are the
    // required keys. The rest take the defaults checked below: door key "9", 30 seconds without
    // answer, no registrar, no media encryption.
    const BuildingRead least = readBuilding(
        write("building.toml", "[call]\naccount = \"sip:panel@127.0.0.1\"\naddress = \"sip:{suite}@pbx\"\n"));
    ASSERT_TRUE(least.ok()) << problemTexts(least).join(u'\n').toStdString();
    EXPECT_EQ(least.building.call->doorKey, u"9"_qs);
    EXPECT_EQ(least.building.call->noAnswerSeconds, 30);
    EXPECT_TRUE(least.building.call->registrar.isEmpty());
    EXPECT_EQ(least.building.call->mediaEncryption, MediaEncryption::None);

    // Without a [call] table the optional stays empty. It is not filled with defaults.
    EXPECT_FALSE(readBuilding(write("building.toml", kResident)).building.call.has_value());
}

// Three files that set nothing: one with no bytes, one with an empty [directory] table, and one
// whose leading bytes are followed only by a comment. All must read as ok() with the same
// defaults: full names and concierge 1000.
TEST_F(BuildingFile, LeavesWhatIsNotSaidAtItsDefault) {
    for (const QByteArray& toml :
         {QByteArray(), QByteArray("[directory]\n"), QByteArray("\xEF\xBB\xBF# empty\n")}) {
        const BuildingRead read = readBuilding(write("building.toml", toml));
        ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
        EXPECT_EQ(read.building.names, NameDisplay::Full);
        EXPECT_EQ(summary(read.building), u"0 residents, 0 unlisted, concierge 1000"_qs);
    }
    // A resident with only suite and surname is listed by default, and has an empty given name and
    // address.
    const BuildingRead one = readBuilding(write("building.toml", kResident));
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(describe(one.building.residents.at(0)), u"1901|Abrant||listed|"_qs);
    // With exactly one resident the summary says "resident", not "residents".
    EXPECT_EQ(summary(one.building), u"1 resident, 0 unlisted, concierge 1000"_qs);
}

// Each of the three words names accepts maps to its own NameDisplay value. Any other word is
// refused, as the UnknownNames case shows.
TEST_F(BuildingFile, ReadsEachWayOfShowingNames) {
    for (const auto& [word, display] :
         {std::pair("full", NameDisplay::Full), std::pair("surname-initial", NameDisplay::SurnameInitial),
          std::pair("suite-only", NameDisplay::SuiteOnly)}) {
        const BuildingRead read =
            readBuilding(write("building.toml", QByteArray("[directory]\nnames = \"") + word + "\"\n"));
        ASSERT_TRUE(read.ok()) << word;
        EXPECT_EQ(read.building.names, display) << word;
    }
}

// A building may have namesakes, and two residents may share a suite, even under the same
// name: both are kept, in the file's order.
TEST_F(BuildingFile, KeepsResidentsWhoShareASuiteOrAName) {
    // Three copies of kResident, two of them identical, plus a fourth resident with the same name
    // in another suite. The reader must not merge or drop any of them.
    const BuildingRead read = readBuilding(write(
        "building.toml", kResident + "given = \"Lise\"\n" + kResident + "given = \"Lise\"\n" + kResident +
                             "given = \"Marc\"\n"
                             "[[resident]]\nsuite = \"1902\"\n"
                             "surname = \"Abrant\"\ngiven = \"Lise\"\n"));
    ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
    // The order of the expected list is the file's order. Sorting or deduplicating residents would
    // fail this test.
    EXPECT_EQ(describeAll(read.building),
              QStringList({"1901|Abrant|Lise|listed|", "1901|Abrant|Lise|listed|", "1901|Abrant|Marc|listed|",
                           "1902|Abrant|Lise|listed|"}));
}

// Names are text, whatever they look like: markup, a direction override, control characters,
// letters outside the Basic Multilingual Plane. Showing them safely is the panel's job; the
// reader keeps them exactly.
TEST_F(BuildingFile, KeepsNamesExactlyAsText) {
    const BuildingRead read =
        readBuilding(write("building.toml", "[[resident]]\n"
                                            "suite = \"0001\"\n"
                                            "surname = \"<img src=x>\"\n"
                                            "given = \"<b>x\"\n"
                                            "[[resident]]\n"
                                            "suite = \"0002\"\n"
                                            "surname = \"\\u202Eevil\"\n"
                                            "given = \"a\\u0007\\tb\\r\\nc\\u001B[31m\"\n"
                                            "[[resident]]\n"
                                            "suite = \"0003\"\n"
                                            "surname = \"𝔘nicode ﷽\"\n"));
    ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
    EXPECT_EQ(
        describeAll(read.building),
        QStringList({"0001|<img src=x>|<b>x|listed|", u"0002|\u202Eevil|a\u0007\tb\r\nc\u001B[31m|listed|"_qs,
                     u"0003|𝔘nicode ﷽||listed|"_qs}));
}

// toml++ 3.3 asks whether a character outside ASCII is a space wherever one may stand, and for
// three ranges of characters its table falls to a point it marks unreachable (fixed after 3.3).
// The library Debian builds answers "no" there: each such character is a syntax error where a
// space could be, and text inside a string. Every character of those ranges is tried, so that
// a build that answers otherwise is caught here rather than in a lobby.
TEST_F(BuildingFile, RefusesCharactersTomlWouldTakeForSpacesCleanly) {
    // Encodes one code point as UTF-8 by way of a one-character UCS-4 QString.
    const auto utf8 = [](char32_t c) { return QString::fromUcs4(&c, 1).toUtf8(); };
    int tried = 0;
    // The three ranges hold 1017, 1018 and 1017 code points. Leaving out U+3000 brings this to
    // 3051 tries in all.
    for (const auto& [first, last] :
         {std::pair(0xA1, 0x499), std::pair(0x2DDE, 0x31D7), std::pair(0xFB06, 0xFEFE)}) {
        for (char32_t c = char32_t(first); c <= char32_t(last); ++c) {
            if (c == 0x3000 || (c >= 0xD800 && c <= 0xDFFF))
                continue; // a space to TOML's parser, and no character at all
            ++tried;
            const BuildingRead afterKey = parseBuilding("names " + utf8(c) + "= 1\n", u"b.toml"_qs);
            ASSERT_EQ(afterKey.problems.size(), 1u) << uint(c);
            EXPECT_EQ(afterKey.problems[0].line, 1) << uint(c);
            // In a TOML multi-line basic string, a backslash at the end of a line removes the
            // whitespace that follows it. If the parser counted c as whitespace it would remove
            // it, and the surname would come back empty.
            const BuildingRead inString = parseBuilding(
                "[[resident]]\nsuite = \"1901\"\nsurname = \"\"\"\\\n" + utf8(c) + "\"\"\"\n", u"b.toml"_qs);
            // Inside the string the character must be plain text: the file is ok() and the surname
            // is exactly c.
            ASSERT_TRUE(inString.ok()) << uint(c) << problemTexts(inString).join(u'\n').toStdString();
            EXPECT_EQ(inString.building.residents.at(0).surname, QString::fromUcs4(&c, 1)) << uint(c);
        }
    }
    // Guards against the loops trying nothing, for example if a range were mistyped. The three
    // ranges give 3051 tries, well above 2000.
    EXPECT_GT(tried, 2000);
}

// A problem quotes the file's own text, and text() shows it so that nothing in it reaches a
// terminal or the journal as a control: not the file's name, not the text quoted from it.
TEST_F(BuildingFile, ProblemTextsShowNothingRaw) {
    // Both the file's name and the quoted suite code contain an escape sequence. The suite also
    // contains U+202E, so it is neither four digits nor plain text.
    const QString path =
        write("b\x1b[2Jad.toml", "[[resident]]\nsuite = \"\\u001B[2J\\u202E19\"\nsurname = \"A\"\n");
    const BuildingRead read = readBuilding(path);
    ASSERT_EQ(read.problems.size(), 1u);
    // The problem's `what` keeps the raw characters; only text() escapes them.
    EXPECT_EQ(read.problems[0].what, u"suite code \"\u001B[2J\u202E19\" is not four digits"_qs);
    EXPECT_EQ(read.problems[0].text(),
              dir.path() + u"/b\\x1b[2Jad.toml:2:9: suite code \"\\x1b[2J\\u202e19\" is not four digits"_qs);
}

// Names are counted in characters as a person counts them: 200 letters are a name, 201 are
// refused, a letter outside the Basic Multilingual Plane (two UTF-16 units) counting as one.
TEST_F(BuildingFile, RefusesANameLongerThanTheLimit) {
    // U+1D518 takes four bytes in UTF-8 and two UTF-16 units in a QString. Counting either of
    // those would reach the limit well before the 200th letter.
    const QByteArray fraktur = "\xF0\x9D\x94\x98"; // U+1D518, one character
    QByteArray longest;
    // textLength copies give a name of exactly the limit. The expected message below says 200
    // characters.
    for (int i = 0; i < buildingLimits::textLength; ++i)
        longest += fraktur;
    const BuildingRead fits =
        readBuilding(write("building.toml", kResident + "given = \"" + longest + "\"\n"));
    EXPECT_TRUE(fits.ok()) << problemTexts(fits).join(u'\n').toStdString();
    // One ASCII letter past the limit, this time in surname. The problem is at 3:11, the opening
    // quote of surname's value.
    const BuildingRead over = readBuilding(
        write("building.toml", "[[resident]]\nsuite = \"1901\"\nsurname = \"" + longest + "a\"\n"));
    EXPECT_EQ(problemTexts(over),
              QStringList({dir.path() + u"/building.toml:3:11: surname is longer than 200 characters"_qs}));
}

// A file that is not a plain file of at most the limit is refused before it is parsed, as
// --replay files are: nothing waits on a FIFO or reads a device without end.
TEST_F(BuildingFile, RefusesWhatIsNotAFileOfAtMostTheLimit) {
    // A FIFO made in the test's folder. Opening it to read would block until a writer came, so the
    // reader has to refuse it without opening it for reading.
    const QString fifo = dir.filePath("fifo.toml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // "# " adds 2 bytes and "\n" adds 1, so fileBytes − 3 filler bytes make the comment exactly
    // fileBytes long: the largest file that is accepted.
    QByteArray largest = "# " + QByteArray(buildingLimits::fileBytes - 3, 'x') + "\n";
    ASSERT_EQ(largest.size(), buildingLimits::fileBytes);
    EXPECT_TRUE(readBuilding(write("largest.toml", largest)).ok());
    struct Case {
        QString path;
        QString problem;
    };
    // Each bad input is reported as its path followed by ": cannot read it: …", with no line or
    // column. large.toml is one byte over the limit, which the message calls 1 MiB.
    for (const Case& c :
         {Case{dir.filePath("none.toml"), u": cannot read it: no such file"_qs},
          Case{fifo, u": cannot read it: a FIFO, not a file"_qs},
          Case{dir.path(), u": cannot read it: a directory, not a file"_qs},
          Case{u"/dev/zero"_qs, u": cannot read it: a device, not a file"_qs},
          Case{write("large.toml", largest + "\n"), u": cannot read it: larger than 1 MiB"_qs}}) {
        // Each case must give exactly one problem, its expected text.
        EXPECT_EQ(problemTexts(readBuilding(c.path)), QStringList(c.path + c.problem));
    }
}

// [door] and [[access-code]]: each key's bad values, at the place of the value.
const QByteArray kGpioDoor = "[door]\noutput = \"gpio:gpiochip0:17\"\n";
// A well-formed hash string that every good access code below reuses. Only CodeHashTooCostly
// changes it, by raising its memory parameter.
const QByteArray kHash =
    "$argon2id$v=19$m=8192,t=3,p=1$jN24d4ElZYgwuWBgpyEk2A$EuxTiS69mIf0APrQ+LhQzJmr3Z5RDclGGVAB9UnFucw";

QByteArray accessCode(const QByteArray& keys) {
    return "[[access-code]]\n" + keys;
}

// Cases about [door] and [[access-code]], run through the same test body under the prefix Door. A
// missing output is reported at the [door] header: 2:1 in OutputMissing, because of the blank
// first line. "active" is refused for a serial output. HoursUnknownDay quotes only the window that
// names the bad day, not the whole hours string. CodesWithoutADoor puts its problem at the first
// access code's header.
INSTANTIATE_TEST_SUITE_P(
    Door, BadBuildingFile,
    ::testing::Values(
        BadCase{
            "OutputOfNoKind",
            "[door]\noutput = \"relay\"\n",
            {"F:2:10: output must be \"serial:/dev/serial/by-id/...\", \"gpio:gpiochip0:17\" or \"none\", "
             "not \"relay\""}},
        BadCase{"OutputSerialNotAPath",
                "[door]\noutput = \"serial:ttyUSB0\"\n",
                {"F:2:10: output \"serial:ttyUSB0\" must name the relay's port by its whole path, such as "
                 "\"serial:/dev/serial/by-id/usb-...\""}},
        BadCase{
            "OutputGpioWithoutALine",
            "[door]\noutput = \"gpio:gpiochip0\"\n[door.x]\n",
            {"F:2:10: output \"gpio:gpiochip0\" must name a chip and a line from 0 to 1023, such as "
             "\"gpio:gpiochip0:17\"",
             "F:3:7: unknown key \"x\" in [door]; the keys are output, active, hold, strike, pin-length"}},
        BadCase{"OutputGpioLineOutOfRange",
                "[door]\noutput = \"gpio:gpiochip0:1024\"\n",
                {"F:2:10: output \"gpio:gpiochip0:1024\" must name a chip and a line from 0 to 1023, such as "
                 "\"gpio:gpiochip0:17\""}},
        BadCase{"OutputMissing", "\n[door]\nhold = 5\n", {"F:2:1: missing output in [door]"}},
        BadCase{"OutputANumber",
                "[door]\noutput = 17\n",
                {"F:2:10: output must be text in quotes, such as \"gpio:gpiochip0:17\", not a number"}},
        BadCase{"ActiveNeitherHighNorLow",
                kGpioDoor + "active = \"up\"\n",
                {"F:3:10: active must be \"high\" or \"low\", not \"up\""}},
        BadCase{"ActiveForARelay",
                "[door]\noutput = \"serial:/dev/ttyUSB0\"\nactive = \"low\"\n",
                {"F:3:10: active is for a gpio output alone"}},
        BadCase{"HoldTooShort",
                kGpioDoor + "hold = 0\n",
                {"F:3:8: hold must be a whole number from 1 to 60, not 0"}},
        BadCase{"HoldTooLong",
                kGpioDoor + "hold = 61\n",
                {"F:3:8: hold must be a whole number from 1 to 60, not 61"}},
        BadCase{"HoldAsText",
                kGpioDoor + "hold = \"5\"\n",
                {"F:3:8: hold must be a whole number from 1 to 60, not text"}},
        BadCase{"HoldWithDecimals",
                kGpioDoor + "hold = 5.5\n",
                {"F:3:8: hold must be a whole number from 1 to 60, not a number"}},
        BadCase{"StrikeUnknown",
                kGpioDoor + "strike = \"fail-open\"\n",
                {"F:3:10: strike must be \"fail-secure\" or \"fail-safe\", not \"fail-open\""}},
        BadCase{"PinTooShort",
                kGpioDoor + "pin-length = 3\n",
                {"F:3:14: pin-length must be a whole number from 4 to 8, not 3"}},
        BadCase{"PinTooLong",
                kGpioDoor + "pin-length = 9\n",
                {"F:3:14: pin-length must be a whole number from 4 to 8, not 9"}},
        BadCase{"DoorNotATable", "door = \"gpio\"\n", {"F:1:8: door must be a table, [door], not text"}},
        BadCase{"CodesWithoutADoor",
                accessCode("name = \"Staff\"\nhash = \"" + kHash + "\"\n"),
                {"F:1:1: access codes open a door: the file needs a [door] section with its output"}},
        BadCase{"CodeMissingNameAndHash",
                kGpioDoor + accessCode("hours = \"Mon 08:00-09:00\"\n"),
                {"F:3:1: missing name in [[access-code]]", "F:3:1: missing hash in [[access-code]]"}},
        BadCase{"CodeNameEmpty",
                kGpioDoor + accessCode("name = \" \"\nhash = \"" + kHash + "\"\n"),
                {"F:4:8: missing name: the journal tells codes apart by it"}},
        BadCase{"CodeHashNotAHash",
                kGpioDoor + accessCode("name = \"Staff\"\nhash = \"123456\"\n"),
                {"F:5:8: hash \"123456\" is not a code's hash as `vexa-panel --hash-code` prints it "
                 "($argon2id$v=19$...)"}},
        BadCase{"CodeHashTooCostly",
                kGpioDoor + accessCode("name = \"Staff\"\nhash = \"" +
                                       QByteArray(kHash).replace("m=8192", "m=1048576") + "\"\n"),
                {"F:5:8: hash asks for more than 64 MiB or 4 passes: make it again with `vexa-panel "
                 "--hash-code`"}},
        BadCase{"CodeUnknownKey",
                kGpioDoor + accessCode("name = \"Staff\"\nhash = \"" + kHash + "\"\ncode = \"123456\"\n"),
                {"F:6:1: unknown key \"code\" in [[access-code]]; the keys are name, hash, hours"}},
        BadCase{"HoursNotReadable",
                kGpioDoor + accessCode("name = \"Staff\"\nhash = \"" + kHash +
                                       "\"\nhours = \"Mon-Fri 7:00-19:00\"\n"),
                {"F:6:9: hours \"Mon-Fri 7:00-19:00\" must read like \"Mon-Fri 07:00-19:00\" or \"Sat "
                 "09:00-12:00\", several joined by commas"}},
        BadCase{"HoursUnknownDay",
                kGpioDoor + accessCode("name = \"Staff\"\nhash = \"" + kHash +
                                       "\"\nhours = \"Mon-Fri 07:00-19:00, Sam 09:00-12:00\"\n"),
                {"F:6:9: hours \"Sam 09:00-12:00\" names a day not among Mon, Tue, Wed, Thu, Fri, Sat, Sun"}},
        BadCase{"HoursPastMidnight",
                kGpioDoor +
                    accessCode("name = \"Staff\"\nhash = \"" + kHash + "\"\nhours = \"Mon 07:00-24:30\"\n"),
                {"F:6:9: hours \"Mon 07:00-24:30\" has a time that is not from 00:00 to 24:00"}},
        BadCase{
            "HoursBackwards",
            kGpioDoor +
                accessCode("name = \"Staff\"\nhash = \"" + kHash + "\"\nhours = \"Mon 19:00-07:00\"\n"),
            {"F:6:9: hours \"Mon 19:00-07:00\" ends before it starts; a night shift is two windows, such as "
             "\"Mon-Fri 22:00-24:00, Tue-Sat 00:00-06:00\""}}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Sets every door key, and gives one code three windows and another none.
TEST_F(BuildingFile, ReadsTheDoorAndItsCodes) {
    const QString path =
        write("building.toml", "[door]\n"
                               "output = \"gpio:gpiochip1:17\"\n"
                               "active = \"low\"\n"
                               "hold = 8\n"
                               "strike = \"fail-safe\"\n"
                               "pin-length = 4\n"
                               "[[access-code]]\n"
                               "name = \"Cleaning staff\"\n"
                               "hash = \"" +
                                   kHash +
                                   "\"\n"
                                   "hours = \"Mon-Fri 07:00-19:00, sat 09:00-12:30, Sun-Mon 00:00-24:00\"\n"
                                   "[[access-code]]\n"
                                   "name = \"Courier\"\n"
                                   "hash = \"" +
                                   kHash + "\"\n");
    const BuildingRead read = readBuilding(path);
    ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
    ASSERT_TRUE(read.building.door);
    // The gpio output splits into the chip's name and the line number. `active = "low"` becomes
    // activeHigh false.
    EXPECT_EQ(*read.building.door, (DoorSettings{.output = DoorOutputKind::Gpio,
                                                 .device = u"gpiochip1"_qs,
                                                 .line = 17,
                                                 .activeHigh = false,
                                                 .holdSeconds = 8,
                                                 .strike = Strike::FailSafe,
                                                 .pinLength = 4}));
    ASSERT_EQ(read.building.accessCodes.size(), 2u);
    const AccessCode& staff = read.building.accessCodes[0];
    EXPECT_EQ(staff.name, u"Cleaning staff"_qs);
    // Times are minutes since midnight, so 07:00 is 420, 12:30 is 750 and 24:00 is 1440. The
    // lowercase "sat" is accepted as Saturday.
    EXPECT_EQ(staff.hash, QString::fromLatin1(kHash));
    // Monday to Friday (bits 0 to 4), Saturday (5), Sunday over to Monday (6 and 0).
    EXPECT_EQ(staff.hours.windows,
              (std::vector<AccessHours::Window>{{.days = 0x1f, .from = 7 * 60, .to = 19 * 60},
                                                {.days = 0x20, .from = 9 * 60, .to = 12 * 60 + 30},
                                                {.days = 0x41, .from = 0, .to = 24 * 60}}));
    // A code with no hours key has no windows at all.
    EXPECT_TRUE(read.building.accessCodes[1].hours.windows.empty());
    // With a door, the summary adds how the door is driven, how many seconds it is held open, and
    // how many access codes there are.
    EXPECT_EQ(summary(read.building),
              u"0 residents, 0 unlisted, concierge 1000; door by gpio line, held 8 s, 2 access codes"_qs);
}

TEST_F(BuildingFile, GivesTheDoorItsDefaultsAndNoDoorWithoutASection) {
    // Only the serial output is given, so every other door key takes its default.
    const BuildingRead serial = readBuilding(write(
        "building.toml", "[door]\noutput = \"serial:/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0\"\n"));
    ASSERT_TRUE(serial.ok()) << problemTexts(serial).join(u'\n').toStdString();
    // Only output and device are set in the expected value, so this check passes only if the
    // reader's defaults equal DoorSettings' own. The lines that follow pin those defaults to 5 s,
    // fail-secure and 6 digits.
    EXPECT_EQ(*serial.building.door,
              (DoorSettings{.output = DoorOutputKind::Serial,
                            .device = u"/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0"_qs}));
    EXPECT_EQ(serial.building.door->holdSeconds, 5);
    EXPECT_EQ(serial.building.door->strike, Strike::FailSecure);
    EXPECT_EQ(serial.building.door->pinLength, 6);
    EXPECT_EQ(summary(serial.building),
              u"0 residents, 0 unlisted, concierge 1000; door by serial relay, held 5 s, 0 access codes"_qs);

    // A file without [door] has no door and no access codes. It is not given a default door.
    const BuildingRead none = readBuilding(write("building.toml", kResident));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.building.door);
    EXPECT_TRUE(none.building.accessCodes.empty());
}

// Writes one access code more than the limit allows and expects a single problem, at the first
// code over it.
TEST_F(BuildingFile, RefusesMoreAccessCodesThanTheLimit) {
    QByteArray toml = kGpioDoor;
    for (int i = 0; i <= doorLimits::accessCodes; ++i)
        toml += accessCode("name = \"Staff\"\nhash = \"" + kHash + "\"\n");
    // The path is kept so that the expected text can begin with it. The expected message states
    // the limit as 32, so the test also checks that doorLimits::accessCodes is 32.
    const QString path = write("building.toml", toml);
    // Each entry is three lines, after the door's two.
    EXPECT_EQ(problemTexts(readBuilding(path)), QStringList(path + u":%1:1: more than 32 access codes"_qs.arg(
                                                                       3 + 3 * doorLimits::accessCodes)));
}

} // namespace
} // namespace vexa::testing
