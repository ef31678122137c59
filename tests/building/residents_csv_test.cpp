// Residents from a spreadsheet's CSV, named by the building file: each dialect Excel and
// LibreOffice write, and each way a row can be wrong, with its line and field.
#include "building/building.h"
#include "building_files.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

namespace vexa::testing {
namespace {

// The smallest building file that names a CSV: a [directory] table whose csv key is the bare name
// residents.csv. The expected problem texts put that file in the test folder, beside
// building.toml, so a relative name is looked up there.
const QByteArray kNamesTheCsv = "[directory]\ncsv = \"residents.csv\"\n";

class CsvFolder : public BuildingFolder {
protected:
    // Writes the CSV before the building file so that it exists when readBuilding follows the
    // name. Each call overwrites both files, so one folder serves every case of a loop. A caller
    // passing its own toml must start it with kNamesTheCsv, or the CSV is not read at all.
    BuildingRead readWithCsv(const QByteArray& csv, const QByteArray& toml = kNamesTheCsv) {
        write("residents.csv", csv);
        return readBuilding(write("building.toml", toml));
    }
};

struct Dialect {
    const char* name;
    QByteArray csv;
    // Each line has five fields joined by '|': suite, surname, given name, "listed" or "unlisted",
    // and address, which is empty when the sheet has none.
    QStringList residents; // describe()
};

// Without this, gtest would print a failing case's CSV bytes; the name alone says which case
// failed.
void PrintTo(const Dialect& d, std::ostream* os) {
    *os << d.name;
}

class CsvDialect : public CsvFolder, public ::testing::WithParamInterface<Dialect> {};

TEST_P(CsvDialect, GivesTheRowsAsResidents) {
    const BuildingRead read = readWithCsv(GetParam().csv);
    // On failure every problem text is printed, one per line, so a broken dialect shows why it was
    // refused.
    ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
    EXPECT_EQ(describeAll(read.building), GetParam().residents);
}

// Read case by case, the cases show these rules. Leading zeros in suite codes are kept, as in
// 0042. A UTF-8 BOM is dropped, and headers match in any case and with spaces trimmed. A semicolon
// header makes commas plain text, and an empty listed cell counts as listed (row G). A quote
// inside an unquoted field is kept as is, and a header with no rows gives no residents, not a
// problem. The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Csv, CsvDialect,
    ::testing::Values(
        Dialect{"CommaLf",
                "suite,surname,given,listed\n1901,Abrant,Lise,true\n0042,Émond,,false\n",
                {"1901|Abrant|Lise|listed|", "0042|Émond||unlisted|"}},
        Dialect{"ExcelBomCrlfNoFinalLineEnd",
                "\xEF\xBB\xBFsuite,surname,given\r\n1901,Abrant,Lise\r\n1902,Ørsted,R.B.",
                {"1901|Abrant|Lise|listed|", "1902|Ørsted|R.B.|listed|"}},
        Dialect{"SemicolonsWithCommasInFields",
                "Suite;Surname;Given;Listed\r\n1901;Abrant, Jr;\"Lise; Marc\";No\r\n",
                {"1901|Abrant, Jr|Lise; Marc|unlisted|"}},
        Dialect{"QuotesWithSeparatorsQuotesAndLineBreaks",
                "suite,surname,given\n1901,\"Ab, \"\"the\"\" rant\",\"two\r\nlines\"\n\"1902\",\"Bé\",\"\"\n",
                {u"1901|Ab, \"the\" rant|two\r\nlines|listed|"_qs, "1902|Bé||listed|"}},
        Dialect{"ColumnsInAnyOrderAndCase",
                "GIVEN, Listed "
                ",SURNAME,Suite,Address\nLise,,Abrant,1901,sip:lise@127.0.0.1:5090\nMarc,no,Bé,1902,\n",
                {"1901|Abrant|Lise|listed|sip:lise@127.0.0.1:5090", "1902|Bé|Marc|unlisted|"}},
        Dialect{"BlankLinesAndEmptyRowsSkipped",
                "\n\r\nsuite,surname,given\n\n1901,A,B\n,,\n\"\",,\n\r\n1902,C,D\n\n",
                {"1901|A|B|listed|", "1902|C|D|listed|"}},
        Dialect{"LoneCarriageReturns",
                "suite,surname,given\r1901,A,B\r1902,C,D",
                {"1901|A|B|listed|", "1902|C|D|listed|"}},
        Dialect{"ListedWords",
                "suite,surname,given,listed\n0001,A,,TRUE\n0002,B,,False\n0003,C,,yes\n0004,D,,NO\n"
                "0005,E,,1\n0006,F,,0\n0007,G,,\n",
                {"0001|A||listed|", "0002|B||unlisted|", "0003|C||listed|", "0004|D||unlisted|",
                 "0005|E||listed|", "0006|F||unlisted|", "0007|G||listed|"}},
        Dialect{"QuoteInsideAnUnquotedField",
                "suite,surname,given\n1901,O\"Brien,\n",
                {"1901|O\"Brien||listed|"}},
        Dialect{"PlainTextKeptExactly",
                "suite,surname,given\n0001,<img src=x>,<b>x\n0002,\xE2\x80\xAE"
                "evil,\"a\x07\tb\x1B[31m\"\n",
                {"0001|<img src=x>|<b>x|listed|", u"0002|\u202Eevil|a\u0007\tb\u001B[31m|listed|"_qs}},
        Dialect{"HeaderOnly", "suite,surname,given,listed\r\n", {}}),
    [](const ::testing::TestParamInfo<Dialect>& info) { return std::string(info.param.name); });

struct BadCsv {
    const char* name;
    QByteArray csv;
    QStringList problems; // "F" stands for the CSV's path
};

void PrintTo(const BadCsv& c, std::ostream* os) {
    *os << c.name;
}

class BadCsvFile : public CsvFolder, public ::testing::WithParamInterface<BadCsv> {};

TEST_P(BadCsvFile, GivesEveryProblemWithItsLineAndField) {
    const BuildingRead read = readWithCsv(GetParam().csv);
    QStringList expected;
    // Turns "F:2:3: …" into "<folder>/residents.csv:2:3: …", which is path, line, field and text.
    // The comparison is of the whole list, so every problem must be reported, in order, and no
    // others.
    for (const QString& p : GetParam().problems)
        expected << QString(p).replace(u"F:"_qs, dir.filePath(u"residents.csv:"_qs));
    EXPECT_EQ(problemTexts(read), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Csv, BadCsvFile,
    ::testing::Values(
        BadCsv{"WrongNumberOfFields",
               "suite,surname,given\n1901,A\n1902,B,C,D\n1903,E,F\n",
               {"F:2:3: 2 fields where the header has 3", "F:3:4: 4 fields where the header has 3"}},
        BadCsv{"UnterminatedQuote",
               "suite,surname,given\n1901,A,B\n1902,\"Abrant,Lise\n1903,C,D\n",
               {"F:3:2: a quote opened here is never closed"}},
        BadCsv{"TextAfterTheClosingQuote",
               "suite,surname,given\n1901,\"Ab\"rant,Lise\n",
               {"F:2:2: text after the closing quote"}},
        // The bad byte's own line and its place in that line, in a field that spans lines too.
        BadCsv{"BadUtf8",
               "suite,surname,given\n1901,Ab\xE9rant,Lise\n1902,\"two\r\nli\xFFnes\",G\n1903,\xED\xA0\x80,"
               "\xC0\xAF\n",
               {"F:2:2: a bad byte in UTF-8 (0xe9, byte 8 of the line)",
                "F:4:2: a bad byte in UTF-8 (0xff, byte 3 of the line)",
                "F:5:2: a bad byte in UTF-8 (0xed, byte 6 of the line)",
                "F:5:3: a bad byte in UTF-8 (0xc0, byte 10 of the line)"}},
        BadCsv{"BadSuites",
               "suite,surname,given\n101,A,\n1000,B,\n19 01,C,\n,D,\n",
               {"F:2:1: suite code \"101\" is not four digits",
                "F:3:1: suite code \"1000\" is the concierge's code",
                "F:4:1: suite code \"19 01\" is not four digits",
                "F:5:1: suite code \"\" is not four digits"}},
        BadCsv{"MissingSurname",
               "given;surname;suite\nLise;;1901\nMarc;\" \";1902\n",
               {"F:2:2: missing surname", "F:3:2: missing surname"}},
        BadCsv{"BadListedAndAddress",
               "suite,surname,given,listed,address\n1901,A,,maybe,lise@127.0.0.1\n",
               {"F:2:4: listed \"maybe\" is not true or false (yes or no, 1 or 0)",
                "F:2:5: address \"lise@127.0.0.1\" is not a SIP address (sip:…)"}},
        BadCsv{"NameTooLong",
               "suite,surname,given\n1901,A," + QByteArray(201, 'b') + "\n",
               {"F:2:3: given name is longer than 200 characters"}},
        BadCsv{"BadHeader",
               "\nsuit,Surname,surname\n1901,A,B\n",
               {"F:2:1: unknown column \"suit\"; the columns are suite, surname, given, listed and address",
                "F:2:3: column \"surname\" appears twice", "F:2: the header has no \"suite\" column",
                "F:2: the header has no \"given\" column"}},
        BadCsv{"Empty",
               "\xEF\xBB\xBF\r\n",
               {"F:1: no header line; the first line names the columns: suite,surname,given,listed"}},
        BadCsv{"Utf16",
               QByteArray("\xFF\xFEs\0u\0", 6),
               {"F:1: UTF-16 text, not UTF-8: save the sheet as CSV UTF-8"}}),
    [](const ::testing::TestParamInfo<BadCsv>& info) { return std::string(info.param.name); });

// Generated buildings, from the building file and from a CSV: what --check-building sums up.
QByteArray csvOf(int count, int unlistedEvery = 0) {
    // Suite codes run 1001 + i % 8999, so they are always four digits from 1001 to 9999 and skip
    // 1000, the concierge's code. Past 8999 rows they repeat; at i = 8999 the code is 1001 again.
    // With unlistedEvery 0 every row is "yes". Otherwise rows with i % unlistedEvery == 0 are
    // "no": ten rows every 4 gives i = 0, 4 and 8, which is 3 unlisted.
    QByteArray csv = "suite,surname,given,listed\n";
    for (int i = 0; i < count; ++i)
        csv += QByteArray::number(1001 + i % 8999) + ",Surname" + QByteArray::number(i) + ",Given," +
               (unlistedEvery && i % unlistedEvery == 0 ? "no" : "yes") + "\n";
    return csv;
}

TEST_F(CsvFolder, CountsResidentsFromTheFileAndTheCsv) {
    struct Case {
        int inFile;
        int inCsv;
        int unlistedEvery;
        QString summary;
    };
    // Worked case {2, 10, 4}: 2 file residents plus 10 CSV rows give 12 residents, and rows 0, 4
    // and 8 are unlisted, so 3. The count is singular for one resident, and every summary ends
    // with concierge 1000.
    for (const Case& c : {Case{0, 0, 0, u"0 residents, 0 unlisted, concierge 1000"_qs},
                          Case{1, 0, 0, u"1 resident, 0 unlisted, concierge 1000"_qs},
                          Case{0, 1, 1, u"1 resident, 1 unlisted, concierge 1000"_qs},
                          Case{12, 0, 0, u"12 residents, 0 unlisted, concierge 1000"_qs},
                          Case{2, 10, 4, u"12 residents, 3 unlisted, concierge 1000"_qs},
                          Case{0, 5000, 100, u"5000 residents, 50 unlisted, concierge 1000"_qs},
                          Case{5000, 0, 0, u"5000 residents, 0 unlisted, concierge 1000"_qs}}) {
        QByteArray toml = kNamesTheCsv;
        // File residents take suites 2000 + i and surnames S0, S1, …. With no listed key they
        // count as listed, so unlisted comes only from the CSV. Even 5000 of them stay four digits
        // (up to 6999).
        for (int i = 0; i < c.inFile; ++i)
            toml += "[[resident]]\nsuite = \"" + QByteArray::number(2000 + i) + "\"\nsurname = \"S" +
                    QByteArray::number(i) + "\"\n";
        const BuildingRead read = readWithCsv(csvOf(c.inCsv, c.unlistedEvery), toml);
        ASSERT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
        EXPECT_EQ(summary(read.building), c.summary);
        // Checked before front() and back() so that a wrong count stops the case before they are
        // read.
        ASSERT_EQ(read.building.residents.size(), std::size_t(c.inFile + c.inCsv));
        // The file's entries come first, then the CSV's rows, each in its order.
        if (c.inFile > 0) {
            EXPECT_EQ(read.building.residents.front().surname, u"S0"_qs);
        }
        if (c.inCsv > 0) {
            EXPECT_EQ(read.building.residents.back().surname, u"Surname%1"_qs.arg(c.inCsv - 1));
        }
    }
}

// The limit counts the building file's residents and the CSV's rows together.
TEST_F(CsvFolder, RefusesMoreResidentsThanTheLimit) {
    const int limit = buildingLimits::residents;
    EXPECT_TRUE(readWithCsv(csvOf(limit)).ok());
    EXPECT_EQ(problemTexts(readWithCsv(csvOf(limit + 1))),
              QStringList(dir.filePath(u"residents.csv:%1: more than 50000 residents"_qs.arg(limit + 2))));
    EXPECT_EQ(problemTexts(readWithCsv(csvOf(limit),
                                       kNamesTheCsv + "[[resident]]\nsuite = \"1901\"\nsurname = \"A\"\n")),
              QStringList(dir.filePath(u"residents.csv:%1: more than 50000 residents"_qs.arg(limit + 1))));
}

// Problems past the hundredth are summed up in one line, so that a file of garbage gives a
// list a person reads to the end.
TEST_F(CsvFolder, SumsUpProblemsPastTheLimit) {
    QByteArray csv = "suite,surname,given\n";
    for (int i = 0; i < 150; ++i)
        csv += "1,A,B\n";
    const BuildingRead read = readWithCsv(csv);
    ASSERT_EQ(read.problems.size(), std::size_t(buildingLimits::problems) + 1);
    EXPECT_EQ(read.problems[99].text(),
              dir.filePath(u"residents.csv:101:1: suite code \"1\" is not four digits"_qs));
    EXPECT_EQ(read.problems.back().text(), dir.filePath(u"residents.csv: 50 more problems not listed"_qs));
}

// The CSV is read as the building file is, with a limit of its own; a refusal is told at the
// line that names it.
TEST_F(CsvFolder, RefusesACsvLargerThanTheLimit) {
    QByteArray large = csvOf(0);
    large += QByteArray(buildingLimits::csvBytes - large.size(), '\n');
    EXPECT_TRUE(readWithCsv(large).ok());
    EXPECT_EQ(problemTexts(readWithCsv(large + "\n")),
              QStringList(dir.filePath(u"building.toml:2:7: cannot read \"%1\": larger than 16 MiB"_qs)
                              .arg(dir.filePath(u"residents.csv"_qs))));
}

TEST_F(CsvFolder, ReadsACsvNamedByItsWholePath) {
    // The CSV is named in the building file by the full path dir.filePath gives, in a subfolder,
    // rather than by a name relative to the file.
    const QString absolute = dir.filePath(u"sub/other.csv"_qs);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"sub"_qs)));
    write("sub/other.csv", csvOf(3));
    const BuildingRead read =
        readBuilding(write("building.toml", "[directory]\ncsv = \"" + absolute.toUtf8() + "\"\n"));
    // Only success is checked. Any problem texts are printed so that a failed lookup shows which
    // path was tried.
    EXPECT_TRUE(read.ok()) << problemTexts(read).join(u'\n').toStdString();
}

} // namespace
} // namespace vexa::testing
