#include "panel/frm_entravo.h"
#include "panel/language_texts.h"
#include "panel/prompts.h"
#include "panel/timings.h"

namespace vexa {

// The call is acted out by a chain of one-shot timers, each started by the stage before (their
// lengths are in timings.h). There is no stage variable: the stage is whichever timer counts.

void FrmEntravo::tmrRingerTimer_Timer() {
    ShowStatus(PanelText::Ringing);
    PlayPrompt(PanelPrompt::Ringback);
    tmrWelcomeMessage.setEnabled(true);
    tmrWelcomeMessage.setInterval(timing::ringingToConnected);
    tmrRingerTimer.setEnabled(false);
}

void FrmEntravo::tmrWelcomeMessage_Timer() {
    if (blnConciergeCall) {
        PlayPrompt(PanelPrompt::ConciergeAnswer);
        tmrDoorOpenMessage.setInterval(timing::conciergeConnectedToGranted);
        tmrDoorOpenMessage.setEnabled(true);
        blnConciergeCall = false;
    } else {
        PlayPrompt(PanelPrompt::Answer);
        tmrDoorOpenMessage.setInterval(timing::connectedToGranted);
        tmrDoorOpenMessage.setEnabled(true);
    }
    tmrWelcomeMessage.setEnabled(false);
    ShowStatus(PanelText::Connected);
}

void FrmEntravo::tmrDoorOpenMessage_Timer() {
    tmrDoorOpenMessage.setEnabled(false);
    if (m_pinLength > 0) {
        // A building's door opens for the resident's key or an access code alone, and says so only
        // when it did: the acted call releases nothing, and ends here.
        ShowStatus(PanelText::Idle);
    } else {
        PlayPrompt(PanelPrompt::Granted);
        ShowStatus(PanelText::AccessGranted);
    }
    tmrResetDirectory.setInterval(timing::grantedToDirectoryReset);
    tmrResetDirectory.setEnabled(true);
}

void FrmEntravo::tmrResetDirectory_Timer() {
    ShowAllResidents();
    ClearHighlights();
    tmrResetDirectory.setEnabled(false);
    ShowStatus(PanelText::Idle);
}

void FrmEntravo::tmrClearStatusAndCode_Timer() {
    txtSuiteCode.setText(QString()); // leaves the dialled digits in varDialedCode
    ShowStatus(PanelText::Idle);
    tmrClearStatusAndCode.setEnabled(false);
}

} // namespace vexa
