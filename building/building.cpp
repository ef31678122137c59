// The building file, read with toml++. Its headers stay in this file alone: they are heavy to
// compile, and nothing else of the panel needs to know the file is TOML.
#include "building/building.h"

#include "building/resident_rules.h"
#include "building/residents_csv.h"
#include "io/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <span>
#include <string_view>
#include <toml++/toml.h>

namespace vexa {

namespace {

using building::ProblemList;
using building::quoted;

QString fromToml(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What a value is, in the words a problem uses.
QString kindOf(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string:
        return QStringLiteral("text");
    case toml::node_type::integer:
    case toml::node_type::floating_point:
        return QStringLiteral("a number");
    case toml::node_type::boolean:
        return QStringLiteral("true or false");
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
        return QStringLiteral("a date or time");
    case toml::node_type::table:
        return QStringLiteral("a table");
    case toml::node_type::array:
        return QStringLiteral("a list");
    case toml::node_type::none:
        break;
    }
    return QStringLiteral("nothing");
}

// The reading of one building file: where its problems go, and what it has read so far.
struct Reader {
    QString path;
    ProblemList problems;
    Building building;
    QString csv;                 // the CSV's name as the file gives it, empty when none
    QStringList files;           // the files read
    toml::source_position csvAt; // where the file names it
    int residentEntries = 0;     // [[resident]] entries, good or bad

    void problem(const toml::source_position& at, const QString& what) {
        problems.add(path, int(at.line), int(at.column), what);
    }

