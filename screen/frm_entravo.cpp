/*
 * Binds the panel window's named elements to members and connects their events to the handlers
 * declared in the header. The constructor looks up each single element and each indexed family on
 * the form by name, then wireHandlers() registers one lambda per table row. The status line and
 * prompts take their language from blnEnglish at the moment they are called, so a language change
 * affects only later calls.
 */
#include "screen/frm_entravo.h"

#include "panel/language_texts.h"
#include "sound/play_prompt.h"

namespace vexa {

// Members are initialised in the header's declaration order; wiring runs last, once every
// reference a handler may touch is bound.
FrmEntravo::FrmEntravo(Form& form, Prompts& prompts)
    : m_form(form), m_prompts(prompts), picScreensaver(form.get<PictureBox>("picScreensaver")),
      picHeader(form.get<PictureBox>("picHeader")), fraSearchAlphaButtons(form.get<Frame>("fraSearchAlphaButtons")),
      picAlphaSearchInstructionsEnglish(form.get<PictureBox>("picAlphaSearchInstructionsEnglish")),
      picAlphaSearchInstructionsFrench(form.get<PictureBox>("picAlphaSearchInstructionsFrench")),
      fraInstructions(form.get<Frame>("fraInstructions")),
      picInstructionsDefault(form.get<PictureBox>("picInstructionsDefault")),
      picInstructionsDefaultFrench(form.get<PictureBox>("picInstructionsDefaultFrench")),
      lblSystemTime(form.get<Label>("lblSystemTime")), cmdCancel(form.get<CommandButton>("cmdCancel")),
      cmdToggleLanguage(form.get<CommandButton>("cmdToggleLanguage")), cmdStar(form.get<CommandButton>("cmdStar")),
      txtSuiteCode(form.get<TextBox>("txtSuiteCode")), cmdListAll(form.get<CommandButton>("cmdListAll")),
      cmdSearchByName(form.get<CommandButton>("cmdSearchByName")), lblStatus(form.get<Label>("lblStatus")),
      VScroll1(form.get<ScrollBar>("VScroll1")), fraDirectory(form.get<Frame>("fraDirectory")),
      tmrClearStatusAndCode(form.get<Timer>("tmrClearStatusAndCode")),
      tmrResetDirectory(form.get<Timer>("tmrResetDirectory")), tmrSystemTimer(form.get<Timer>("tmrSystemTimer")),
      tmrRingerTimer(form.get<Timer>("tmrRingerTimer")), tmrDoorOpenMessage(form.get<Timer>("tmrDoorOpenMessage")),
      tmrWelcomeMessage(form.get<Timer>("tmrWelcomeMessage")),
      cmdStopScreenSaver(form.familyOf<CommandButton>("cmdStopScreenSaver")),
      cmdHotButton(form.familyOf<CommandButton>("cmdHotButton")),
      cmdSearchAlpha(form.familyOf<CommandButton>("cmdSearchAlpha")),
      cmdKeypad(form.familyOf<CommandButton>("cmdKeypad")), lblName(form.familyOf<Label>("lblName")),
      cmdCall(form.familyOf<CommandButton>("cmdCall")) {
    wireHandlers();
}

void FrmEntravo::wireHandlers() {
    // A row for one element: the handler takes no argument.
    struct Single {
        const char* element;
        Event event;
        void (FrmEntravo::*handler)();
    };
    // A row for a family of elements: the handler receives the index of the member that fired.
    struct Indexed {
        const char* family;
        Event event;
        void (FrmEntravo::*handler)(int);
    };
    // One row per element and event, so VScroll1 appears twice, for Change and for GotFocus; a new
    // handler needs a row here as well as its declaration.
    static constexpr Single singles[] = {
        {"cmdStar", Event::Click, &FrmEntravo::cmdStar_Click},
        {"cmdCancel", Event::Click, &FrmEntravo::cmdCancel_Click},
        {"txtSuiteCode", Event::Change, &FrmEntravo::txtSuiteCode_Change},
        {"cmdToggleLanguage", Event::Click, &FrmEntravo::cmdToggleLanguage_Click},
        {"cmdListAll", Event::Click, &FrmEntravo::cmdListAll_Click},
        {"cmdSearchByName", Event::Click, &FrmEntravo::cmdSearchByName_Click},
        {"VScroll1", Event::Change, &FrmEntravo::VScroll1_Change},
        {"VScroll1", Event::GotFocus, &FrmEntravo::VScroll1_GotFocus},
        {"tmrSystemTimer", Event::Timer, &FrmEntravo::tmrSystemTimer_Timer},
        {"tmrRingerTimer", Event::Timer, &FrmEntravo::tmrRingerTimer_Timer},
        {"tmrWelcomeMessage", Event::Timer, &FrmEntravo::tmrWelcomeMessage_Timer},
        {"tmrDoorOpenMessage", Event::Timer, &FrmEntravo::tmrDoorOpenMessage_Timer},
        {"tmrResetDirectory", Event::Timer, &FrmEntravo::tmrResetDirectory_Timer},
        {"tmrClearStatusAndCode", Event::Timer, &FrmEntravo::tmrClearStatusAndCode_Timer},
    };
    static constexpr Indexed families[] = {
        {"cmdStopScreenSaver", Event::Click, &FrmEntravo::cmdStopScreenSaver_Click},
        {"cmdHotButton", Event::Click, &FrmEntravo::cmdHotButton_Click},
        {"cmdSearchAlpha", Event::Click, &FrmEntravo::cmdSearchAlpha_Click},
        {"cmdKeypad", Event::Click, &FrmEntravo::cmdKeypad_Click},
        {"lblName", Event::Click, &FrmEntravo::lblName_Click},
        {"cmdCall", Event::Click, &FrmEntravo::cmdCall_Click},
    };
    // Each lambda keeps this and the member pointer, so this object must outlive any event the
    // form can still deliver.
    for (const Single& s : singles)
        m_form.element(s.element).setHandler(s.event, [this, handler = s.handler] { (this->*handler)(); });
    // The family passes on the index of the element that fired, unchanged, to the handler.
    for (const Indexed& f : families)
        m_form.family(f.family).setHandler(f.event, [this, handler = f.handler](int index) { (this->*handler)(index); });

    // The keys of an access code are a secret: the box shows stars, and so does the trace.
    cmdKeypad.family().setMaskedWhile([this] { return blnStarMode; });
}

// The text is chosen by blnEnglish when the status is shown.
void FrmEntravo::ShowStatus(PanelText text) { lblStatus.setCaption(panelText(text, blnEnglish)); }

// Names go to Prompts as they are, where pathFor() plays only names of the form "\name.wav" from
// the program folder.
void FrmEntravo::PlayPrompt(const QString& name) { m_prompts.PlayPrompt(name); }

// The prompt's file name follows the language current at the call, then takes the same path as a
// named prompt.
void FrmEntravo::PlayPrompt(PanelPrompt prompt) { m_prompts.PlayPrompt(panelPrompt(prompt, blnEnglish)); }

} // namespace vexa
