# shellcheck shell=bash
# Sourced by run.sh and run-building.sh: runs a fuzzer that is built, then minimises its
# corpus with what the run found.
#   run_and_merge FUZZER SECONDS CORPUS CRASHES BUILD INPUTS...
# The array `limits` holds the libFuzzer options of both the run and the merge (-max_len=N
# first, input size and memory), `steering` those of the run alone (dictionary, value profile).
# INPUTS are read only: seeds and inputs made for the run. On a crash it prints the report and
# exits with the fuzzer's status.
# shellcheck disable=SC2154 # limits and steering are the caller's
run_and_merge() {
    local fuzzer=$1 seconds=$2 corpus=$3 crashes=$4 build=$5
    shift 5
    local max_len=${limits[0]#-max_len=}
    count() { find "$1" -type f | wc -l; }
    kib() { du -sk --apparent-size "$1" | cut -f1; }

    # New finds go to a fresh directory; the committed corpus and the seeds are read only.
    local found=$build/found log=$build/fuzz.log status=0
    rm -rf "$found"
    mkdir -p "$found"
    echo "== fuzzing for ${seconds}s (log: $log)"
    "$fuzzer" -max_total_time="$seconds" "${limits[@]}" "${steering[@]}" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$found" "$corpus" "$@" >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+.*(INITED|DONE)|^Done [0-9]+ runs|^stat::' "$log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$log"
        echo "== the fuzzer stopped with status $status; the input is in $crashes/:"
        find "$crashes" -type f -newer "$fuzzer"
        exit "$status"
    fi

    echo "== merging"
    local merged=$build/merged before
    rm -rf "$merged"
    mkdir -p "$merged"
    before=$(($(count "$corpus") + $(count "$found")))
    "$fuzzer" -merge=1 "${limits[@]}" "$merged" "$corpus" "$found" "$@" >"$build/merge.log" 2>&1
    grep -E '^MERGE-OUTER: [0-9]+ new files' "$build/merge.log" || true
    find "$merged" -type f -size +"${max_len}"c -delete
    find "$corpus" -type f -delete
    cp "$merged"/* "$corpus/" 2>/dev/null || true
    echo "corpus before merge: $before files (committed + found this run)"
    echo "corpus after merge:  $(count "$corpus") files, $(kib "$corpus") KiB"
}
