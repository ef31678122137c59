#!/usr/bin/env bash
# A visitor at the real panel, in a real X server: "English" on the screensaver, "Search By
# Name", "F", then the Call button of row 1 (Folland, 1301). The panel's --trace on standard
# output must then show the dial: the code, "Dialing..." and the dial prompt.
#
# Usage: letter_search_call.sh PATH-TO-vexa-panel
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -u

panel=${1:?usage: letter_search_call.sh PATH-TO-vexa-panel}

# shellcheck source=tests/app/real_window.sh
. "$(dirname "$0")/real_window.sh"
open_window "$panel"

touch "cmdStopScreenSaver(0)"
touch "cmdSearchByName"
touch "cmdSearchAlpha(5)" # "F"
traced '"set":"lblName(1).Caption","v":" 1301 Folland, Vera"' || fail "row 1 does not show Folland after \"F\""
# After a search the rows stand a few pixels lower than at start, still well inside the button.
touch "cmdCall(1)"

# After the touch on row 1's Call button: the code, the status line, the prompt, in this order.
dial_order() {
    sed -n '/"in":"Click","el":"cmdCall(1)"/,$p' "$work/trace" | awk '
        /"set":"txtSuiteCode.Text","v":"1301"/ && step == 0 { step = 1 }
        /"set":"lblStatus.Caption","v":"Dialing..."/ && step == 1 { step = 2 }
        /"prompt":"\\\\en-dial.wav"/ && step == 2 { step = 3 }
        END { exit step == 3 ? 0 : 1 }'
}
within 10 dial_order || fail "no 1301, \"Dialing...\" and \\en-dial.wav after the Call button"

echo "passed: row 1 after \"F\" dialled 1301: \"Dialing...\" and \\en-dial.wav"
exit 0
