#include "panel/directory.h"
#include "panel/frm_entravo.h"
#include "panel/timings.h"

namespace vexa {

void FrmEntravo::Form_Load() {
    lblSystemTime.setCaption(TimeText());
    blnConciergeCall = false;
    for (Timer* timer : {&tmrRingerTimer, &tmrClearStatusAndCode, &tmrDoorOpenMessage, &tmrWelcomeMessage,
                         &tmrResetDirectory})
        timer->setEnabled(false);
    tmrSystemTimer.setEnabled(true);
    tmrSystemTimer.setInterval(timing::clockTick);
    blnEnglish = true;
    strDirectory = residents();

    // Each new row goes 10 twips below the one above it, label and button each after its own.
    for (int i = 0; i + 1 < directoryRows; ++i) {
        m_form.loadMember("lblName", i + 1);
        lblName(i + 1).setVisible(true);
        lblName(i + 1).setTop(lblName(i).height() + lblName(i).top() + 10);
        m_form.loadMember("cmdCall", i + 1);
        cmdCall(i + 1).setVisible(true);
        cmdCall(i + 1).setTop(cmdCall(i).height() + cmdCall(i).top() + 10);
    }
    for (int i = 0; i < directoryRows; ++i)
        lblName(i).setCaption(strDirectory[i].code + strDirectory[i].name);
}

} // namespace vexa
