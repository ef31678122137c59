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
    strDirectory = m_directory.entries(blnEnglish);

    // Each new row goes 10 twips below the one above it, label and button each after its own.
    for (int i = 0; i + 1 < directoryRows; ++i) {
        m_form.loadMember("lblName", i + 1);
        lblName(i + 1).setVisible(true);
        lblName(i + 1).setTop(lblName(i).height() + lblName(i).top() + 10);
        m_form.loadMember("cmdCall", i + 1);
        cmdCall(i + 1).setVisible(true);
        cmdCall(i + 1).setTop(cmdCall(i).height() + cmdCall(i).top() + 10);
    }
    if (m_directory.isBuilding()) {
        ShowAllResidents(); // as many rows as it has residents, and a bar for their number
        return;
    }
    m_shown = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < directoryRows; ++i)
        lblName(i).setCaption(strDirectory[i].code + strDirectory[i].name);
}

void FrmEntravo::UseDirectory(Directory directory) {
    m_directory = std::move(directory);
    ClearHighlights();
    ShowAllResidents();
    VScroll1.setValue(0);
}

} // namespace vexa
