#include "panel/frm_entravo.h"
#include "panel/language_texts.h"

namespace vexa {

// The call is acted out by a chain of one-shot timers, each started by the stage before:
// Dialling (4 s), Ringing (8 s), Connected (4 s, or 8 s for the concierge), Door open, and
// the directory reset 10 s later. There is no stage variable: the stage is whichever timer counts.

void FrmEntravo::tmrRingerTimer_Timer() {
    ShowStatus(PanelText::Ringing);
    PlayPrompt(QStringLiteral("\\ringtone.wav"));
    tmrWelcomeMessage.setEnabled(true);
    tmrWelcomeMessage.setInterval(8000);
    tmrRingerTimer.setEnabled(false);
}

void FrmEntravo::tmrWelcomeMessage_Timer() {
    if (blnConciergeCall) {
        PlayPrompt(QStringLiteral("\\concierge.wav"));
        tmrDoorOpenMessage.setInterval(8000);
        tmrDoorOpenMessage.setEnabled(true);
        blnConciergeCall = false;
    } else {
        PlayPrompt(QStringLiteral("\\answer.wav"));
        tmrDoorOpenMessage.setInterval(4000);
        tmrDoorOpenMessage.setEnabled(true);
    }
    tmrWelcomeMessage.setEnabled(false);
    ShowStatus(PanelText::Connected);
}

void FrmEntravo::tmrDoorOpenMessage_Timer() {
    tmrDoorOpenMessage.setEnabled(false);
    PlayPrompt(PanelPrompt::Granted);
    ShowStatus(PanelText::AccessGranted);
    tmrResetDirectory.setInterval(10000);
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
