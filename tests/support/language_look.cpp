/*
 * Builds a LanguageLook from two places: the live window's captions and fonts, and the panel's
 * texts table. A test compares the two with ==. describe and PrintTo turn a look into one line for
 * failure messages.
 */
#include "language_look.h"

#include "panel/frm_entravo.h"
#include "panel/language_texts.h"

namespace vexa::testing {

LanguageLook languageLookOf(const FrmEntravo& f, int row) {
    // englishInstructions here means the default instructions picture is visible.
    return {.toggle = f.cmdToggleLanguage.caption(),
            .searchByName = f.cmdSearchByName.caption(),
            .listAll = f.cmdListAll.caption(),
            .cancel = f.cmdCancel.caption(),
            .call = f.cmdCall(row).caption(),
            .callPoints = f.cmdCall(row).fontSize(),
            .callBold = f.cmdCall(row).fontBold(),
            .englishInstructions = f.picInstructionsDefault.visible()};
}

LanguageLook languageLook(bool english) {
    const CallButtonLook call = callButtonLook(english);
    // englishInstructions is the flag itself, so the table side expects the default instructions
    // picture to show exactly when the language is English.
    return {.toggle = panelText(PanelText::OtherLanguage, english),
            .searchByName = panelText(PanelText::SearchByName, english),
            .listAll = panelText(PanelText::ListAll, english),
            .cancel = panelText(PanelText::Cancel, english),
            .call = call.caption,
            .callPoints = call.points,
            .callBold = call.bold,
            .englishInstructions = english};
}

QString describe(const LanguageLook& look) {
    // The first arg fills %1 to %5. The later args fill %6, %7 and %8. With a bold 14-point button
    // this gives "Call 14pt bold", and with a plain one just "Call 14pt".
    return QStringLiteral("{%1 | %2 | %3 | %4 | %5 %6pt%7 | %8 instructions}")
        .arg(look.toggle, look.searchByName, look.listAll, look.cancel, look.call)
        .arg(look.callPoints)
        .arg(look.callBold ? QStringLiteral(" bold") : QString())
        .arg(look.englishInstructions ? QStringLiteral("English") : QStringLiteral("French"));
}

// GoogleTest finds this by argument-dependent lookup and uses it to show a LanguageLook in a
// failed assertion.
void PrintTo(const LanguageLook& look, std::ostream* os) {
    *os << describe(look).toStdString();
}

} // namespace vexa::testing
