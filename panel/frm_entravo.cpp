/*
 * Binds the window's elements to the form's element table by name, wires each handler to its
 * element's event, and writes the status line and plays prompts in the visitor's language. The
 * constructor binds the elements through the same macro lists that declare them, so each name is
 * written once. wireHandlers runs last in the constructor, after every element reference is bound.
 */
#include "panel/frm_entravo.h"

#include "panel/language_texts.h"
#include "panel/prompts.h"

namespace vexa {

// Each expansion binds one member to the table element that bears the member's own name, spelled
// by the preprocessor's # operator.
#define VEXA_BIND_ELEMENT(Kind, name) name(form.get<Kind>(QStringLiteral(#name))),
#define VEXA_BIND_FAMILY(Kind, name) name(form.familyOf<Kind>(QStringLiteral(#name))),
FrmEntravo::FrmEntravo(Form& form, Prompts& prompts, Directory directory)
    : VEXA_FRM_ENTRAVO_ELEMENTS(VEXA_BIND_ELEMENT) VEXA_FRM_ENTRAVO_FAMILIES(VEXA_BIND_FAMILY) m_form(form),
      m_prompts(prompts), m_directory(std::move(directory)) {
    wireHandlers();
}
#undef VEXA_BIND_ELEMENT
#undef VEXA_BIND_FAMILY

void FrmEntravo::wireHandlers() {
    struct Single {
        Element& element;
        Event event;
        void (FrmEntravo::*handler)();
    };
    struct Indexed {
        Family& family;
        Event event;
        void (FrmEntravo::*handler)(int);
    };
    const Single singles[] = {
        {cmdStar, Event::Click, &FrmEntravo::cmdStar_Click},
        {cmdCancel, Event::Click, &FrmEntravo::cmdCancel_Click},
        {txtSuiteCode, Event::Change, &FrmEntravo::txtSuiteCode_Change},
        {cmdToggleLanguage, Event::Click, &FrmEntravo::cmdToggleLanguage_Click},
        {cmdListAll, Event::Click, &FrmEntravo::cmdListAll_Click},
        {cmdSearchByName, Event::Click, &FrmEntravo::cmdSearchByName_Click},
        {VScroll1, Event::Change, &FrmEntravo::VScroll1_Change},
        {VScroll1, Event::GotFocus, &FrmEntravo::VScroll1_GotFocus},
        {tmrSystemTimer, Event::Timer, &FrmEntravo::tmrSystemTimer_Timer},
        {tmrRingerTimer, Event::Timer, &FrmEntravo::tmrRingerTimer_Timer},
        {tmrWelcomeMessage, Event::Timer, &FrmEntravo::tmrWelcomeMessage_Timer},
        {tmrDoorOpenMessage, Event::Timer, &FrmEntravo::tmrDoorOpenMessage_Timer},
        {tmrResetDirectory, Event::Timer, &FrmEntravo::tmrResetDirectory_Timer},
        {tmrClearStatusAndCode, Event::Timer, &FrmEntravo::tmrClearStatusAndCode_Timer},
    };
    const Indexed families[] = {
        {cmdStopScreenSaver.family(), Event::Click, &FrmEntravo::cmdStopScreenSaver_Click},
        {cmdHotButton.family(), Event::Click, &FrmEntravo::cmdHotButton_Click},
        {cmdSearchAlpha.family(), Event::Click, &FrmEntravo::cmdSearchAlpha_Click},
        {cmdKeypad.family(), Event::Click, &FrmEntravo::cmdKeypad_Click},
        {lblName.family(), Event::Click, &FrmEntravo::lblName_Click},
        {cmdCall.family(), Event::Click, &FrmEntravo::cmdCall_Click},
    };
    // Each lambda keeps this and the member pointer, so the event calls the handler on this
    // window.
    for (const Single& s : singles)
        s.element.setHandler(s.event, [this, handler = s.handler] { (this->*handler)(); });
    for (const Indexed& f : families)
        f.family.setHandler(f.event, [this, handler = f.handler](int index) { (this->*handler)(index); });

    // The keys of an access code are a secret: the box shows stars, and so does the trace,
    // whether the code is pressed or typed.
    cmdKeypad.family().setMaskedWhile([this] { return blnStarMode; });
    txtSuiteCode.setMaskedWhile([this] { return blnStarMode; });
}

void FrmEntravo::ShowStatus(PanelText text) {
    lblStatus.setCaption(panelText(text, blnEnglish));
}

void FrmEntravo::PlayPrompt(const QString& name) {
    m_prompts.PlayPrompt(name);
}

// The prompt is chosen for the current language each time it plays, so a language toggle takes
// effect on the next prompt.
void FrmEntravo::PlayPrompt(PanelPrompt prompt) {
    m_prompts.PlayPrompt(panelPrompt(prompt, blnEnglish));
}

} // namespace vexa
