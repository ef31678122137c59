// The building file, read with toml++. Its headers stay in this file alone: they are heavy to
// compile, and nothing else of the panel needs to know the file is TOML.
#include "building/building.h"

#include "building/resident_rules.h"
#include "building/residents_csv.h"
#include "io/regular_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <array>
#include <span>
#include <string_view>
#include <toml++/toml.h>

namespace vexa {

namespace {

using building::ProblemList;
using building::quoted;

// Converts a toml++ UTF-8 view to a QString. The size is passed explicitly, so the view need not
// end in a null character.
QString fromToml(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// What a value is, in the words a problem uses.
QString kindOf(const toml::node& node) {
    // Each value type toml++ reports maps to a phrase that reads after "not" in a problem. For
    // example, `hold = 3.5` gives "not a number". The none type and any unlisted type fall through
    // to "nothing".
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
    // The name every problem of this read is filed under, and the base from which a relative CSV
    // name is resolved.
    QString path;
    // Every problem from the TOML and from the CSV ends up here. The Building is given out only if
    // this stays empty.
    ProblemList problems;
    // Filled in section by section. Later sections read what earlier ones set here, such as the
    // concierge code and the door.
    Building building;
    QString csv;                 // the CSV's name as the file gives it, empty when none
    QStringList files;           // the files read
    toml::source_position csvAt; // where the file names it
    // Used later so the CSV is given only the room left under buildingLimits::residents.
    int residentEntries = 0;     // [[resident]] entries, good or bad

    // toml++ positions are converted to int line and column for the problem list.
    void problem(const toml::source_position& at, const QString& what) {
        problems.add(path, int(at.line), int(at.column), what);
    }

    // The text of a key, or a problem saying the value is not text.
    std::optional<QString> text(const toml::node& value, QStringView key, QStringView example) {
        // Callers simply return on nullopt, so a value of the wrong type gets exactly one problem,
        // which names the example and the kind actually found.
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
    // Checked only after every key of the table is read. A missing required key is reported at the
    // table's start, since it has no position of its own.
    bool required;
    // Writes what it accepts into the target, and files its own problems for a bad value.
    void (*read)(Reader&, const toml::node&, Target&);
};

// Works in two passes over one table. Each key present is looked up by name in `keys` and handed
// to its reader, then every required key is checked for presence. Both passes run even after
// problems, so one read reports as much as it can.
template <typename Target>
void readKeys(Reader& reader, const toml::table& table, std::span<const Key<Target>> keys, Target& target,
              QStringView where) {
    for (auto&& [keyName, keyValue] : table) {
        // Named again: clang 14 lets no lambda capture a structured binding.
        const toml::key& name = keyName;
        const toml::node& value = keyValue;
        // A linear search, comparing the key's UTF-8 bytes exactly, so "Suite" does not match
        // "suite".
        const auto key = std::find_if(keys.begin(), keys.end(),
                                      [&](const Key<Target>& k) { return k.name == name.str(); });
        // The problem lists every known key, so a misspelling such as "surame" in [[resident]] is
        // shown beside "surname". Reading then goes on with the next key.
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
    // Uses presence alone, so a required key with a bad value gets its own type or range problem
    // but not a second "missing" one.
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

// The match is exact and case-sensitive: "Full" is refused. On any problem, building.names keeps
// whatever default Building gives it.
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

// The code is stored only when conciergeProblem finds nothing. That matters because each
// resident's suite is later checked against building.concierge.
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

// The name is kept in the Reader, not in Building, because the CSV is fetched only after all
// sections are read. The Building parameter is unused.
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
    // The position is saved so a CSV that later cannot be read is reported at the csv key that
    // named it.
    reader.csv = *name;
    reader.csvAt = value.source().begin;
}

// All optional. With no csv key, reader.csv stays empty and no CSV is fetched.
constexpr std::array<Key<Building>, 3> kDirectoryKeys{{
    {"names", false, readNames},
    {"concierge", false, readConcierge},
    {"csv", false, readCsvName},
}};

// [[resident]]

void readSuite(Reader& reader, const toml::node& value, Resident& resident) {
    // The suite is checked against the concierge code already read from [directory]. It is stored
    // even with a problem, because readResidents drops a resident whose keys added any problem.
    if (const std::optional<QString> suite = reader.text(value, u"suite", u"\"1901\"")) {
        resident.suite = *suite;
        if (const QString problem = building::suiteProblem(*suite, reader.building.concierge);
            !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

// Stored even when surnameProblem objects. The resident is discarded by readResidents in that
// case.
void readSurname(Reader& reader, const toml::node& value, Resident& resident) {
    if (const std::optional<QString> surname = reader.text(value, u"surname", u"\"Abrant\"")) {
        resident.surname = *surname;
        if (const QString problem = building::surnameProblem(*surname); !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

// Only its length is checked. The given name is optional and may be empty.
void readGiven(Reader& reader, const toml::node& value, Resident& resident) {
    if (const std::optional<QString> given = reader.text(value, u"given", u"\"Lise\"")) {
        resident.given = *given;
        if (const QString problem = building::lengthProblem(u"given name", *given); !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

// Only a TOML boolean is accepted. Text such as "yes" is refused and reported by its kind, "text".
void readListed(Reader& reader, const toml::node& value, Resident& resident) {
    if (const auto* listed = value.as_boolean()) {
        resident.listed = listed->get();
        return;
    }
    reader.problem(value.source().begin,
                   QStringLiteral("listed must be true or false, not %1").arg(kindOf(value)));
}

// addressProblem decides what a resident's address may be. The same check is used for the [call]
// addresses.
void readAddress(Reader& reader, const toml::node& value, Resident& resident) {
    if (const std::optional<QString> address = reader.text(value, u"address", u"\"sip:lise@example.org\"")) {
        resident.address = *address;
        if (const QString problem = building::addressProblem(*address); !problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

// A [[resident]] entry must at least have a suite and a surname.
constexpr std::array<Key<Resident>, 5> kResidentKeys{{
    {"suite", true, readSuite},
    {"surname", true, readSurname},
    {"given", false, readGiven},
    {"listed", false, readListed},
    {"address", false, readAddress},
}};

// [door]

// A whole number from `lowest` to `highest`, or a problem saying what the key takes.
std::optional<int> wholeNumber(Reader& reader, const toml::node& value, QStringView key, int lowest,
                               int highest) {
    // The range is inclusive at both ends. A float fails as_integer, so `hold = 2.5` is reported
    // as "a number", while an integer out of range is reported by its own value.
    const auto* number = value.as_integer();
    if (number && number->get() >= lowest && number->get() <= highest)
        return int(number->get());
    const QString found = number ? QString::number(number->get()) : kindOf(value);
    reader.problem(value.source().begin, QStringLiteral("%1 must be a whole number from %2 to %3, not %4")
                                             .arg(key)
                                             .arg(lowest)
                                             .arg(highest)
                                             .arg(found));
    return std::nullopt;
}

// One of `words`, each with what it sets, or a problem naming them all.
template <typename T, std::size_t N>
std::optional<T> oneOf(Reader& reader, const toml::node& value, QStringView key,
                       const std::array<std::pair<T, QStringView>, N>& words) {
    // The first word in `words` serves as the example in a type problem. For kStrikes that is
    // "fail-secure".
    const std::optional<QString> text = reader.text(value, key, u'"' + words[0].second.toString() + u'"');
    if (!text)
        return std::nullopt;
    QStringList named;
    for (const auto& [meaning, word] : words) {
        if (*text == word)
            return meaning;
        // Collects every word in quotes, so a problem can name them all.
        named << u'"' + word.toString() + u'"';
    }
    // Joins all but the last word with commas and puts "or" before the last. For kStrikes this
    // gives: strike must be "fail-secure" or "fail-safe", not …
    reader.problem(value.source().begin,
                   QStringLiteral("%1 must be %2 or %3, not %4")
                       .arg(key, named.mid(0, named.size() - 1).join(u", "), named.last(), quoted(*text)));
    return std::nullopt;
}

// Accepts three forms: "none", "serial:" followed by a device path, or "gpio:" followed by a chip
// and a line. The kind and device are written into `door` before the checks, so a refused value
// still leaves fields set. The problem it files keeps the Building from being returned.
void readOutput(Reader& reader, const toml::node& value, DoorSettings& door) {
    const std::optional<QString> output = reader.text(value, u"output", u"\"gpio:gpiochip0:17\"");
    if (!output)
        return;
    const auto refuse = [&](const QString& why) { reader.problem(value.source().begin, why); };
    if (*output == u"none") {
        door.output = DoorOutputKind::None;
    } else if (output->startsWith(u"serial:")) {
        door.output = DoorOutputKind::Serial;
        // mid(7) drops the seven characters of "serial:". For example, "serial:/dev/ttyUSB0"
        // leaves "/dev/ttyUSB0".
        door.device = output->mid(7);
        if (!door.device.startsWith(u'/') ||
            std::any_of(door.device.begin(), door.device.end(), [](QChar c) { return c.unicode() < 0x20; }))
            refuse(QStringLiteral("output %1 must name the relay's port by its whole path, such as "
                                  "\"serial:/dev/serial/by-id/usb-...\"")
                       .arg(quoted(*output)));
    } else if (output->startsWith(u"gpio:")) {
        door.output = DoorOutputKind::Gpio;
        const QStringList parts = output->mid(5).split(u':');
        bool lineOk = false;
        if (parts.size() == 2) {
            door.device = parts[0];
            // toInt clears lineOk for text that is not a number, such as "gpio:gpiochip0:x".
            door.line = parts[1].toInt(&lineOk);
        }
        // The line must fall from 0 to largestLine inclusive, and the chip name must be non-empty
        // and free of control characters.
        if (!lineOk || door.device.isEmpty() || door.line < 0 || door.line > doorLimits::largestLine ||
            std::any_of(door.device.begin(), door.device.end(), [](QChar c) { return c.unicode() < 0x20; }))
            refuse(QStringLiteral("output %1 must name a chip and a line from 0 to %2, such as "
                                  "\"gpio:gpiochip0:17\"")
                       .arg(quoted(*output))
                       .arg(doorLimits::largestLine));
    } else {
        refuse(QStringLiteral("output must be \"serial:/dev/serial/by-id/...\", \"gpio:gpiochip0:17\" or "
                              "\"none\", not %1")
                   .arg(quoted(*output)));
    }
}

// "high" comes first, so it is the example shown when active is not text.
constexpr std::array<std::pair<bool, QStringView>, 2> kActiveLevels{{{true, u"high"}, {false, u"low"}}};

void readActive(Reader& reader, const toml::node& value, DoorSettings& door) {
    if (const std::optional<bool> high = oneOf(reader, value, u"active", kActiveLevels))
        door.activeHigh = *high;
}

// hold must be a whole number of seconds within doorLimits' shortest and longest hold, inclusive.
void readHold(Reader& reader, const toml::node& value, DoorSettings& door) {
    if (const std::optional<int> seconds =
            wholeNumber(reader, value, u"hold", doorLimits::shortestHold, doorLimits::longestHold))
        door.holdSeconds = *seconds;
}

constexpr std::array<std::pair<Strike, QStringView>, 2> kStrikes{
    {{Strike::FailSecure, u"fail-secure"}, {Strike::FailSafe, u"fail-safe"}}};

void readStrike(Reader& reader, const toml::node& value, DoorSettings& door) {
    if (const std::optional<Strike> strike = oneOf(reader, value, u"strike", kStrikes))
        door.strike = *strike;
}

// pin-length is limited the same way, between doorLimits' shortest and longest PIN.
void readPinLength(Reader& reader, const toml::node& value, DoorSettings& door) {
    if (const std::optional<int> digits =
            wholeNumber(reader, value, u"pin-length", doorLimits::shortestPin, doorLimits::longestPin))
        door.pinLength = *digits;
}

// Only output is required. The other door settings keep DoorSettings' defaults when absent or
// refused.
constexpr std::array<Key<DoorSettings>, 5> kDoorKeys{{
    {"output", true, readOutput},
    {"active", false, readActive},
    {"hold", false, readHold},
    {"strike", false, readStrike},
    {"pin-length", false, readPinLength},
}};

// [[access-code]]

void readCodeName(Reader& reader, const toml::node& value, AccessCode& code) {
    // A blank or whitespace-only name replaces any length problem with a "missing name" problem,
    // so only one of the two is reported.
    if (const std::optional<QString> name = reader.text(value, u"name", u"\"Cleaning staff\"")) {
        code.name = *name;
        QString problem = building::lengthProblem(u"name", *name);
        if (name->trimmed().isEmpty())
            problem = QStringLiteral("missing name: the journal tells codes apart by it");
        if (!problem.isEmpty())
            reader.problem(value.source().begin, problem);
    }
}

// The hash is stored first and checked after. A bad hash still files a problem, which keeps the
// Building from being returned.
void readCodeHash(Reader& reader, const toml::node& value, AccessCode& code) {
    const std::optional<QString> hash = reader.text(value, u"hash", u"\"$argon2id$...\"");
    if (!hash)
        return;
    code.hash = *hash;
    // Its cost is part of it, and every code is tried at each try: a hand-made hash asking for
    // gigabytes or thousands of passes would stall the panel at every code.
    static const QRegularExpression shape(QStringLiteral("^\\$argon2id\\$v=19\\$m=(\\d{1,9}),t=(\\d{1,9}),p="
                                                         "1\\$[A-Za-z0-9+/]{11,64}\\$[A-Za-z0-9+/]{11,64}$"));
    // 64 × 1024 KiB is 64 MiB. For example, m=65536,t=3 passes, while m=131072 or t=5 is refused.
    constexpr int mostKiB = 64 * 1024;
    constexpr int mostPasses = 4;
    // The pattern allows at most nine digits for m and t, so toInt below cannot overflow an int:
    // 999,999,999 is below 2³¹.
    const QRegularExpressionMatch m = shape.match(*hash);
    if (!m.hasMatch())
        reader.problem(value.source().begin,
                       QStringLiteral("hash %1 is not a code's hash as `vexa-panel --hash-code` prints it "
                                      "($argon2id$v=19$...)")
                           .arg(quoted(*hash)));
    else if (m.captured(1).toInt() > mostKiB || m.captured(2).toInt() > mostPasses)
        reader.problem(value.source().begin,
                       QStringLiteral("hash asks for more than %1 MiB or %2 passes: make it again with "
                                      "`vexa-panel --hash-code`")
                           .arg(mostKiB / 1024)
                           .arg(mostPasses));
}

// The text is parsed by parseAccessHours, and its own explanation becomes the problem. On failure,
// code.hours keeps its default.
void readCodeHours(Reader& reader, const toml::node& value, AccessCode& code) {
    const std::optional<QString> text = reader.text(value, u"hours", u"\"Mon-Fri 07:00-19:00\"");
    if (!text)
        return;
    Result<AccessHours> hours = parseAccessHours(*text);
    if (!hours) {
        reader.problem(value.source().begin, hours.why());
        return;
    }
    code.hours = std::move(*hours);
}

// A code without an hours key keeps AccessCode's default hours.
constexpr std::array<Key<AccessCode>, 3> kAccessCodeKeys{{
    {"name", true, readCodeName},
    {"hash", true, readCodeHash},
    {"hours", false, readCodeHours},
}};

// [call]

// A SIP address key of [call], kept in `field` when it is one.
template <QString CallSettings::*field>
void readCallAddress(Reader& reader, const toml::node& value, CallSettings& call) {
    if (const std::optional<QString> address =
            reader.text(value, u"a SIP address", u"\"sip:panel@example.org\"")) {
        // Unlike a resident's address, a refused call address is not stored, so the field stays
        // empty.
        if (const QString problem = building::addressProblem(*address); !problem.isEmpty()) {
            reader.problem(value.source().begin, problem);
            return;
        }
        call.*field = *address;
    }
}

// The {suite} check runs only when the address was accepted and stored. A refused address
// therefore gets one problem, not two.
void readSuiteAddress(Reader& reader, const toml::node& value, CallSettings& call) {
    readCallAddress<&CallSettings::address>(reader, value, call);
    if (!call.address.isEmpty() && !call.address.contains(u"{suite}"))
        reader.problem(
            value.source().begin,
            QStringLiteral("address %1 has no {suite} for the suite's code").arg(quoted(call.address)));
}

// Only the path is checked and kept here; the password file itself is not opened.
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

constexpr std::array<std::pair<MediaEncryption, QStringView>, 4> kMediaEncryptions{{
    {MediaEncryption::None, u"none"},
    {MediaEncryption::Srtp, u"srtp"},
    {MediaEncryption::SrtpMandatory, u"srtp-mandatory"},
    {MediaEncryption::DtlsSrtp, u"dtls-srtp"},
}};

// The words must match exactly and case-sensitively, like the [directory] names.
void readMediaEncryption(Reader& reader, const toml::node& value, CallSettings& call) {
    const std::optional<QString> word = reader.text(value, u"media-encryption", u"\"srtp-mandatory\"");
    if (!word)
        return;
    for (const auto& [encryption, name] : kMediaEncryptions) {
        if (*word == name) {
            call.mediaEncryption = encryption;
            return;
        }
    }
    reader.problem(value.source().begin,
                   QStringLiteral("media-encryption must be \"none\", \"srtp\", \"srtp-mandatory\" or "
                                  "\"dtls-srtp\", not %1")
                       .arg(quoted(*word)));
}

// Exactly one character is accepted, from 0 to 9, * or #. "10" and "" are both refused.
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

// The range is 5 to 300 seconds inclusive. A number out of range is shown by its value, and any
// other type by its kind.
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

// account and address are required. The other call keys keep CallSettings' defaults.
constexpr std::array<Key<CallSettings>, 8> kCallKeys{{
    {"account", true, readCallAddress<&CallSettings::account>},
    {"registrar", false, readCallAddress<&CallSettings::registrar>},
    {"password-file", false, readPasswordFile},
    {"address", true, readSuiteAddress},
    {"concierge-address", false, readCallAddress<&CallSettings::conciergeAddress>},
    {"door-key", false, readDoorKey},
    {"no-answer", false, readNoAnswer},
    {"media-encryption", false, readMediaEncryption},
}};

// The file's sections: a table ([directory]) or a list of tables ([[resident]]), each read by
// one function. A section to come is one more row here, with its keys' table.

void readDirectory(Reader& reader, const toml::node& value) {
    // [directory] writes straight into reader.building, because Building itself holds its fields.
    if (const auto* table = value.as_table()) {
        readKeys<Building>(reader, *table, kDirectoryKeys, reader.building, u"[directory]");
        return;
    }
    reader.problem(value.source().begin,
                   QStringLiteral("directory must be a table, [directory], not %1").arg(kindOf(value)));
}

// Each entry is read into a fresh Resident, which is kept only if its keys added no problem. Bad
// entries are skipped, and reading goes on with the next one.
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
        // Set before the limit check, so residentEntries counts bad entries too. The CSV's room is
        // computed from it.
        reader.residentEntries = ++entries;
        // Reading stops at the first entry past buildingLimits::residents. That entry is reported,
        // and none after it are read.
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
        // The problem count before this entry tells whether its own keys added any problem.
        const std::size_t before = reader.problems.size();
        Resident resident;
        readKeys<Resident>(reader, *table, kResidentKeys, resident, u"[[resident]]");
        // A resident is also not kept once the problem list reports itself full.
        if (reader.problems.size() == before && !reader.problems.full())
            reader.building.residents.push_back(std::move(resident));
    }
}

// The door is stored even when its keys had problems. This lets readAccessCodes see that a [door]
// section exists. The Building is still withheld by those problems.
void readDoor(Reader& reader, const toml::node& value) {
    const auto* table = value.as_table();
    if (!table) {
        reader.problem(value.source().begin,
                       QStringLiteral("door must be a table, [door], not %1").arg(kindOf(value)));
        return;
    }
    DoorSettings door;
    readKeys<DoorSettings>(reader, *table, kDoorKeys, door, u"[door]");
    // A level set for a relay would be read as wiring it does not have.
    if (const toml::node* active = table->get("active"); active && door.output != DoorOutputKind::Gpio)
        reader.problem(active->source().begin, QStringLiteral("active is for a gpio output alone"));
    reader.building.door = door;
}

// is_array_of_tables guarantees each entry is a table, which is why `*entry.as_table()` below
// needs no null check.
void readAccessCodes(Reader& reader, const toml::node& value) {
    const auto* list = value.as_array();
    if (!list || !list->is_array_of_tables()) {
        reader.problem(value.source().begin,
                       QStringLiteral("access-code must be a list of [[access-code]] tables, not %1")
                           .arg(list ? QStringLiteral("a list of values") : kindOf(value)));
        return;
    }
    // Relies on kSections reading [door] before [[access-code]]. A [door] that had problems still
    // counts, so this fires only when there is no [door] table at all.
    if (!reader.building.door) {
        reader.problem(
            list->source().begin,
            QStringLiteral("access codes open a door: the file needs a [door] section with its output"));
        return;
    }
    int entries = 0;
    for (const toml::node& entry : *list) {
        // Stops at the first code past doorLimits::accessCodes and reports it.
        if (++entries > doorLimits::accessCodes) {
            reader.problem(entry.source().begin,
                           QStringLiteral("more than %1 access codes").arg(doorLimits::accessCodes));
            return;
        }
        AccessCode code;
        readKeys<AccessCode>(reader, *entry.as_table(), kAccessCodeKeys, code, u"[[access-code]]");
        // Each code is kept even with problems. Any problem keeps the whole Building from being
        // returned.
        reader.building.accessCodes.push_back(std::move(code));
    }
}

// Unlike [door], the call settings are stored only when their keys added no problem. Otherwise
// building.call keeps its prior value.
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

// One top-level name of the file and the function that reads its value.
struct Section {
    std::string_view name;
    bool list; // [[name]] rather than [name]
    // Checks the value's shape, table or list, itself and files a problem if it is wrong.
    void (*read)(Reader&, const toml::node&);
};

// In the order they are read: the directory first, since a resident's suite is checked against
// the concierge's code; the door before the codes that open it.
constexpr std::array<Section, 5> kSections{{
    {"directory", false, readDirectory},
    {"resident", true, readResidents},
    {"door", false, readDoor},
    {"access-code", true, readAccessCodes},
    {"call", false, readCall},
}};

// Works in two passes. The first reports each top-level name not in kSections. The second reads
// the known sections in kSections' order, so the file's own order never changes what is checked
// against what.
void readSections(Reader& reader, const toml::table& file) {
    for (auto&& [keyName, keyValue] : file) {
        const toml::key& name = keyName;
        const toml::node& value = keyValue;
        if (std::any_of(kSections.begin(), kSections.end(),
                        [&](const Section& s) { return s.name == name.str(); }))
            continue;
        const QString shown = fromToml(name.str());
        // The message takes the shape the unknown entry was written in: [name], [[name]], or a
        // bare key.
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

// The default fetch, reading from disk and capped at buildingLimits::csvBytes.
bool fetchCsvFromDisk(const QString& path, QByteArray& bytes, QString& why) {
    return readRegularFile(path, buildingLimits::csvBytes, bytes, &why) == FileRead::Ok;
}

// A relative csv name is resolved against the building file's folder. For example, for
// /etc/vexa/building.toml and "residents.csv", it fetches /etc/vexa/residents.csv. An absolute
// name is used as given.
void readCsv(Reader& reader, const CsvFetch& fetchCsv) {
    const QString path =
        QFileInfo(reader.csv).isAbsolute() ? reader.csv : QFileInfo(reader.path).dir().filePath(reader.csv);
    // The path is added before fetching, so files lists it even when the read fails.
    reader.files << path;
    QByteArray bytes;
    QString why;
    // An empty fetchCsv falls back to the disk. A caller can pass its own fetch to supply the
    // bytes itself.
    if (!(fetchCsv ? fetchCsv : CsvFetch(fetchCsvFromDisk))(path, bytes, why)) {
        reader.problem(reader.csvAt, QStringLiteral("cannot read %1: %2").arg(quoted(path), why));
        return;
    }
    // The CSV's suites are checked against the same concierge code. Its rows may fill only the
    // room left by [[resident]] entries: with 3 entries, room is the limit less 3.
    building::CsvRules rules;
    rules.concierge = reader.building.concierge;
    rules.room = buildingLimits::residents - reader.residentEntries;
    // CSV rows are appended after the TOML residents, and their problems go to the same list.
    building::readResidentsCsv(bytes, path, rules, reader.building.residents, reader.problems);
}

} // namespace

// Turns the text into a Building, or into the problems that stop it. Text over
// buildingLimits::fileBytes is refused before parsing, with a problem at position 0, 0.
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
            // toml::parse throws parse_error on malformed TOML. The catch below turns it into one
            // problem at the error's position.
            const toml::table file = toml::parse(std::string_view(text.data(), std::size_t(text.size())));
            readSections(reader, file);
            // toml++ keeps a table's keys sorted by name, not in the file's order.
            reader.problems.sortFrom(0);
            // The CSV is read after the sort, so its problems follow those of the TOML file. It is
            // fetched only when the csv key was accepted.
            if (!reader.csv.isEmpty())
                readCsv(reader, fetchCsv);
        } catch (const toml::parse_error& error) {
            reader.problem(error.source().begin, fromToml(error.description()));
        }
    }
    BuildingRead read;
    // A Building is given out only with no problem at all. Otherwise read.building keeps its
    // default.
    read.problems = reader.problems.take();
    read.files = reader.files;
    if (read.problems.empty())
        read.building = std::move(reader.building);
    return read;
}

// The file is read, capped at fileBytes, and handed to parseBuilding with no fetch, so the CSV
// comes from disk. A failed read yields one problem at position 0, 0 and no parse.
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

// One line for the log. For example, one listed resident gives "1 resident, 0 unlisted, concierge
// 1000". The door part is added only when a [door] was read.
QString summary(const Building& building) {
    const auto unlisted = std::count_if(building.residents.begin(), building.residents.end(),
                                        [](const Resident& r) { return !r.listed; });
    const std::size_t count = building.residents.size();
    QString line = QStringLiteral("%1 resident%2, %3 unlisted, concierge %4")
                       .arg(count)
                       .arg(count == 1 ? "" : "s")
                       .arg(unlisted)
                       .arg(building.concierge);
    if (const std::optional<DoorSettings>& door = building.door) {
        // Indexed by DoorOutputKind's integer value, so this array must follow that enum's order.
        static constexpr std::array<QStringView, 3> kOutputs{u"no output", u"serial relay", u"gpio line"};
        const std::size_t codes = building.accessCodes.size();
        line += QStringLiteral("; door by %1, held %2 s, %3 access code%4")
                    .arg(kOutputs[std::size_t(door->output)])
                    .arg(door->holdSeconds)
                    .arg(codes)
                    .arg(codes == 1 ? "" : "s");
    }
    return line;
}

} // namespace vexa
