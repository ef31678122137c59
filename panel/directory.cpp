#include "panel/directory.h"

namespace vexa {

const std::array<DirectoryEntry, directoryRows>& residents() {
    static const std::array<DirectoryEntry, directoryRows> table{{
        {" 1901", " Abrant, Lise"},
        {" 1401", " Ashby, Nolan"},
        {" 1501", " Corvo, Petra"},
        {" 1701", " Dunmere, Ilse"},
        {" 1901", " Eskar, Tomas"},
        {" 1502", " Fenwright, R.B."},
        {" 1301", " Folland, Vera"},
        {" 1302", " Ivers, Milo"},
        {" 1402", " Jonquil, Odile"},
        {" 1602", " Kestrel, Yves"},
        {" 1601", " Nardo, Fenna"},
        {" 1702", " Quillan, Bram"},
    }};
    return table;
}

const QStringList& acceptedCodes() {
    // Kept as a list of its own: "1000" is nobody's row, and two residents share 1901.
    static const QStringList codes{"1000", "1301", "1401", "1402", "1501", "1901",
                                   "1701", "1302", "1502", "1602", "1601", "1702"};
    return codes;
}

} // namespace vexa
