# shellcheck shell=bash
# Sourced by tools/check.sh: a job run in a process group of its own, which the caller may stop
# at any moment, on any path (its exit trap), without ever signalling a group that is not its.
#
# A group is signalled by its number, which is its leader's PID, and that number is the job's
# only while some process of the group still holds it: once the leader has ended and been
# reaped, and the rest of the group with it, the kernel may give the number to a new process,
# which may lead a group of its own (setsid), and the signal meant for the job would reach it.
# Bash reaps its children as they end, not when the script waits for them, so the script
# cannot tell from $! whether the number is still the job's. Instead the leader outlives the
# job: it runs it, hands its status over a FIFO, and then waits for the script to end (its
# standard input is a FIFO the script holds open, closed once the script, and what it started
# that inherited it, have ended, on any path, SIGKILL included), so that while the script runs,
# its trap signals a group whose leader is there.

# start_group_job FOLDER COMMAND...: starts COMMAND, its input /dev/null and its output in
# FOLDER/log, in a group led by group_job_leader. FOLDER is the caller's own (mktemp -d).
start_group_job() {
  local folder=$1
  shift
  mkfifo "$folder/hold" "$folder/done"
  # shellcheck disable=SC2016 # the leader's own shell expands them
  setsid bash -c '"$@" </dev/null >"$0/log" 2>&1; echo $?; exec cat >/dev/null' "$folder" "$@" \
    <"$folder/hold" >"$folder/done" &
  group_job_leader=$!
  # Opened in the order the leader opens them, each open waiting for the other end. The first
  # is never written: held open, it keeps the leader there until this shell ends.
  # shellcheck disable=SC2034
  exec {group_job_hold}>"$folder/hold" {group_job_done}<"$folder/done"
}

# wait_group_job: waits for the job to end, with its exit status (1 if its leader was killed
# first). The leader stays.
wait_group_job() {
  local status
  read -r status <&"$group_job_done" || return 1
  return "$status"
}

# stop_group_job: stops the job's group, leader included; nothing when none was started.
stop_group_job() {
  [ -z "${group_job_leader:-}" ] || kill -TERM -- "-$group_job_leader" 2>/dev/null || true
}
