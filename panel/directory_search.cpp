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
    if (!m_directory.isBuilding()) {
        fraDirectory.setTop(static_cast<float>(VScroll1.value()));
        return;
    }
    // A building's list moves through the rows, which stay where they are.
    fraDirectory.setTop(0);
    RangeScrollBar();
    ShowRows();
    PaintHighlight();
}

void FrmEntravo::SearchByLetter(const QString& letterText) {
    // The letter's residents, counted in the order of the list: the letter button's caption,
    // "A" for 0 to "Z" for 25.
    const QChar letter(letterText.toInt() + 65);
    if (m_directory.isBuilding())
        strDirectory = m_directory.entries(blnEnglish);
    m_shown.clear();
    for (int j = 0; j < static_cast<int>(strDirectory.size()); ++j)
        if (strDirectory[static_cast<std::size_t>(j)].letter == letter)
            m_shown.push_back(j);
    if (m_directory.isBuilding())
        RangeScrollBar();

    HideAllResidents();
    fraSearchAlphaButtons.setVisible(false);
    ApplyLanguage();
    fraDirectory.setTop(120);
    // Moves the frame to 0 only when the bar was away from the top (Change runs inside).
    VScroll1.setValue(0);

    m_firstShown = 0;
    for (int n = 0; n < std::min(directoryRows, static_cast<int>(m_shown.size())); ++n)
        ShowRow(n);
    tmrResetDirectory.setEnabled(true);
    tmrResetDirectory.setInterval(timing::searchReset);
}

void FrmEntravo::DialResident(int row) {
    blnStarMode = false; // a resident's code, never an access code
    txtSuiteCode.setText(lblName(row).caption().mid(1, 4));
}

} // namespace vexa
