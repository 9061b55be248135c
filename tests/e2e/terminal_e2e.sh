#!/usr/bin/env bash
# End-to-end runs of the real binary on what can happen to its terminal and
# process: a file-size limit signal is ignored; Ctrl+C, SIGTERM and SIGSEGV end
# the run with the terminal restored; a terminal that hangs up, with or without
# a SIGHUP to the program, ends the run the ordinary way with status 1.
#
# Usage: bash terminal_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup terminal "$@"

program_pid() { cat "$WORK/program.pid"; }

new_run() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -f "$WORK"/{exit.status,stty.before,stty.after,program.pid,stderr.txt,release}
}

expect_status() {
  wait_for_file exit.status
  [[ "$(cat "$WORK/exit.status")" == "$1" ]] ||
    fail "$2: exit status $(cat "$WORK/exit.status"), expected $1"
}

# --- SIGXFSZ does not end the run. ---
e2e_write_tty_runner
new_run
e2e_start
kill -XFSZ "$(program_pid)"
tmx send-keys -t e2e 4
wait_for_text 'QuorvaneHelp.txt'
kill -0 "$(program_pid)" 2>/dev/null || fail "SIGXFSZ ended the run"
[[ ! -e "$WORK/exit.status" ]] || fail "SIGXFSZ ended the run"

# --- Ctrl+C, SIGTERM and a fault end the run, and the terminal is restored. ---
tmx send-keys -t e2e C-c
expect_status 130 "Ctrl+C"
expect_terminal_restored
touch "$WORK/release"

for signal in TERM:143 SEGV:139; do
  new_run
  e2e_start
  tmx send-keys -t e2e 1
  wait_for_text "enter cards [AKQJT98765432 x]"
  kill "-${signal%%:*}" "$(program_pid)"
  expect_status "${signal##*:}" "SIG${signal%%:*}"
  expect_terminal_restored
  touch "$WORK/release"
done

# --- The terminal hangs up while a key is awaited. ---
# The runner outlives the pane (it ignores SIGHUP) to record the status.
# Arguments after the program are a command to run it with.
cat >"$WORK/run.sh" <<'RUN'
#!/usr/bin/env bash
trap '' HUP
program=$1
shift
"$@" "$program" 2>stderr.txt
echo $? >exit.status
RUN
# Without setsid the program gets SIGHUP; in a session of its own it only
# finds that the terminal reads no more.
for prefix in "" "setsid -w"; do
  new_run
  # shellcheck disable=SC2086
  e2e_start $prefix
  tmx send-keys -t e2e 1
  e2e_enter_hands AKQ2 543
  wait_for_text "select a line"
  tmx kill-session -t e2e
  expect_status 1 "hang-up (${prefix:-SIGHUP})"
  # The ordinary end: every screen went back on Esc, the leak check ran.
  [[ "$(cat "$WORK/stderr.txt")" == "quorvane: the terminal went away; the run ended." ]] ||
    fail "hang-up (${prefix:-SIGHUP}): standard error: $(cat "$WORK/stderr.txt")"
done

echo "terminal end-to-end: ok"
