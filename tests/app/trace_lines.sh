# Sourced by the tests that compare two traces of one visit (--trace, --replay).
#
#   comparable TRACE [FOLDER]   the trace's whole lines, without their times and without the
#                               clock's ticks and captions, and with FOLDER/ cut from the prompts'
#                               paths: what two runs of the same visit must share, line for line.
#
# The clock follows the wall clock: its texts differ from run to run, and a tick that a busy
# machine ran late stands after an input in one run but at its own time in another.
comparable() {
    local folder=${2:-}
    grep -- '}$' "$1" |
        sed -E -e 's/^\{"t":[0-9]+,/{/' ${folder:+-e "s#${folder}/##g"} |
        grep -v -e '"set":"lblSystemTime\.Caption"' -e '"el":"tmrSystemTimer"'
}
