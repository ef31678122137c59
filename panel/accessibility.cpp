#include "panel/accessibility.h"

#include "panel/frm_entravo.h"

namespace vexa {

void describeForAssistiveTechnology(FrmEntravo& frm) {
    // Keys, letters and text buttons are named by their captions already.
    frm.cmdHotButton(0).setAccessibleName(QStringLiteral("Concierge"));
    frm.txtSuiteCode.setAccessibleName(QStringLiteral("Suite code"));
    frm.VScroll1.setAccessibleName(QStringLiteral("Directory"));
    // Each new status line is read out; a cleared one, and the clock's every second, are not.
    frm.lblStatus.setStatusLine();
    frm.lblStatus.onCaptionSet([&frm] {
        if (!frm.lblStatus.caption().isEmpty())
            frm.lblStatus.announce();
    });

    // "Call 1301 Folland, Vera": the button's caption, then what its row shows.
    for (int row = 0; row < static_cast<int>(frm.strDirectory.size()); ++row) {
        const auto describe = [&frm, row] {
            frm.cmdCall(row).setAccessibleName(frm.cmdCall(row).caption() + u' ' +
                                               frm.lblName(row).caption().trimmed());
        };
        frm.lblName(row).onCaptionSet(describe);
        frm.cmdCall(row).onCaptionSet(describe);
        describe();
    }
}

} // namespace vexa
