#pragma once

#include "panel/panel_state.h"

#include <QStringList>
#include <vector>

namespace vexa {

struct Building;

// The residents a visitor can find on the screen, and the codes the keypad dials: the
// demonstration's twelve, or a building's own.
class Directory {
public:
    // The demonstration's twelve residents, in alphabetical order of surname, and the
    // concierge at 1000.
    static const Directory& demonstration();
    // A building's residents: the listed ones shown, sorted as a reader of each language sorts
    // names, and shown as the building asks; every resident, listed or not, callable by code.
    static Directory fromBuilding(const Building& building);

    // Whether this is a building's directory, of any length, shown through rows that are reused
    // as the list scrolls; the demonstration's rows each keep their own resident.
    bool isBuilding() const { return !m_fingerprint.isEmpty(); }
    // The listed residents in the order the given language sorts them. A building's French order
    // is made the first time it is asked for: a panel that starts in English has no need of it
    // before its first frame.
    const std::vector<DirectoryEntry>& entries(bool english) const;
    // Whether the keypad dials this four-digit code: the concierge's or a resident's.
    bool accepts(const QString& code) const;
    const QString& concierge() const { return m_concierge; }
    // The codes dialled: the demonstration's concierge first, a building's in order.
    const QStringList& codes() const { return m_codes; }
    // Tells one building's directory from another, for a trace: a digest of everything the
    // panel shows and dials. Empty for the demonstration.
    const QString& fingerprint() const { return m_fingerprint; }

    // What a building's residents are sorted by, beside the entries in English order.
    struct SortName {
        QString surname;
        QString given;
        QString suite;
    };

private:
    std::vector<DirectoryEntry> m_english;
    mutable std::vector<DirectoryEntry> m_french; // empty until first asked for, for a building
    std::vector<SortName> m_sortNames;            // a building's, in English order
    bool m_byName = true;                         // false: sorted by suite, the names not shown
    QStringList m_codes;
    std::vector<QString> m_sortedCodes; // the same, sorted, for accepts()
    QString m_concierge;
    QString m_fingerprint;
};

// The text as a row may show it: control characters, line breaks and the marks that reorder
// right-to-left text (which could make a name read as something else) are left out.
QString shownText(const QString& text);

// The letter key that finds a surname: its first letter with accents set aside ("Émond" under
// E, "Ørsted" under O), 'A' to 'Z'; none for a surname that begins with no Latin letter.
QChar searchLetter(const QString& surname);

} // namespace vexa
