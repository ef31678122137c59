#include "panel/accessibility.h"

#include "accessibility/accessibility_bridge.h"
#include "panel/frm_entravo.h"
#include "panel/language_texts.h"

namespace vexa {

namespace {

// Pictures with no words to read: the backdrop, the header band and the thin rule over the keypad.
constexpr const char* decorativePictures[] = {"picBackground", "picHeader", "Picture2"};

// The elements that show no caption of their own, named in the language on the screen.
void nameInLanguage(FrmEntravo& frm) {
    const struct {
        Element& element;
        PanelText name;
    } named[] = {
        {frm.cmdHotButton(0), PanelText::Concierge},
        {frm.txtSuiteCode, PanelText::SuiteCode},
        {frm.VScroll1, PanelText::Directory},
    };
    for (const auto& n : named)
        n.element.setAccessibleName(panelText(n.name, frm.blnEnglish));
}

} // namespace

void describeForAssistiveTechnology(FrmEntravo& frm) {
    // Each picture with words is named by its words, in the language it shows them in.
    const struct {
        Element& picture;
        PanelText words;
        bool english;
    } pictures[] = {
        {frm.picScreensaver, PanelText::WelcomeScreen, true},
        {frm.picInstructionsDefault, PanelText::CodeInstructions, true},
        {frm.picInstructionsDefaultFrench, PanelText::CodeInstructions, false},
        {frm.picAlphaSearchInstructionsEnglish, PanelText::LetterSearchInstructions, true},
        {frm.picAlphaSearchInstructionsFrench, PanelText::LetterSearchInstructions, false},
    };
    for (const auto& p : pictures)
        p.picture.setAccessibleName(panelText(p.words, p.english));
    for (const char* name : decorativePictures)
        makeDecorative(frm.form().element(QLatin1String(name)));

    // Every rewrite for a language relabels the language button.
    nameInLanguage(frm);
    frm.cmdToggleLanguage.onCaptionSet([&frm] { nameInLanguage(frm); });

    // Each new status text is read out; the clock's every second is not.
    makeStatusLine(frm.lblStatus);

    // "Call 1301 Folland, Vera": the button's caption, then what its row shows.
    for (int row = 0; row < static_cast<int>(frm.strDirectory.size()); ++row) {
        const auto describe = [&frm, row] {
            frm.cmdCall(row).setAccessibleName(frm.cmdCall(row).caption() + u' ' +
                                               frm.lblName(row).caption().trimmed());
        };
        frm.lblName(row).onCaptionSet(describe);
        frm.cmdCall(row).onCaptionSet(describe);
        describe();
    }
}

} // namespace vexa
