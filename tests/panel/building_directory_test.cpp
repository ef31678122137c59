// A building's own directory: its residents from its file, sorted, found by letter, shown as
// the building asks and as plain text, callable by code when unlisted, and as many as it has,
// scrolled through a screenful of rows.
#include "building/building.h"
#include "call_story.h"
#include "panel/directory.h"
#include "panel_fixture.h"
#include "scroll_bar_parts.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace vexa::testing {
namespace {

// ---- The directory made from a building, without a window -----------------------------------

Resident resident(const char* suite, const QString& surname, const QString& given = {}, bool listed = true) {
    // Designated initializers set every field; given defaults to empty and listed to true, so most
    // rows read as plain listed residents.
    return {.suite = QString::fromLatin1(suite), .surname = surname, .given = given, .listed = listed};
}

// Joins each entry's code and name into the caption form the tests compare, such as " 2003 abel,
// Jo".
QStringList captions(const std::vector<DirectoryEntry>& entries) {
    QStringList out;
    for (const DirectoryEntry& e : entries)
        out << e.code + e.name;
    return out;
}

// The expected order ignores case and accents and breaks a tie on the given name: abel precedes
// Eaton, Émond follows Eaton, Ørsted follows Olsen, and Eaton, Ann precedes Eaton, Kim. The
// unlisted 2008 appears in neither list.
TEST(BuildingEntries, SortedAsReadWhateverTheFileOrder) {
    Building building;
    building.residents = {resident("2001", "Zola", "Émile"),  resident("2002", "Émond", "Aude"),
                          resident("2003", "abel", "Jo"),     resident("2004", "Eaton", "Kim"),
                          resident("2005", "Ørsted", "Hans"), resident("2006", "Olsen", "Per"),
                          resident("2007", "Eaton", "Ann"),   resident("2008", "Hidden", "Ida", false)};
    const Directory d = Directory::fromBuilding(building);
    const QStringList expected{" 2003 abel, Jo",    " 2007 Eaton, Ann", " 2004 Eaton, Kim",
                               " 2002 Émond, Aude", " 2006 Olsen, Per", " 2005 Ørsted, Hans",
                               " 2001 Zola, Émile"};
    EXPECT_EQ(captions(d.entries(true)), expected);
    EXPECT_EQ(captions(d.entries(false)), expected);
    EXPECT_TRUE(d.accepts("2008")) << "an unlisted resident is still called by code";
    // Nothing here sets a concierge, yet 1000 is accepted, while 1901 is not.
    EXPECT_TRUE(d.accepts("1000"));
    EXPECT_FALSE(d.accepts("1901")) << "the demonstration's residents are not the building's";
    EXPECT_TRUE(d.isBuilding());
    EXPECT_EQ(d.fingerprint().size(), 16);
}

// With Full, a resident with no given name shows no comma; with SurnameInitial the initial is a
// whole character, so the surrogate pair of 𝒜 is kept intact; with SuiteOnly the rows are ordered
// by suite instead of surname.
TEST(BuildingEntries, NamesShowAsTheBuildingAsks) {
    Building building;
    building.residents = {resident("2001", "Abrant", "Lise"), resident("1901", "Corvo"),
                          resident("1500", "Béla", "𝒜nne")};
    const struct {
        NameDisplay names;
        QStringList rows;
    } cases[] = {
        {NameDisplay::Full, {" 2001 Abrant, Lise", " 1500 Béla, 𝒜nne", " 1901 Corvo"}},
        {NameDisplay::SurnameInitial, {" 2001 Abrant, L.", " 1500 Béla, 𝒜.", " 1901 Corvo"}},
        {NameDisplay::SuiteOnly, {" 1500", " 1901", " 2001"}},
    };
    for (const auto& c : cases) {
        building.names = c.names;
        const Directory d = Directory::fromBuilding(building);
        EXPECT_EQ(captions(d.entries(true)), c.rows) << int(c.names);
        if (c.names == NameDisplay::SuiteOnly) {
            for (const DirectoryEntry& e : d.entries(true))
                EXPECT_TRUE(e.letter.isNull()) << "a name not shown is not found by its letter either";
        }
    }
}

// Latin letters lose their accents and case, and ligatures and letters such as Ø and Ł map to one
// base letter; Greek, CJK, mathematical letters, markup, digits, empty text and a leading
// direction override give no letter.
TEST(BuildingEntries, LetterKeysSetAccentsAside) {
    const struct {
        QString surname;
        char letter; // 0: found by no letter
    } cases[] = {{"Émond", 'E'}, {"Ørsted", 'O'}, {"de Vries", 'D'}, {"Œuvre", 'O'},   {"Łukasz", 'L'},
                 {"ünal", 'U'},  {"Æsir", 'A'},   {"Ωmega", 0},      {"李", 0},        {"𝒜bc", 0},
                 {"<b>x", 0},    {"", 0},         {"1st", 0},        {"\u202EAbc", 0}, {"Ĳssel", 'I'}};
    for (const auto& c : cases)
        EXPECT_EQ(searchLetter(c.surname), c.letter ? QChar(c.letter) : QChar()) << c.surname.toStdString();
}

// Bidirectional overrides and isolates, line breaks, tab, bell and the line separator are removed,
// while markup is kept as written, since the label shows plain text.
TEST(BuildingEntries, ShownTextLeavesOutWhatCouldDisguiseAName) {
    EXPECT_EQ(shownText(QStringLiteral("Ab\u202Ecba\u202C, \u2066x\u2069\n\t\u0007y\u2028z")), "Abcba, xyz");
    EXPECT_EQ(shownText(QStringLiteral("<img src=x> & <b>")), "<img src=x> & <b>");
}

// ---- The building's directory on the panel ----------------------------------------------------

// A building file in a folder of the test's own, its residents in a CSV.
class BuildingFile {
public:
    // Writes the CSV with its header row, then a TOML file whose [directory] table names it;
    // `directory` is appended inside that table, as SmallBuilding does with its concierge line. A
    // failed open only records a failure, since EXPECT is used in a constructor.
    explicit BuildingFile(const QList<QStringList>& rows, const QString& directory = {}) {
        QFile csv(m_dir.filePath("residents.csv"));
        EXPECT_TRUE(csv.open(QIODevice::WriteOnly));
        QByteArray text = "suite,surname,given,listed\n";
        for (const QStringList& row : rows)
            text += row.join(u',').toUtf8() + '\n';
        csv.write(text);
        QFile toml(path());
        EXPECT_TRUE(toml.open(QIODevice::WriteOnly));
        toml.write("[directory]\ncsv = \"residents.csv\"\n" + directory.toUtf8());
    }
    QString path() const { return m_dir.filePath("building.toml"); }
    // The CSV saved again as a spreadsheet saves it: a new file renamed over the old.
    void saveResidents(const QByteArray& csv) {
        // Removing then renaming means a watcher sees residents.csv replaced by a new file rather
        // than written in place.
        QFile next(m_dir.filePath("residents.csv.new"));
        ASSERT_TRUE(next.open(QIODevice::WriteOnly));
        next.write(csv);
        next.close();
        ASSERT_TRUE(QFile::remove(m_dir.filePath("residents.csv")));
        ASSERT_TRUE(QFile::rename(next.fileName(), m_dir.filePath("residents.csv")));
    }
    QString folder() const { return m_dir.path(); }

private:
    // The folder and both files are deleted when the object goes, at the end of each test.
    QTemporaryDir m_dir;
};

// `count` residents whose surnames begin with each letter in turn: "Aname00000", "Bname00001", …
QList<QStringList> manyResidents(int count) {
    // Suites run 2000 + i % 7000, and the five-digit index keeps every surname distinct, so the
    // sorted order is fully determined; for i = 27 the row is 2027, Bname00027, G, yes.
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i)
        rows << QStringList{QString::number(2000 + i % 7000),
                            QChar(u'A' + i % 26) + QStringLiteral("name%1").arg(i, 5, 10, QChar(u'0')),
                            QStringLiteral("G"), QStringLiteral("yes")};
    return rows;
}

