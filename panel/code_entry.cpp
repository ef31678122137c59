#include "panel/directory.h"
#include "panel/frm_entravo.h"
#include "panel/language_texts.h"
#include "panel/prompts.h"
#include "panel/timings.h"

namespace vexa {

void FrmEntravo::cmdKeypad_Click(int Index) {
    PressKey(Index);
}

void FrmEntravo::PressKey(int Index) {
    QString digitPromptName;
    if (!blnStarMode) {
        digitPromptName = digitPrompt(Index, blnEnglish);
        varDialedCode += QString::number(Index);
    } else {
        varDialedCode += u'*';
    }
    txtSuiteCode.setText(varDialedCode); // the evaluation runs inside this

    // The key tone, with the state as the evaluation left it: the first key after start-up
    // only arms it, and a key that completed a code leaves it to the outcome's own prompt.
    if (!blnKeyToneArmed)
        blnKeyToneArmed = true;
    else if (!blnStarMode && !digitPromptName.isEmpty())
        PlayPrompt(digitPromptName);
}

void FrmEntravo::cmdStar_Click() {
    varDialedCode += u'*';
    txtSuiteCode.setText(varDialedCode); // evaluated with star mode as it was before this press
    blnStarMode = true;
}

void FrmEntravo::cmdHotButton_Click(int Index) {
    PressHotButton(Index);
}

void FrmEntravo::PressHotButton(int Index) {
    if (Index == 0)
        txtSuiteCode.setText(m_directory.concierge());
}

// Cancel leaves blnKeyToneArmed and blnConciergeCall as they are, on purpose: a concierge call
// cancelled before its answer still has the concierge's greeting owed, and the next call that
// connects plays it (only the answer stage clears the flag).
void FrmEntravo::cmdCancel_Click() {
    ClearHighlights();
    for (Timer* timer : {&tmrClearStatusAndCode, &tmrDoorOpenMessage, &tmrWelcomeMessage, &tmrResetDirectory,
                         &tmrRingerTimer})
        timer->setEnabled(false);
    blnStarMode = false;
    txtSuiteCode.setText(QString());
    varDialedCode.clear();
    ShowStatus(PanelText::Idle);
    PlayPrompt(PanelPrompt::Cleared);
}

void FrmEntravo::txtSuiteCode_Change() {
    const QString text = txtSuiteCode.text();
    // Characters as a visitor sees them: a pasted emoji is one, not two.
    const auto n = text.toUcs4().size();

    const auto startCodeClear = [this] {
        tmrClearStatusAndCode.setEnabled(true);
        tmrClearStatusAndCode.setInterval(timing::codeClear);
    };
    const auto emptyCode = [this] {
        txtSuiteCode.setText(QString()); // the nested evaluation sees an empty box
        varDialedCode.clear();
    };

    if (n == codeLength && !blnStarMode) {
        if (m_directory.accepts(text)) {
            if (text == m_directory.concierge())
                blnConciergeCall = true;
            blnKeyToneArmed = false;
            ShowStatus(PanelText::Dialing);
            PlayPrompt(PanelPrompt::Dial);
            tmrRingerTimer.setInterval(timing::dialingToRinging);
            tmrRingerTimer.setEnabled(true);
            startCodeClear();
        } else {
            blnKeyToneArmed = false;
            ShowStatus(PanelText::WrongNumber);
            PlayPrompt(PanelPrompt::Unlisted);
            emptyCode();
            startCodeClear();
        }
    } else if (n == codeLength) {
        ShowStatus(PanelText::AccessDenied);
        PlayPrompt(PanelPrompt::Denied);
        blnKeyToneArmed = false;
        blnStarMode = false;
        emptyCode();
        startCodeClear();
    } else if (n > codeLength) {
        // This outcome has no French form: it speaks and shows English in both languages.
        PlayPrompt(panelPrompt(PanelPrompt::Unlisted, true));
        lblStatus.setCaption(panelText(PanelText::WrongNumber, true));
        emptyCode();
    }
}

} // namespace vexa
