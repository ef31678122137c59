#pragma once

#include "building/door_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vexa {

// How the directory shows a resident's name ("full", "surname-initial", "suite-only").
enum class NameDisplay { Full, SurnameInitial, SuiteOnly };

struct Resident {
    QString suite; // four ASCII digits, the code the keypad dials
    QString surname;
    QString given;      // may be empty, or initials ("R.B.")
    bool listed = true; // false: callable by its code, never shown or announced
    QString address;    // a SIP address, empty when none is given

    friend bool operator==(const Resident&, const Resident&) = default;
};

// How a call's sound is encrypted ("none", "srtp", "srtp-mandatory", "dtls-srtp"): SRTP with keys
// in the SDP, offered or demanded, or keyed by DTLS on the media path.
enum class MediaEncryption { None, Srtp, SrtpMandatory, DtlsSrtp };

// The building's [call] section: how the call agent reaches the residents' phones. The password
// itself is never here: the agent reads the file named, and nothing else does.
struct CallSettings {
    QString account;          // the panel's own SIP address
    QString registrar;        // where to register first; empty: no registration
    QString passwordFile;     // absolute; empty when the registrar asks for none
    QString address;          // how a suite is reached, with {suite} for its code
    QString conciergeAddress; // empty: the concierge is reached as a suite
    QString doorKey = QStringLiteral("9");
    int noAnswerSeconds = 30;
    MediaEncryption mediaEncryption = MediaEncryption::None;

    friend bool operator==(const CallSettings&, const CallSettings&) = default;
};

// The SIP address of `suite` by the building's rule.
QString suiteAddress(const CallSettings& call, QStringView suite);

struct Building {
    QString path; // the building file, as it was named
    NameDisplay names = NameDisplay::Full;
    QString concierge = QStringLiteral("1000");
    std::vector<Resident> residents;     // in file order: the [[resident]] entries, then the CSV's rows
    std::optional<DoorSettings> door;    // none without a [door] section: the panel drives no lock
    std::vector<AccessCode> accessCodes; // the [[access-code]] entries, in file order
    std::optional<CallSettings> call;    // none: calls are the demonstration's script

    friend bool operator==(const Building&, const Building&) = default;
};

// What is wrong with a building file or its CSV, and where. Line and column count from 1; 0 when
// the problem has no place (a file that cannot be read). In a CSV the column is the field's
// number.
struct BuildingProblem {
    QString file;
    int line = 0;
    int column = 0;
    QString what; // as found, with the file's own text in it: quote it through text()

    // "file:line:column: what", safe for a terminal or the journal: the file's name and text
    // shown through printable().
    QString text() const;

    friend bool operator==(const BuildingProblem&, const BuildingProblem&) = default;
};

// What the panel accepts from a building, refused beyond with a problem that says so.
namespace buildingLimits {
inline constexpr qint64 fileBytes = 1024 * 1024;     // the building file
inline constexpr qint64 csvBytes = 16 * 1024 * 1024; // the CSV it names
inline constexpr int residents = 50000;              // [[resident]] entries and CSV rows together
inline constexpr int textLength = 200;               // characters of a surname, a given name or an address
// A file broken on every line would otherwise give a problem per line; past this many the
// rest are summed up in one.
inline constexpr int problems = 100;
} // namespace buildingLimits

// A building, or every problem found in it (never both).
struct BuildingRead {
    Building building;                     // meaningful only when ok()
    std::vector<BuildingProblem> problems; // in the order found, file by file
    QStringList files; // what was read, good or bad: the building file, and the CSV it names

    bool ok() const { return problems.empty(); }
};

// Reads the building file at `path` and the CSV it names, each through readRegularFile with its
// cap: a FIFO, a device or a file over the limit is refused as a problem.
BuildingRead readBuilding(const QString& path);

// How the reader gets the CSV that a building file names: its bytes or why not, in a few words
// ("no such file", "larger than 16 MiB").
using CsvFetch = std::function<bool(const QString& path, QByteArray& bytes, QString& why)>;

// The same reading on a building file's bytes already in memory (the fuzzer, --check-building
// on a file already read). `path` names the file in problems and is the folder the CSV's name
// is taken against; `fetchCsv` reads the CSV, by default from disk with its cap.
BuildingRead parseBuilding(QByteArrayView text, const QString& path, const CsvFetch& fetchCsv = {});

// "412 residents, 3 unlisted, concierge 1000": the line --check-building prints; with a door,
// "; door by serial relay, held 5 s, 2 access codes" after it.
QString summary(const Building& building);

} // namespace vexa
