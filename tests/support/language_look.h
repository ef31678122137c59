#pragma once

#include <QString>

#include <ostream>

namespace vexa {
class FrmEntravo;
}

namespace vexa::testing {

// How the language shows on the elements the language rewrite relabels, one Call button among
// them.
struct LanguageLook {
    QString toggle, searchByName, listAll, cancel, call;
    float callPoints = 0;
    bool callBold = false;
    bool englishInstructions = false; // the English code instructions are the ones shown
    bool operator==(const LanguageLook&) const = default;
};

// How the window reads now, with the Call button of directory row `row`.
LanguageLook languageLookOf(const FrmEntravo& f, int row = 0);
// How the panel's texts table says a language reads.
LanguageLook languageLook(bool english);
// One line, for failure messages.
QString describe(const LanguageLook& look);
void PrintTo(const LanguageLook& look, std::ostream* os);

} // namespace vexa::testing
