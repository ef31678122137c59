#pragma once

#include "panel/panel_state.h"

#include <QSet>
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
    // The listed residents in the order the given language sorts them.
    const std::vector<DirectoryEntry>& entries(bool english) const { return english ? m_english : m_french; }
    // Whether the keypad dials this four-digit code: the concierge's or a resident's.
    bool accepts(const QString& code) const { return m_accepted.contains(code); }
    const QString& concierge() const { return m_concierge; }
    // The codes dialled, the concierge's first.
    const QStringList& codes() const { return m_codes; }
    // Tells one building's directory from another, for a trace: a digest of everything the
    // panel shows and dials. Empty for the demonstration.
    const QString& fingerprint() const { return m_fingerprint; }

private:
    std::vector<DirectoryEntry> m_english;
    std::vector<DirectoryEntry> m_french;
    QStringList m_codes;
    QSet<QString> m_accepted;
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