// Their captions as the list shows them, in order.
QStringList sortedCaptions(const QList<QStringList>& rows) {
    // Sorting on mid(6) compares from the surname on, past the leading space, four-digit suite and
    // space, so these ASCII names are ordered by surname.
    QStringList out;
    for (const QStringList& r : rows)
        out << u' ' + r[0] + u' ' + r[1] + QStringLiteral(", ") + r[2];
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.mid(6) < b.mid(6); });
    return out;
}

class BuildingPanel : public PanelTest {
protected:
    // Sets the fixture's building file in the constructor, before the test body runs.
    explicit BuildingPanel(const QList<QStringList>& rows, const QString& directory = {})
        : m_file(rows, directory) {
        buildingFile = m_file.path();
    }

    // The captions of the shown rows, from row 0; a row's label and Call button must agree.
    QStringList shown() {
        // Collects the captions of visible rows 0 to 11 in order, failing wherever a row's label
        // and Call button disagree on visibility.
        QStringList out;
        for (int r = 0; r < 12; ++r) {
            EXPECT_EQ(f().lblName(r).visible(), f().cmdCall(r).visible()) << "row " << r;
            if (f().lblName(r).visible())
                out << f().lblName(r).caption();
        }
        return out;
    }
    // The highlighted row is the one whose label has the back colour 0x00E0E0E0; -1 when no shown
    // row has it.
    int highlightedRow() {
        for (int r = 0; r < 12; ++r)
            if (f().lblName(r).backColor() == OleColor(0x00E0E0E0))
                return r;
        return -1;
    }
    // Opens the letter pane and touches the letter's button, indexed from A: search('C') touches
    // cmdSearchAlpha(2).
    void search(char letter) {
        touch(f().cmdSearchByName);
        touch(f().cmdSearchAlpha(letter - 'A'));
    }
    QScrollBar* bar() { return static_cast<QScrollBar*>(f().VScroll1.widget()); }
    // Touches the given part of the scroll bar at its place in the window, as a visitor's touch
    // would.
    void click(QStyle::SubControl part) { harness().touchAt(scrollBarPart(bar(), part, window())); }

