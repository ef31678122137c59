#!/usr/bin/env bash
# Shows that a change leaves the panel's behaviour as it was: random visits (seeds 1 to 20 by
# default) are recorded by the random-touch rig, then replayed with `--replay --fast` by two
# builds of the program, and the two traces of each must be byte for byte the same, apart from
# the clock's time-of-day texts and the program's folder.
#   bash tools/compare-replays.sh OLD_BUILD_DIR NEW_BUILD_DIR [FIRST_SEED LAST_SEED [INPUTS]]
# Each build folder holds vexa-panel and its files as the build leaves them; the recordings are
# made with NEW_BUILD_DIR's random_touches_test. Extra options for both programs (a building
# file, say) go in VEXA_REPLAY_OPTIONS.
set -euo pipefail
old=$1 new=$2 first=${3:-1} last=${4:-20} inputs=${5:-1100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rig=$(find "$new" -name random_touches_test -type f -perm -u+x | head -n 1)
[ -n "$rig" ] || { echo "compare-replays: no random_touches_test in $new" >&2; exit 2; }

# replay BUILD RECORDING: the program's trace with the clock's captions and its folder blanked.
replay() {
  # shellcheck disable=SC2086
  QT_QPA_PLATFORM=offscreen "$1/vexa-panel" --replay "$2" --fast ${VEXA_REPLAY_OPTIONS:-} |
    sed -E 's/("set":"lblSystemTime.Caption","v":)"[^"]*"/\1""/; s#"path":"[^"]*/([^/"]*)"#"path":"\1"#'
}

differ=0 lines=0 count=0
for seed in $(seq "$first" "$last"); do
  recording=$work/seed$seed.trace
  VEXA_RANDOM_SEED=$seed VEXA_RANDOM_INPUTS=$inputs VEXA_RANDOM_RECORDING=$recording QT_QPA_PLATFORM=offscreen \
    SDL_AUDIODRIVER=dummy "$rig" --gtest_filter=RandomTouches.EveryInputLeavesThePanelWhole >"$work/rig.log" 2>&1 ||
    { cat "$work/rig.log" >&2; echo "compare-replays: the rig failed on seed $seed" >&2; exit 2; }
  count=$((count + $(grep -c '"in":' "$recording")))
  replay "$old" "$recording" >"$work/old.trace"
  replay "$new" "$recording" >"$work/new.trace"
  lines=$((lines + $(wc -l <"$work/new.trace")))
  if ! cmp -s "$work/old.trace" "$work/new.trace"; then
    echo "seed $seed: the traces differ"
    diff "$work/old.trace" "$work/new.trace" | head -n 10
    differ=$((differ + 1))
  fi
done
echo "compare-replays: seeds $first to $last, $count inputs, $lines trace lines; $differ recordings differ"
[ "$differ" -eq 0 ]
