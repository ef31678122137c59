#include "panel/frm_entravo.h"
#include "panel/timings.h"

namespace vexa {

void FrmEntravo::cmdCall_Click(int Index) {
    DialResident(Index);
    HighlightResident(Index);
}

void FrmEntravo::lblName_Click(int Index) {
    HighlightResident(Index);
}

void FrmEntravo::cmdSearchAlpha_Click(int Index) {
    SearchByLetter(QString::number(Index));
}

void FrmEntravo::cmdListAll_Click() {
    ClearHighlights();
    fraSearchAlphaButtons.setVisible(false);
    ShowAllResidents();
    ApplyLanguage();
}

void FrmEntravo::cmdSearchByName_Click() {
    ClearHighlights();
    fraSearchAlphaButtons.setVisible(true);
    fraInstructions.setVisible(false);
    picAlphaSearchInstructionsFrench.setVisible(!blnEnglish);
    picAlphaSearchInstructionsEnglish.setVisible(blnEnglish);
}

void FrmEntravo::VScroll1_Change() {
    fraDirectory.setTop(static_cast<float>(VScroll1.value()));
}

void FrmEntravo::SearchByLetter(const QString& letterText) {
    HideAllResidents();
    fraSearchAlphaButtons.setVisible(false);
    ApplyLanguage();
    fraDirectory.setTop(120);
    // Moves the frame to 0 only when the bar was away from the top (Change runs inside).
    VScroll1.setValue(0);

    // An exact comparison of character codes: the surname's first letter follows the
    // name's leading space.
    const int letter = letterText.toInt() + 65;
    int n = 0;
    for (int j = 0; j < directoryRows; ++j) {
        const QString& name = strDirectory[j].name;
        if (name.size() > 1 && name.at(1).unicode() == letter) {
            lblName(n).setVisible(true);
            cmdCall(n).setVisible(true);
            lblName(n).setCaption(strDirectory[j].code + name);
            ++n;
        }
    }
    tmrResetDirectory.setEnabled(true);
    tmrResetDirectory.setInterval(timing::searchReset);
}

void FrmEntravo::DialResident(int row) {
    blnStarMode = false; // a resident's code, never an access code
    txtSuiteCode.setText(lblName(row).caption().mid(1, 4));
}

} // namespace vexa
