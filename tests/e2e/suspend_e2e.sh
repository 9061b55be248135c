#!/usr/bin/env bash
# End-to-end run of the real binary under an interactive shell with job
# control: Ctrl+Z suspends the program with the terminal given back (normal
# screen, cursor shown, modes as before), `fg` resumes it with the screen drawn
# anew and the keys read one at a time again. Twice, so that the second stop
# works as the first did. Then the run ends cleanly.
#
# Usage: bash suspend_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup suspend "$@"

# Each command is typed at the prompt and waited for through a file it writes.
run_at_prompt() {
  local done_file=$1 command=$2
  rm -f "$WORK/$done_file"
  tmx send-keys -t e2e -l "$command"
  tmx send-keys -t e2e Enter
  wait_for_file "$done_file"
}

# The shell's screen keeps the "Stopped" line of every stop so far.
stops=0
wait_for_stop_line() {
  local i
  for ((i = 0; i < WAIT_TRIES; i++)); do
    (($(screen | grep -c "Stopped") >= stops)) && return 0
    sleep 0.1
  done
  fail "the shell did not report stop $stops"
}

suspend_program() {
  rm -f "$WORK/stty.stopped"
  tmx send-keys -t e2e C-z
  stops=$((stops + 1))
  wait_for_stop_line
  [[ "$(pane_value '#{alternate_on}')" == 0 ]] || fail "stopped, the alternate screen is still on"
  [[ "$(pane_value '#{cursor_flag}')" == 1 ]] || fail "stopped, the cursor is hidden"
  run_at_prompt stty.stopped "stty -g >stty.stopped"
  diff -u "$WORK/stty.before" "$WORK/stty.stopped" >&2 || fail "stopped, the terminal is not as it was"
}

resume_program() {
  tmx send-keys -t e2e -l "fg"
  tmx send-keys -t e2e Enter
  wait_for_text "$1"
  [[ "$(pane_value '#{alternate_on}')" == 1 ]] || fail "resumed, the alternate screen is not on"
}

tmx -f "$WORK/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$WORK" \
  "env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i"
wait_for_text '$'
run_at_prompt stty.before "stty -g >stty.before"
tmx send-keys -t e2e -l "$(printf '%q' "$BIN")"
tmx send-keys -t e2e Enter
wait_for_text 'press "Enter" to continue'
tmx send-keys -t e2e Enter
wait_for_text "Select one of the following options"

suspend_program
wait_for_gone "Select one of the following options"
resume_program "Select one of the following options"
# One key acts at once and is not echoed.
tmx send-keys -t e2e 4
wait_for_text 'QuorvaneHelp.txt'
wait_for_gone "Select one of the following options"

suspend_program
resume_program 'QuorvaneHelp.txt'
tmx send-keys -t e2e Down
wait_for_text "Select one of the following options"
tmx send-keys -t e2e Escape
wait_for_gone "Select one of the following options"

run_at_prompt exit.status 'status=$?; stty -g >stty.after; echo $status >exit.status'
[[ "$(cat "$WORK/exit.status")" == 0 ]] || fail "exit status $(cat "$WORK/exit.status"), expected 0"
[[ "$(pane_value '#{alternate_on}')" == 0 ]] || fail "the alternate screen was not left"
diff -u "$WORK/stty.before" "$WORK/stty.after" >&2 || fail "the terminal modes were not restored"

echo "suspend end-to-end: ok"