    BuildingFile m_file;
};

class SmallBuilding : public BuildingPanel {
protected:
    // Row 2103 has an empty listed field and is shown; 2104 is marked no and never shown; the
    // markup and the direction override test what the labels display.
    SmallBuilding()
        : BuildingPanel({{"2101", "Zeller", "Ana", "yes"},
                         {"2102", "<b>Bold</b>", "<img src=x>", "yes"},
                         {"2103", "Émond", "Luc", ""},
                         {"2104", "Secret", "Sam", "no"},
                         {"2105", "Ab\u202Ecd", "Eve", "yes"}},
                        "concierge = \"2000\"\n") {}
};

// Four of the five residents are listed; the override is stripped so 2105 sorts as Abcd, and the
// markup row shows as its literal characters.
TEST_F(SmallBuilding, ShowsItsListedResidentsSortedAsPlainText) {
    begin();
    const QStringList expected{" 2102 <b>Bold</b>, <img src=x>", " 2105 Abcd, Eve", " 2103 Émond, Luc",
                               " 2101 Zeller, Ana"};
    EXPECT_EQ(shown(), expected);
    const auto* label = static_cast<QLabel*>(f().lblName(0).widget());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), expected[0]);
    EXPECT_EQ(f().VScroll1.max(), 0) << "four residents need no scrolling";
    EXPECT_EQ(lines.front().value("in").toString(), "Directory")
        << "the trace names the directory before anything else";
}

// Typing an unlisted code still dials it, but a letter search for S shows nothing, and the É of
// Émond is found under E.
TEST_F(SmallBuilding, UnlistedResidentIsCalledByCodeAndNeverShown) {
    begin();
    const std::size_t from = mark();
    type("2104");
    EXPECT_EQ(story(from), residentDial("2104").mid(1)) << "typed, so the box held it already";
    touch(f().cmdCancel);
    search('S');
    EXPECT_EQ(shown(), QStringList{}) << "an unlisted surname is not found by its letter";
    search('E');
    EXPECT_EQ(shown(), QStringList{" 2103 Émond, Luc"}) << "É is found under E";
    touch(f().cmdCall(0));
    EXPECT_EQ(f().txtSuiteCode.text(), "2103");
}

