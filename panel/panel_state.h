#pragma once

#include <QString>
#include <vector>

namespace vexa {

// The directory has twelve rows; row 0 is made with the window, the others at start-up. A
// longer list shows through them, a screenful at a time.
constexpr int directoryRows = 12;
// A suite code or an access code is four characters; the fourth is when it is evaluated.
constexpr int codeLength = 4;

// One resident as a row shows it: both strings begin with a space, " 1901" and
// " Abrant, Lise".
struct DirectoryEntry {
    QString code;
    QString name;
    QChar letter; // the letter button (its caption) that finds this resident; none when null

    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// The window's variables, read and written directly by its handlers.
struct PanelState {
    bool blnEnglish = false;       // true: English, false: French
    QString varDialedCode;         // digits and "*" entered since it was last emptied
    bool blnStarMode = false;      // the star key was pressed: keys enter "*", four make an access code
    bool blnKeyToneArmed = false;  // a digit key plays its digit prompt only while set
    bool blnConciergeCall = false; // the concierge dialled and not yet answered
    // The residents the list shows, in the order of the language it was last shown in.
    std::vector<DirectoryEntry> strDirectory;
};

} // namespace vexa
