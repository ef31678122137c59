#pragma once

#include <QString>
#include <array>

namespace vexa {

// The directory has twelve rows, one a resident; row 0 is made with the window, the others
// at start-up.
constexpr int directoryRows = 12;
// A suite code or an access code is four characters; the fourth is when it is evaluated.
constexpr int codeLength = 4;

// One resident: both strings begin with a space, " 1901" and " Abrant, Lise".
struct DirectoryEntry {
    QString code;
    QString name;
};

// The window's variables, read and written directly by its handlers.
struct PanelState {
    bool blnEnglish = false;       // true: English, false: French
    QString varDialedCode;         // digits and "*" entered since it was last emptied
    bool blnStarMode = false;      // the star key was pressed: keys enter "*", four make an access code
    bool blnKeyToneArmed = false;  // a digit key plays its digit prompt only while set
    bool blnConciergeCall = false; // "1000" dialled and not yet answered
    std::array<DirectoryEntry, directoryRows> strDirectory;
};

} // namespace vexa
