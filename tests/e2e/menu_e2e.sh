#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal: About screen, main
# menu, help notice, back to the menu, Esc ends the run and the terminal is as
# it was. Also: without a terminal the program refuses to start.
#
# Usage: bash menu_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup menu "$@"

# --- Without a terminal: a message on standard error and exit status 1. ---
set +e
"$BIN" </dev/null >"$WORK/notty.out" 2>"$WORK/notty.err"
status=$?
echo "" | "$BIN" >/dev/null 2>"$WORK/pipe.err"
pipe_status=$?
set -e
[[ $status -eq 1 ]] || fail "without a terminal the exit status was $status, expected 1"
[[ -s "$WORK/notty.err" ]] || fail "without a terminal nothing was written to standard error"
[[ ! -s "$WORK/notty.out" ]] || fail "without a terminal something was written to standard output"
[[ $pipe_status -eq 1 && -s "$WORK/pipe.err" ]] || fail "with a pipe as input: status $pipe_status"

# --- In an 80x25 terminal. ---
# The runner records the terminal modes before and after the program, and its
# exit status, then keeps the pane open (bounded) so that the terminal can be
# inspected after the program ended.
cat >"$WORK/run.sh" <<'EOF'
#!/usr/bin/env bash
stty -a >stty.before 2>&1
"$1"
echo $? >exit.status
stty -a >stty.after 2>&1
for ((i = 0; i < 300; i++)); do [[ -e release ]] && exit 0; sleep 0.1; done
EOF

pane() { tmx display-message -p -t e2e "$1"; }

wait_for_exit() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s "$WORK/stty.after" ]] && return 0
    sleep 0.1
  done
  fail "the program did not end"
}

tmx -f "$WORK/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$WORK" \
  "bash '$WORK/run.sh' '$BIN'"
[[ "$(pane '#{pane_width}x#{pane_height}')" == "80x25" ]] ||
  fail "pane is $(pane '#{pane_width}x#{pane_height}'), expected 80x25"

wait_for_text "Evaluation of suit combinations in Bridge"
wait_for_text 'press "Enter" to continue'
[[ "$(pane '#{alternate_on}')" == 1 ]] || fail "the program does not use the alternate screen"

tmx send-keys -t e2e Enter
wait_for_text "Select one of the following options"
wait_for_text '6. About'
wait_for_gone "Evaluation of suit combinations in Bridge"

tmx send-keys -t e2e 4
wait_for_text 'QuorvaneHelp.txt'
wait_for_gone "Select one of the following options"

# An arrow key is one key: it leaves the notice and nothing of it is left over
# for the menu.
tmx send-keys -t e2e Up
wait_for_text "Select one of the following options"
wait_for_gone 'QuorvaneHelp.txt'

tmx send-keys -t e2e 6
wait_for_text "Evaluation of suit combinations in Bridge"
tmx send-keys -t e2e Escape  # back to the menu, as Enter
wait_for_text "Select one of the following options"
wait_for_gone "Evaluation of suit combinations in Bridge"

tmx send-keys -t e2e Escape
wait_for_exit

[[ "$(cat "$WORK/exit.status")" == 0 ]] || fail "exit status $(cat "$WORK/exit.status"), expected 0"
[[ "$(pane '#{alternate_on}')" == 0 ]] || fail "the alternate screen was not left"
[[ "$(pane '#{cursor_flag}')" == 1 ]] || fail "the cursor was left hidden"
diff -u "$WORK/stty.before" "$WORK/stty.after" >&2 || fail "the terminal modes were not restored"
if tmx capture-pane -p -t e2e | grep -qE "Select one of the following|Er lekt geheugen"; then
  fail "the program's screen is still shown after the end"
fi
[[ ! -e "$WORK/Quorvane.txt" ]] || fail "Quorvane.txt was written without an analysis"

touch "$WORK/release"  # lets the runner end before the server goes

echo "menu end-to-end: ok"
