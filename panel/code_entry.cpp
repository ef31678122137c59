#include "panel/directory.h"
#include "panel/door_access.h"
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
        if (m_pinLength > 0)
            m_pin += char('0' + Index);
    }
    txtSuiteCode.setText(varDialedCode); // the evaluation runs inside this

    // The key tone, with the state as the evaluation left it: the first key after start-up
    // only arms it, and a key that completed a code leaves it to the outcome's own prompt.
    if (!blnKeyToneArmed)
        blnKeyToneArmed = true;
    else if (!blnStarMode && !digitPromptName.isEmpty())
        PlayPrompt(digitPromptName);

    // The access code's last digit, once the key is wholly handled: its outcome is an input of its
    // own in the trace, which a replay acts out in the same place.
    if (m_pinLength > 0 && blnStarMode && m_pin.size() == m_pinLength)
        m_checkAccessCode(std::exchange(m_pin, QByteArray()));
}

void FrmEntravo::cmdStar_Click() {
    m_pin.clear(); // an access code begins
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
    m_pin.clear();
    if (std::exchange(m_callUp, false))
        m_hangUp();
    txtSuiteCode.setText(QString());
    varDialedCode.clear();
    ShowStatus(PanelText::Idle);
    PlayPrompt(PanelPrompt::Cleared);
}

void FrmEntravo::txtSuiteCode_Change() {
    const QString text = txtSuiteCode.text();
    // Characters as a visitor sees them: a pasted emoji is one, not two.
    const auto n = text.toUcs4().size();

    if (n == codeLength && !blnStarMode) {
        if (m_directory.accepts(text)) {
            if (text == m_directory.concierge())
                blnConciergeCall = true;
            blnKeyToneArmed = false;
            ShowStatus(PanelText::Dialing);
            PlayPrompt(PanelPrompt::Dial);
            if (m_placeCall) {
                // The call's own events move it on, and its end clears the code.
                tmrClearStatusAndCode.setEnabled(false);
                m_callUp = true;
                m_placeCall(text);
                return;
            }
            tmrRingerTimer.setInterval(timing::dialingToRinging);
            tmrRingerTimer.setEnabled(true);
            StartCodeClear(timing::codeClear);
        } else {
            blnKeyToneArmed = false;
            ShowStatus(PanelText::WrongNumber);
            PlayPrompt(PanelPrompt::Unlisted);
            EmptyCode();
            StartCodeClear(timing::codeClear);
        }
    } else if (blnStarMode && m_pinLength > 0) {
        // An access code: its digits are counted as they come (PressKey); the box holds stars. A
        // box that outgrew the code (typed into) is refused.
        if (n > 1 + m_pinLength)
            AccessCodeAnswered(AccessOutcome::Refused);
    } else if (n == codeLength) {
        AccessCodeAnswered(AccessOutcome::Refused); // the demonstration's star mode opens nothing
    } else if (n > codeLength) {
        // This outcome has no French form: it speaks and shows English in both languages.
        PlayPrompt(panelPrompt(PanelPrompt::Unlisted, true));
        lblStatus.setCaption(panelText(PanelText::WrongNumber, true));
        EmptyCode();
    }
}

void FrmEntravo::UseAccessCodes(int pinLength, std::function<void(const QByteArray&)> check) {
    m_pinLength = pinLength;
    m_checkAccessCode = std::move(check);
}

void FrmEntravo::AccessCodeAnswered(AccessOutcome outcome) {
    m_pin.clear();
    switch (outcome) {
    case AccessOutcome::Opened:
        ShowStatus(PanelText::AccessGranted);
        PlayPrompt(PanelPrompt::Granted);
        break;
    case AccessOutcome::NotOpened:
        ShowStatus(PanelText::DoorNotOpened);
        PlayPrompt(PanelPrompt::DoorNotOpened);
        break;
    case AccessOutcome::Refused:
    case AccessOutcome::LockedOut:
        ShowStatus(PanelText::AccessDenied);
        PlayPrompt(PanelPrompt::Denied);
        break;
    }
    blnKeyToneArmed = false;
    blnStarMode = false;
    EmptyCode();
    StartCodeClear(timing::codeClear);
}

void FrmEntravo::EmptyCode() {
    txtSuiteCode.setText(QString()); // the nested evaluation sees an empty box
    varDialedCode.clear();
}

// The status line and the code box return to idle after `ms`.
void FrmEntravo::StartCodeClear(int ms) {
    tmrClearStatusAndCode.setEnabled(true);
    tmrClearStatusAndCode.setInterval(ms);
}

} // namespace vexa