    // The text of a key, or a problem saying the value is not text.
    std::optional<QString> text(const toml::node& value, QStringView key, QStringView example) {
        if (const auto* s = value.as_string())
            return fromToml(s->get());
        problem(
            value.source().begin,
            QStringLiteral("%1 must be text in quotes, such as %2, not %3").arg(key, example, kindOf(value)));
        return std::nullopt;
    }
};

// A table of known keys, each read by its own function; a key the table does not know is a
// problem, since a misspelt key read as nothing would pass silently.
template <typename Target> struct Key {
    std::string_view name;
    bool required;
    void (*read)(Reader&, const toml::node&, Target&);
};

template <typename Target>
void readKeys(Reader& reader, const toml::table& table, std::span<const Key<Target>> keys, Target& target,
              QStringView where) {
    for (auto&& [keyName, keyValue] : table) {
        // Named again: clang 14 lets no lambda capture a structured binding.
        const toml::key& name = keyName;
        const toml::node& value = keyValue;
        const auto key = std::find_if(keys.begin(), keys.end(),
                                      [&](const Key<Target>& k) { return k.name == name.str(); });
        if (key == keys.end()) {
            QStringList known;
            for (const Key<Target>& k : keys)
                known << fromToml(k.name);
            reader.problem(name.source().begin,
                           QStringLiteral("unknown key %1 in %2; the keys are %3")
                               .arg(quoted(fromToml(name.str())), where, known.join(u", ")));
            continue;
        }
        key->read(reader, value, target);
    }
    for (const Key<Target>& key : keys)
        if (key.required && !table.contains(key.name))
            reader.problem(table.source().begin,
                           QStringLiteral("missing %1 in %2").arg(fromToml(key.name), where));
}

// [directory]

constexpr std::array<std::pair<NameDisplay, QStringView>, 3> kNameDisplays{{
    {NameDisplay::Full, u"full"},
    {NameDisplay::SurnameInitial, u"surname-initial"},
    {NameDisplay::SuiteOnly, u"suite-only"},
}};

void readNames(Reader& reader, const toml::node& value, Building& building) {
    const std::optional<QString> names = reader.text(value, u"names", u"\"full\"");
    if (!names)
        return;
    for (const auto& [display, word] : kNameDisplays) {
        if (*names == word) {
            building.names = display;
            return;
        }
    }
    reader.problem(value.source().begin,
                   QStringLiteral("names must be \"full\", \"surname-initial\" or \"suite-only\", not %1")
                       .arg(quoted(*names)));
}

void readConcierge(Reader& reader, const toml::node& value, Building& building) {
    const std::optional<QString> code = reader.text(value, u"concierge", u"\"1000\"");
    if (!code)
        return;
    if (const QString problem = building::conciergeProblem(*code); !problem.isEmpty()) {
        reader.problem(value.source().begin, problem);
        return;
    }
    building.concierge = *code;
}

void readCsvName(Reader& reader, const toml::node& value, Building&) {
    const std::optional<QString> name = reader.text(value, u"csv", u"\"residents.csv\"");
    if (!name)
        return;
    // A control character would cut the name short where the system reads it.
    if (name->isEmpty() ||
        std::any_of(name->begin(), name->end(), [](QChar c) { return c.unicode() < 0x20; })) {
        reader.problem(value.source().begin,
                       QStringLiteral("csv %1 does not name a file").arg(quoted(*name)));
        return;
    }
    reader.csv = *name;
    reader.csvAt = value.source().begin;
}

constexpr std::array<Key<Building>, 3> kDirectoryKeys{{
    {"names", false, readNames},
    {"concierge", false, readConcierge},
    {"csv", false, readCsvName},
}};

// [[resident]]

void readSuite(Reader& reader, const toml::node& value, Resident& resident) {
    if (const std::optional<QString> suite = reader.text(value, u"suite", u"\"1901\"")) {
        resident.suite = *suite;
        if (const QString problem = building::suiteProblem(*suite, reader.building.concierge);
            !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

void readSurname(Reader& reader, const toml::node& value, Resident& resident) {
    if (const std::optional<QString> surname = reader.text(value, u"surname", u"\"Abrant\"")) {
        resident.surname = *surname;
        if (const QString problem = building::surnameProblem(*surname); !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

void readGiven(Reader& reader, const toml::node& value, Resident& resident) {
    if (const std::optional<QString> given = reader.text(value, u"given", u"\"Lise\"")) {
        resident.given = *given;
        if (const QString problem = building::lengthProblem(u"given name", *given); !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

void readListed(Reader& reader, const toml::node& value, Resident& resident) {
    if (const auto* listed = value.as_boolean()) {
        resident.listed = listed->get();
        return;
    }
    reader.problem(value.source().begin,
                   QStringLiteral("listed must be true or false, not %1").arg(kindOf(value)));
}

void readAddress(Reader& reader, const toml::node& value, Resident& resident) {
    if (const std::optional<QString> address = reader.text(value, u"address", u"\"sip:lise@example.org\"")) {
        resident.address = *address;
        if (const QString problem = building::addressProblem(*address); !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

constexpr std::array<Key<Resident>, 5> kResidentKeys{{
    {"suite", true, readSuite},
    {"surname", true, readSurname},
    {"given", false, readGiven},
    {"listed", false, readListed},
    {"address", false, readAddress},
}};

// [call]

// A SIP address key of [call], kept in `field` when it is one.
template <QString CallSettings::*field>
void readCallAddress(Reader& reader, const toml::node& value, CallSettings& call) {
    if (const std::optional<QString> address =
            reader.text(value, u"a SIP address", u"\"sip:panel@example.org\"")) {
        if (const QString problem = building::addressProblem(*address); !problem.isEmpty()) {
            reader.problem(value.source().begin, problem);
            return;
        }
        call.*field = *address;
    }
}

void readSuiteAddress(Reader& reader, const toml::node& value, CallSettings& call) {
    readCallAddress<&CallSettings::address>(reader, value, call);
    if (!call.address.isEmpty() && !call.address.contains(u"{suite}"))
        reader.problem(
            value.source().begin,
            QStringLiteral("address %1 has no {suite} for the suite's code").arg(quoted(call.address)));
}

void readPasswordFile(Reader& reader, const toml::node& value, CallSettings& call) {
    const std::optional<QString> path =
        reader.text(value, u"password-file", u"\"/etc/vexa-panel/sip-password\"");
    if (!path)
        return;
    if (!path->startsWith(u'/') ||
        std::any_of(path->begin(), path->end(), [](QChar c) { return c.unicode() < 0x20; })) {
        reader.problem(value.source().begin,
                       QStringLiteral("password-file %1 must be a whole path, from /").arg(quoted(*path)));
        return;
    }
    call.passwordFile = *path;
}

void readDoorKey(Reader& reader, const toml::node& value, CallSettings& call) {
    const std::optional<QString> key = reader.text(value, u"door-key", u"\"9\"");
    if (!key)
        return;
    if (key->size() != 1 || !QStringView(u"0123456789*#").contains(key->front())) {
        reader.problem(
            value.source().begin,
            QStringLiteral("door-key must be one key of a phone, 0 to 9, * or #, not %1").arg(quoted(*key)));
        return;
    }
    call.doorKey = *key;
}

void readNoAnswer(Reader& reader, const toml::node& value, CallSettings& call) {
    constexpr int least = 5, most = 300;
    const auto* seconds = value.as_integer();
    if (!seconds || seconds->get() < least || seconds->get() > most) {
        reader.problem(value.source().begin,
                       QStringLiteral("no-answer must be a number of seconds from %1 to %2, not %3")
                           .arg(least)
                           .arg(most)
                           .arg(seconds ? QString::number(seconds->get()) : kindOf(value)));
        return;
    }
    call.noAnswerSeconds = int(seconds->get());
}

constexpr std::array<Key<CallSettings>, 7> kCallKeys{{
    {"account", true, readCallAddress<&CallSettings::account>},
    {"registrar", false, readCallAddress<&CallSettings::registrar>},
    {"password-file", false, readPasswordFile},
    {"address", true, readSuiteAddress},
    {"concierge-address", false, readCallAddress<&CallSettings::conciergeAddress>},
    {"door-key", false, readDoorKey},
    {"no-answer", false, readNoAnswer},
}};

// The file's sections: a table ([directory]) or a list of tables ([[resident]]), each read by
// one function. A section to come is one more row here, with its keys' table.

void readDirectory(Reader& reader, const toml::node& value) {
    if (const auto* table = value.as_table()) {
        readKeys<Building>(reader, *table, kDirectoryKeys, reader.building, u"[directory]");
        return;
    }
    reader.problem(value.source().begin,
                   QStringLiteral("directory must be a table, [directory], not %1").arg(kindOf(value)));
}

void readResidents(Reader& reader, const toml::node& value) {
    const auto* list = value.as_array();
    if (!list) {
        reader.problem(
            value.source().begin,
            QStringLiteral("resident must be a list of [[resident]] tables, not %1").arg(kindOf(value)));
        return;
    }
    int entries = 0;
    for (const toml::node& entry : *list) {
        reader.residentEntries = ++entries;
        if (entries > buildingLimits::residents) {
            reader.problem(entry.source().begin,
                           QStringLiteral("more than %1 residents").arg(buildingLimits::residents));
            return;
        }
        const auto* table = entry.as_table();
        if (!table) {
            reader.problem(
                entry.source().begin,
                QStringLiteral("a resident must be a table, [[resident]], not %1").arg(kindOf(entry)));
            continue;
        }
        const std::size_t before = reader.problems.size();
        Resident resident;
        readKeys<Resident>(reader, *table, kResidentKeys, resident, u"[[resident]]");
        if (reader.problems.size() == before && !reader.problems.full())
            reader.building.residents.push_back(std::move(resident));
    }
}

void readCall(Reader& reader, const toml::node& value) {
    const auto* table = value.as_table();
    if (!table) {
        reader.problem(value.source().begin,
                       QStringLiteral("call must be a table, [call], not %1").arg(kindOf(value)));
        return;
    }
    CallSettings call;
    const std::size_t before = reader.problems.size();
    readKeys<CallSettings>(reader, *table, kCallKeys, call, u"[call]");
    if (reader.problems.size() == before)
        reader.building.call = std::move(call);
}

struct Section {
    std::string_view name;
    bool list; // [[name]] rather than [name]
    void (*read)(Reader&, const toml::node&);
};

// In the order they are read: the directory first, since a resident's suite is checked against
// the concierge's code.
constexpr std::array<Section, 3> kSections{{
    {"directory", false, readDirectory},
    {"resident", true, readResidents},
    {"call", false, readCall},
}};

void readSections(Reader& reader, const toml::table& file) {
    for (auto&& [keyName, keyValue] : file) {
        const toml::key& name = keyName;
        const toml::node& value = keyValue;
        if (std::any_of(kSections.begin(), kSections.end(),
                        [&](const Section& s) { return s.name == name.str(); }))
            continue;
        const QString shown = fromToml(name.str());
        if (value.is_table())
            reader.problem(name.source().begin, QStringLiteral("unknown table [%1]").arg(shown));
        else if (value.is_array_of_tables())
            reader.problem(name.source().begin, QStringLiteral("unknown table [[%1]]").arg(shown));
        else
            reader.problem(name.source().begin, QStringLiteral("unknown key %1").arg(quoted(shown)));
    }
    for (const Section& section : kSections)
        if (const toml::node* value = file.get(section.name))
            section.read(reader, *value);
}

bool fetchCsvFromDisk(const QString& path, QByteArray& bytes, QString& why) {
    return readRegularFile(path, buildingLimits::csvBytes, bytes, &why) == FileRead::Ok;
}

void readCsv(Reader& reader, const CsvFetch& fetchCsv) {
    const QString path =
        QFileInfo(reader.csv).isAbsolute() ? reader.csv : QFileInfo(reader.path).dir().filePath(reader.csv);
    reader.files << path;
    QByteArray bytes;
    QString why;
    if (!(fetchCsv ? fetchCsv : CsvFetch(fetchCsvFromDisk))(path, bytes, why)) {
        reader.problem(reader.csvAt, QStringLiteral("cannot read %1: %2").arg(quoted(path), why));
        return;
    }
    building::CsvRules rules;
    rules.concierge = reader.building.concierge;
    rules.room = buildingLimits::residents - reader.residentEntries;
    building::readResidentsCsv(bytes, path, rules, reader.building.residents, reader.problems);
}

} // namespace

BuildingRead parseBuilding(QByteArrayView text, const QString& path, const CsvFetch& fetchCsv) {
    Reader reader;
    reader.path = path;
    reader.files << path;
    reader.building.path = path;
    if (text.size() > buildingLimits::fileBytes) {
        reader.problems.add(
            path, 0, 0, QStringLiteral("larger than %1 MiB").arg(buildingLimits::fileBytes / (1024 * 1024)));
    } else {
        try {
            const toml::table file = toml::parse(std::string_view(text.data(), std::size_t(text.size())));
            readSections(reader, file);
            // toml++ keeps a table's keys sorted by name, not in the file's order.
            reader.problems.sortFrom(0);
            if (!reader.csv.isEmpty())
                readCsv(reader, fetchCsv);
        } catch (const toml::parse_error& error) {
            reader.problem(error.source().begin, fromToml(error.description()));
        }
    }
    BuildingRead read;
    read.problems = reader.problems.take();
    read.files = reader.files;
    if (read.problems.empty())
        read.building = std::move(reader.building);
    return read;
}

BuildingRead readBuilding(const QString& path) {
    QByteArray bytes;
    QString why;
    if (readRegularFile(path, buildingLimits::fileBytes, bytes, &why) != FileRead::Ok) {
        BuildingRead read;
        read.problems.push_back({path, 0, 0, QStringLiteral("cannot read it: %1").arg(why)});
        read.files << path;
        return read;
    }
    return parseBuilding(bytes, path);
}

QString suiteAddress(const CallSettings& call, QStringView suite) {
    return QString(call.address).replace(QStringLiteral("{suite}"), suite.toString());
}

QString summary(const Building& building) {
    const auto unlisted = std::count_if(building.residents.begin(), building.residents.end(),
                                        [](const Resident& r) { return !r.listed; });
    const std::size_t count = building.residents.size();
    return QStringLiteral("%1 resident%2, %3 unlisted, concierge %4")
        .arg(count)
        .arg(count == 1 ? "" : "s")
        .arg(unlisted)
        .arg(building.concierge);
}

} // namespace vexa
