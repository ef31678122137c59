#include "panel/frm_entravo.h"

namespace vexa {

namespace {
constexpr OleColor notHighlighted{OleColor::WindowBackground};
constexpr OleColor highlighted{0x00E0E0E0};
} // namespace

void FrmEntravo::ShowAllResidents() {
    for (int r = 0; r < directoryRows; ++r) {
        lblName(r).setVisible(true);
        cmdCall(r).setVisible(true);
        lblName(r).setCaption(strDirectory[r].code + strDirectory[r].name);
    }
}

void FrmEntravo::HideAllResidents() {
    for (int r = 0; r < directoryRows; ++r) {
        lblName(r).setVisible(false);
        cmdCall(r).setVisible(false);
    }
}

void FrmEntravo::ClearHighlights() {
    for (int r = 0; r < directoryRows; ++r)
        lblName(r).setBackColor(notHighlighted);
}

// The highlight belongs to the row position, not to the resident it shows.
void FrmEntravo::HighlightResident(int row) {
    ClearHighlights();
    lblName(row).setBackColor(highlighted);
}

} // namespace vexa