TEST_F(SmallBuilding, ConciergeIsTheBuildingsCode) {
    begin();
    touch(f().cmdHotButton(0));
    EXPECT_EQ(f().txtSuiteCode.text(), "2000");
    EXPECT_EQ(f().lblStatus.caption(), "Dialing...");
    touch(f().cmdCancel);
    type("1000");
    EXPECT_EQ(f().lblStatus.caption(), "Wrong Number")
        << "the demonstration's concierge code is not this building's";
}

class FollowedBuilding : public SmallBuilding {
protected:
    // Sets the fixture to follow the building file for changes.
    FollowedBuilding() { liveBuilding = true; }
    // Lets the file's change reach the panel, and its settling time pass on the panel's clock.
    bool waitForRows(const QStringList& rows) {
        // Polls for up to ten seconds of real time, advancing the panel's clock by one unit each
        // poll so a change can settle, until the shown rows are exactly `rows`.
        return QTest::qWaitFor(
            [&] {
                wait(1);
                return shown() == rows;
            },
            10000);
    }
};

// A highlighted row is dropped when a good edit replaces the list, and the reload is traced once.
// The second save has a two-digit suite, which the panel rejects, so the old list stays and 2201
// still dials.
TEST_F(FollowedBuilding, AGoodEditIsShownAndABadOneKeepsTheList) {
    begin();
    touch(f().lblName(1));
    const std::size_t from = mark();
    m_file.saveResidents("suite,surname,given,listed\n2201,Nouveau,,\n2202,Arrivé,,\n");
    ASSERT_TRUE(waitForRows({" 2202 Arrivé", " 2201 Nouveau"})) << shown().join(u'|').toStdString();
    EXPECT_EQ(highlightedRow(), -1);
    EXPECT_EQ(traceSince(from).filter("\"in\":\"Directory\"").size(), 1)
        << "the change is an input of the trace";
    type("2202");
    EXPECT_EQ(f().lblStatus.caption(), "Dialing...");
    touch(f().cmdCancel);

    m_file.saveResidents("suite,surname,given,listed\n22,Short,,\n");
    // Real time for the file change to be noticed, then panel time for it to settle, with events
    // handled between.
    QTest::qWait(300);
    wait(2);
    QCoreApplication::processEvents();
    wait(2);
    EXPECT_EQ(shown(), QStringList({" 2202 Arrivé", " 2201 Nouveau"}))
        << "a bad edit never replaces a good list";
    type("2201");
    EXPECT_EQ(f().lblStatus.caption(), "Dialing...");
    touch(f().cmdCancel);
    // And the file is still followed: the mended edit is shown.
    m_file.saveResidents("suite,surname,given,listed\n2203,Dernier,,\n");
    EXPECT_TRUE(waitForRows({" 2203 Dernier"})) << shown().join(u'|').toStdString();
}

class LongBuilding : public BuildingPanel {
protected:
    // `all` holds the captions sorted as the list should show them, computed apart from the panel.
    LongBuilding() : BuildingPanel(manyResidents(5000)), all(sortedCaptions(manyResidents(5000))) {}
    // The rows as the list shows them from its `first` resident.
    QStringList fromResident(int first) {
        // At most 12 rows from `first`, fewer near the end: fromResident(4992) gives the last 8.
        const int end = std::min<int>(first + 12, all.size());
        return all.mid(first, end - first);
    }
    const QStringList all;
};

