#!/usr/bin/env bash
# tools/group-job.sh against a reused number: a job that has ended, then a stranger with a group
# of its own given the number the job's leader had, were it free; the exit trap's stop must
# leave the stranger alone. Run in a PID namespace of its own, where the next PID can be
# chosen (ns_last_pid) and whose processes all end with it.
# Usage: group-job-test.sh [GROUP-JOB-SCRIPT]   (tools/group-job.sh unless told another)
# shellcheck source=root-check.sh
source "$(dirname "$0")/root-check.sh"
require_root "it makes a PID namespace and chooses the next PID"
# shellcheck disable=SC2016 # the namespace's shell expands them
unshare --pid --fork --mount-proc --kill-child bash -euo pipefail -c '
  source "$1"
  work=$(mktemp -d)
  trap "rm -rf \"\$work\"" EXIT
  start_group_job "$work" true
  wait_group_job
  echo $((group_job_leader - 1)) >/proc/sys/kernel/ns_last_pid
  setsid sleep 60 &
  stranger=$!
  until [ "$(ps -o pgid= -p "$stranger" | tr -d " ")" = "$stranger" ]; do sleep 0.05; done # its own group
  stop_group_job
  sleep 0.5
  if ! kill -0 "$stranger" 2>/dev/null; then
    echo "group-job-test: the job (leader $group_job_leader) was stopped after it ended, and the signal" \
      "reached a stranger with a group of its own, $stranger" >&2
    exit 1
  fi
  echo "group job: stopped after it ended, its leader $group_job_leader still held the number; the stranger" \
    "($stranger) lives"
' group-job-test "${1:-tools/group-job.sh}"
