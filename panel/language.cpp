/*
 * Switches the panel between English and French and rewrites the texts that follow the language.
 */
#include "panel/frm_entravo.h"
#include "panel/language_texts.h"

namespace vexa {

void FrmEntravo::cmdToggleLanguage_Click() {
    ToggleLanguage();
}

void FrmEntravo::ToggleLanguage() {
    blnEnglish = !blnEnglish;
    RewriteForLanguage();
}

// Unlike a toggle, keeps the language and shows the instructions frame again before rewriting.
void FrmEntravo::ApplyLanguage() {
    fraInstructions.setVisible(true);
    RewriteForLanguage();
}

// Texts already shown by other handlers keep their language, except the status line.
void FrmEntravo::RewriteForLanguage() {
    picInstructionsDefault.setVisible(blnEnglish);
    picInstructionsDefaultFrench.setVisible(!blnEnglish);
    cmdToggleLanguage.setCaption(panelText(PanelText::OtherLanguage, blnEnglish));
    cmdSearchByName.setCaption(panelText(PanelText::SearchByName, blnEnglish));
    cmdListAll.setCaption(panelText(PanelText::ListAll, blnEnglish));
    cmdCancel.setCaption(panelText(PanelText::Cancel, blnEnglish));
    // The status line goes back to Idle in the new language, whatever it showed before.
    ShowStatus(PanelText::Idle);
    const CallButtonLook look = callButtonLook(blnEnglish);
    // Each Call button takes caption, size and weight together.
    for (int r = 0; r < directoryRows; ++r) {
        cmdCall(r).setCaption(look.caption);
        cmdCall(r).setFontSize(look.points);
        cmdCall(r).setFontBold(look.bold);
    }
}

} // namespace vexa
