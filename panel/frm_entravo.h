#pragma once

#include "form/form.h"
#include "panel/directory.h"
#include "panel/panel_state.h"

namespace vexa {

class Prompts;
struct CallEvent;
enum class AccessOutcome;
enum class PanelText;
enum class PanelPrompt;

// The panel's window and its behaviour. The handlers are grouped by concern, each group in a
// file of its own here in panel/: start-up, code entry, the call script, the language, the
// directory rows, the directory list and search, the screensaver and clock.
// The elements the handlers use, each named once: its kind and its name in the element table.
#define VEXA_FRM_ENTRAVO_ELEMENTS(X)                                                                         \
    X(PictureBox, picScreensaver)                                                                            \
    X(PictureBox, picHeader)                                                                                 \
    X(Frame, fraSearchAlphaButtons)                                                                          \
    X(PictureBox, picAlphaSearchInstructionsEnglish)                                                         \
    X(PictureBox, picAlphaSearchInstructionsFrench)                                                          \
    X(Frame, fraInstructions)                                                                                \
    X(PictureBox, picInstructionsDefault)                                                                    \
    X(PictureBox, picInstructionsDefaultFrench)                                                              \
    X(Label, lblSystemTime)                                                                                  \
    X(CommandButton, cmdCancel)                                                                              \
    X(CommandButton, cmdToggleLanguage)                                                                      \
    X(CommandButton, cmdStar)                                                                                \
    X(TextBox, txtSuiteCode)                                                                                 \
    X(CommandButton, cmdListAll)                                                                             \
    X(CommandButton, cmdSearchByName)                                                                        \
    X(Label, lblStatus)                                                                                      \
    X(ScrollBar, VScroll1)                                                                                   \
    X(Frame, fraDirectory)                                                                                   \
    X(Timer, tmrClearStatusAndCode)                                                                          \
    X(Timer, tmrResetDirectory)                                                                              \
    X(Timer, tmrSystemTimer)                                                                                 \
    X(Timer, tmrRingerTimer)                                                                                 \
    X(Timer, tmrDoorOpenMessage)                                                                             \
    X(Timer, tmrWelcomeMessage)
#define VEXA_FRM_ENTRAVO_FAMILIES(X)                                                                         \
    X(CommandButton, cmdStopScreenSaver)                                                                     \
    X(CommandButton, cmdHotButton)                                                                           \
    X(CommandButton, cmdSearchAlpha)                                                                         \
    X(CommandButton, cmdKeypad)                                                                              \
    X(Label, lblName)                                                                                        \
    X(CommandButton, cmdCall)

class FrmEntravo : public PanelState {
public:
    FrmEntravo(Form& form, Prompts& prompts, Directory directory = Directory::demonstration());

    Form& form() const { return m_form; }
    const Directory& directory() const { return m_directory; }
    // A building's directory edited while the panel runs: the whole new list, at the top, with
    // no highlight.
    void UseDirectory(Directory directory);
    // A building with a door: after the star key the keypad takes `pinLength` digits, still shown
    // as stars, and hands them to `check`, which answers through AccessCodeAnswered.
    void UseAccessCodes(int pinLength, std::function<void(const QByteArray& digits)> check);
    // What came of the access code typed: shown as the outcome of a code is shown.
    void AccessCodeAnswered(AccessOutcome outcome);
    // A building that calls for real: a code the keypad dials is handed to `place` in place of
    // the acted call, Cancel to `hangUp`, and the call's progress comes back through CallProgress.
    void UseRealCalls(std::function<void(const QString& code)> place, std::function<void()> hangUp);
    void CallProgress(const CallEvent& event);
    // From the dial of a real call to its end.
    bool callUp() const { return m_callUp; }

    // Start-up (startup.cpp)
    void Form_Load();

    // Code entry (code_entry.cpp)
    void cmdKeypad_Click(int Index);
    void cmdStar_Click();
    void cmdHotButton_Click(int Index);
    void cmdCancel_Click();
    void txtSuiteCode_Change();

    // The call script and the timed returns to idle (call_script.cpp)
    void tmrRingerTimer_Timer();
    void tmrWelcomeMessage_Timer();
    void tmrDoorOpenMessage_Timer();
    void tmrResetDirectory_Timer();
    void tmrClearStatusAndCode_Timer();

    // Language (language.cpp)
    void cmdToggleLanguage_Click();

    // Directory list, search and selection (directory_search.cpp)
    void cmdCall_Click(int Index);
    void lblName_Click(int Index);
    void cmdSearchAlpha_Click(int Index);
    void cmdListAll_Click();
    void cmdSearchByName_Click();
    void VScroll1_Change();

    // Screensaver, clock and focus (screensaver_clock.cpp)
    void cmdStopScreenSaver_Click(int Index);
    void tmrSystemTimer_Timer();
    void VScroll1_GotFocus();

private:
    void wireHandlers();

    void PressKey(int Index);
    void PressHotButton(int Index);
    void EmptyCode();
    void StartCodeClear(int ms);
    void ToggleLanguage();
    void ApplyLanguage();
    void RewriteForLanguage();
    // Sets the status line to `text` in the current language.
    void ShowStatus(PanelText text);
    void ShowAllResidents();
    void HideAllResidents();
    void ClearHighlights();
    void HighlightResident(int row);
    void ShowRow(int row);
    void ShowRows();
    void PaintHighlight();
    void RangeScrollBar();
    void SearchByLetter(const QString& letterText);
    void DialResident(int row);
    void StopScreenSaver(int choice);
    QString TimeText() const;
    void PlayPrompt(const QString& name);
    void PlayPrompt(PanelPrompt prompt);

public:
    // The window's elements, bound by name from the element table once, when the window is
    // made; a name missing from the table, or of another kind, stops the panel there.
#define VEXA_DECLARE_ELEMENT(Kind, name) Kind& name;
#define VEXA_DECLARE_FAMILY(Kind, name) FamilyOf<Kind> name;
    VEXA_FRM_ENTRAVO_ELEMENTS(VEXA_DECLARE_ELEMENT)
    VEXA_FRM_ENTRAVO_FAMILIES(VEXA_DECLARE_FAMILY)
#undef VEXA_DECLARE_ELEMENT
#undef VEXA_DECLARE_FAMILY

private:
    Form& m_form;
    Prompts& m_prompts;
    Directory m_directory;
    // The list the rows show, as positions in strDirectory: every resident, or a letter's. Row r
    // shows position m_firstShown + r; the demonstration's rows never scroll through the list.
    std::vector<int> m_shown;
    int m_firstShown = 0;
    int m_highlighted = -1; // the position in m_shown of the highlighted row's resident
    int m_rowsPerStep = 1;  // what one step of the scroll bar moves through a building's list
    // A building's door: the access code's length (0: none, the demonstration's star mode), the
    // digits typed since the star key (never traced: the keys are masked), and who checks them.
    int m_pinLength = 0;
    QByteArray m_pin;
    std::function<void(const QByteArray&)> m_checkAccessCode;
    // A building's real calls: empty for the acted call.
    std::function<void(const QString&)> m_placeCall;
    std::function<void()> m_hangUp;
    bool m_callUp = false; // from the dial to the call's end
};

} // namespace vexa
