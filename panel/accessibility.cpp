#include "panel/accessibility.h"

#include "accessibility/accessibility_bridge.h"
#include "panel/frm_entravo.h"
#include "panel/language_texts.h"

namespace vexa {

namespace {

// Pictures with no words to read: the backdrop, the header band and the thin rule over the keypad.
constexpr const char* decorativePictures[] = {"picBackground", "picHeader", "Picture2"};

} // namespace

// The elements that show no caption of their own, named in the language on the screen.
void AccessibleNames::nameInLanguage() {
    const struct {
        Element& element;
        PanelText name;
    } named[] = {
        {m_frm.cmdHotButton(0), PanelText::Concierge},
        {m_frm.txtSuiteCode, PanelText::SuiteCode},
        {m_frm.VScroll1, PanelText::Directory},
    };
    for (const auto& n : named)
        n.element.setAccessibleName(panelText(n.name, m_frm.blnEnglish));
}

// "Call 1301 Folland, Vera": the button's caption, then what its row shows.
void AccessibleNames::describeRow(int row) {
    m_frm.cmdCall(row).setAccessibleName(m_frm.cmdCall(row).caption() + u' ' +
                                         m_frm.lblName(row).caption().trimmed());
}

AccessibleNames::AccessibleNames(FrmEntravo& frm) : m_frm(frm) {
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

    nameInLanguage();
    // Each new status text is read out; the clock's every second is not.
    makeStatusLine(frm.lblStatus);
    for (int row = 0; row < directoryRows; ++row)
        describeRow(row);
    frm.form().addElementObserver(*this);
}

AccessibleNames::~AccessibleNames() {
    m_frm.form().removeElementObserver(*this);
}

void AccessibleNames::captionChanged(const Element& element) {
    // Every rewrite for a language relabels the language button.
    if (&element == &m_frm.cmdToggleLanguage)
        nameInLanguage();
    else if (element.baseName() == QLatin1String("lblName") || element.baseName() == QLatin1String("cmdCall"))
        describeRow(element.index());
}

} // namespace vexa
