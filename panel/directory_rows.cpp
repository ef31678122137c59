#include "panel/frm_entravo.h"

#include <numeric>

namespace vexa {

namespace {
constexpr OleColor notHighlighted{OleColor::WindowBackground};
constexpr OleColor highlighted{0x00E0E0E0};
// The rows wholly in sight above the List All and Search buttons, which cover the foot of the
// directory's frame: a building's list scrolls so that its last resident shows on the last of
// them.
constexpr int rowsInView = 8;
// The scroll bar's Value is a 16-bit integer.
constexpr int largestStep = 32767;
} // namespace

void FrmEntravo::ShowAllResidents() {
    if (m_directory.isBuilding())
        strDirectory = m_directory.entries(blnEnglish);
    m_shown.resize(strDirectory.size());
    std::iota(m_shown.begin(), m_shown.end(), 0);
    if (m_directory.isBuilding())
        RangeScrollBar();
    ShowRows();
}

void FrmEntravo::HideAllResidents() {
    for (int r = 0; r < directoryRows; ++r) {
        lblName(r).setVisible(false);
        cmdCall(r).setVisible(false);
    }
}

void FrmEntravo::ClearHighlights() {
    m_highlighted = -1;
    for (int r = 0; r < directoryRows; ++r)
        lblName(r).setBackColor(notHighlighted);
}

// The highlight belongs to the row position, not to the resident it shows; in a building's
// list, which moves through the rows as it scrolls, it stays with the position in the list.
void FrmEntravo::HighlightResident(int row) {
    ClearHighlights();
    lblName(row).setBackColor(highlighted);
    m_highlighted = m_firstShown + row;
}

// Row `row` shows the resident at its position in the list shown.
void FrmEntravo::ShowRow(int row) {
    const DirectoryEntry& entry = strDirectory[static_cast<std::size_t>(m_shown[m_firstShown + row])];
    lblName(row).setVisible(true);
    cmdCall(row).setVisible(true);
    lblName(row).setCaption(entry.code + entry.name);
}

// Every row shows its resident, and a row past the end of the list is hidden.
void FrmEntravo::ShowRows() {
    for (int r = 0; r < directoryRows; ++r) {
        if (m_firstShown + r < static_cast<int>(m_shown.size())) {
            ShowRow(r);
        } else {
            lblName(r).setVisible(false);
            cmdCall(r).setVisible(false);
        }
    }
}

void FrmEntravo::PaintHighlight() {
    for (int r = 0; r < directoryRows; ++r)
        lblName(r).setBackColor(m_firstShown + r == m_highlighted ? highlighted : notHighlighted);
}

// A building's list scrolls a row at a time: an arrow moves one row and the track a page, in
// steps of several rows only when the list is longer than the bar's 16-bit Value can count.
// The bar keeps the demonstration's way round: the top is 0 and down is more negative.
void FrmEntravo::RangeScrollBar() {
    const int lastFirst = std::max(0, static_cast<int>(m_shown.size()) - rowsInView);
    m_rowsPerStep = std::max(1, (lastFirst + largestStep - 1) / largestStep);
    const int steps = (lastFirst + m_rowsPerStep - 1) / m_rowsPerStep;
    VScroll1.setRange(-steps, 1, std::max(1, (rowsInView - 1) / m_rowsPerStep));
    m_firstShown = std::min(lastFirst, -VScroll1.value() * m_rowsPerStep);
}

} // namespace vexa