// The bar's range is negative: max is -(5000 - 8) = -4992, the first resident when the last whole
// row shows the last resident. An arrow moves one resident and a track click seven, so the first
// goes 0, 1, 8, 7.
TEST_F(LongBuilding, ScrollsARowByArrowAndAPageByTrack) {
    begin();
    EXPECT_EQ(shown(), fromResident(0));
    EXPECT_EQ(f().VScroll1.max(), -(5000 - 8));
    click(QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(shown(), fromResident(1));
    click(QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(shown(), fromResident(8));
    click(QStyle::SC_ScrollBarSubLine);
    EXPECT_EQ(shown(), fromResident(7));
    // The Call button of a scrolled row dials the resident it shows.
    touch(f().cmdCall(3));
    // With first resident 7, Call row 3 shows resident 10; mid(1, 4) takes its suite from the
    // caption.
    EXPECT_EQ(f().txtSuiteCode.text(), all[10].mid(1, 4));
    EXPECT_EQ(f().fraDirectory.top(), 0.0f) << "the rows stay; the list moves through them";
}

TEST_F(LongBuilding, EndOfTheListShowsOnTheLastWholeRow) {
    begin();
    // Setting the widget's value to its maximum stands for releasing the thumb at the bottom.
    bar()->setValue(bar()->maximum()); // the thumb let go at the bottom
    EXPECT_EQ(f().VScroll1.value(), -(5000 - 8));
    EXPECT_EQ(shown(), fromResident(5000 - 8));
    EXPECT_EQ(shown().size(), 8);
    EXPECT_EQ(shown().last(), all.last());
}

// Touching row 2 highlights resident 2; after one line it is on row 1, after a page the first
// resident is 8 and it is out of sight, and a page back returns it to row 1.
TEST_F(LongBuilding, HighlightStaysWithItsResidentAsTheListScrolls) {
    begin();
    touch(f().lblName(2));
    click(QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(highlightedRow(), 1);
    click(QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(highlightedRow(), -1) << "scrolled out of sight";
    click(QStyle::SC_ScrollBarSubPage);
    EXPECT_EQ(highlightedRow(), 1);
}

// Scrolling the whole list first shows the search resets the bar to 0 and ranges it over the C
// residents alone, those with i % 26 == 2; character 6 of a caption is the surname's first letter.
TEST_F(LongBuilding, LetterSearchScrollsThroughItsOwnResidents) {
    begin();
    click(QStyle::SC_ScrollBarAddPage);
    search('C');
    QStringList cs;
    for (const QString& c : all)
        if (c.at(6) == u'C')
            cs << c;
    EXPECT_EQ(shown(), cs.mid(0, 12));
    EXPECT_EQ(f().VScroll1.value(), 0);
    EXPECT_EQ(f().VScroll1.max(), -(static_cast<int>(cs.size()) - 8));
    click(QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(shown(), cs.mid(1, 12));
    wait(10); // the search's reset: the whole list, where the bar stands
    EXPECT_EQ(shown(), fromResident(1));
}

class LargestBuilding : public BuildingPanel {
protected:
    LargestBuilding() : BuildingPanel(manyResidents(buildingLimits::residents)) {}
};

// The bar's Value is 16-bit: the largest building's list moves two rows a step.
TEST_F(LargestBuilding, BarCountsInStepsThatFitSixteenBits) {
    // Counting one resident a step could take the range past 16 bits; with two a step, max is
    // -((lastFirst + 1) / 2), so a lastFirst of 65535 would give -32768, the 16-bit floor.
    begin();
    const int lastFirst = buildingLimits::residents - 8;
    EXPECT_GE(f().VScroll1.max(), -32768);
    EXPECT_EQ(f().VScroll1.max(), -((lastFirst + 1) / 2));
    // At the bar's end the last whole row still shows the last resident, so the halved step loses
    // no final rows.
    bar()->setValue(bar()->maximum());
    EXPECT_EQ(shown().size(), 8);
    const QList<QStringList> rows = manyResidents(buildingLimits::residents);
    EXPECT_EQ(shown().last(), sortedCaptions(rows).last());
}

class BadBuilding : public BuildingPanel {
protected:
    // With only a two-digit suite in the file, the panel lists no one but still dials 1000.
    BadBuilding() : BuildingPanel({{"12", "Short", "Code", "yes"}}) {}
};

TEST_F(BadBuilding, ShowsNoResidentAndCallsTheConciergeAlone) {
    begin();
    EXPECT_EQ(shown(), QStringList{});
    type("1000");
    EXPECT_EQ(f().lblStatus.caption(), "Dialing...");
}

} // namespace
} // namespace vexa::testing
