#pragma once

#include "panel/panel_state.h"
#include "toolkit/form.h"

namespace vexa {

class Prompts;
enum class PanelText;
enum class PanelPrompt;

// The panel's window and its behaviour. The handlers are grouped by concern, each group in
// a file of its own: start-up, code entry, the call script and the language (panel/); the
// directory rows, the directory list and search, the screensaver and clock (screen/).
class FrmEntravo : public PanelState {
public:
    FrmEntravo(Form& form, Prompts& prompts);

    Form& form() const { return m_form; }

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
    void ToggleLanguage();
    void ApplyLanguage();
    void RewriteForLanguage();
    // Sets the status line to `text` in the current language.
    void ShowStatus(PanelText text);
    void ShowAllResidents();
    void HideAllResidents();
    void ClearHighlights();
    void HighlightResident(int row);
    void SearchByLetter(const QString& letterText);
    void DialResident(int row);
    void StopScreenSaver(int choice);
    QString TimeText() const;
    void PlayPrompt(const QString& name);
    void PlayPrompt(PanelPrompt prompt);

    Form& m_form;
    Prompts& m_prompts;

public:
    // The window's elements, by their names.
    PictureBox& picScreensaver;
    PictureBox& picHeader;
    Frame& fraSearchAlphaButtons;
    PictureBox& picAlphaSearchInstructionsEnglish;
    PictureBox& picAlphaSearchInstructionsFrench;
    Frame& fraInstructions;
    PictureBox& picInstructionsDefault;
    PictureBox& picInstructionsDefaultFrench;
    Label& lblSystemTime;
    CommandButton& cmdCancel;
    CommandButton& cmdToggleLanguage;
    CommandButton& cmdStar;
    TextBox& txtSuiteCode;
    CommandButton& cmdListAll;
    CommandButton& cmdSearchByName;
    Label& lblStatus;
    ScrollBar& VScroll1;
    Frame& fraDirectory;
    Timer& tmrClearStatusAndCode;
    Timer& tmrResetDirectory;
    Timer& tmrSystemTimer;
    Timer& tmrRingerTimer;
    Timer& tmrDoorOpenMessage;
    Timer& tmrWelcomeMessage;
    FamilyOf<CommandButton> cmdStopScreenSaver;
    FamilyOf<CommandButton> cmdHotButton;
    FamilyOf<CommandButton> cmdSearchAlpha;
    FamilyOf<CommandButton> cmdKeypad;
    FamilyOf<Label> lblName;
    FamilyOf<CommandButton> cmdCall;
};

} // namespace vexa
