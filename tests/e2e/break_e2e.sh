#!/usr/bin/env bash
# End-to-end run of the real binary: Ctrl+C while a combination is being
# calculated stops the calculation and goes back to the entry with the hands
# kept; the program goes on, and Ctrl+C at the entry ends the run with the
# terminal restored.
#
# Usage: bash break_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup break "$@"
e2e_write_tty_runner
e2e_start

# 6 opposite KJ94 takes seconds even on many cores: long enough to be
# stopped.
tmx send-keys -t e2e 1
e2e_enter_hands 6 KJ94
wait_for_text "Quorvane is calculating ..."
tmx send-keys -t e2e C-c
wait_for_text "enter cards [AKQJT98765432 x]"
shot=$(screen)
expect_left "$shot" 4 "North: 6"
grep -qF "Goal Succ prob" <<<"$shot" && fail "the results of a stopped calculation were shown"
[[ ! -e "$WORK/exit.status" ]] || fail "Ctrl+C during the calculation ended the run"

# The program goes on: the hands as they were, then a combination that is
# quick, to its results.
tmx send-keys -t e2e BSpace
wait_for_left 4 "North:"
tmx send-keys -t e2e -l AKQ2
wait_for_left 4 "North: AKQ2"
tmx send-keys -t e2e Enter
wait_for_left 5 "South: J94"  # the king went to North
tmx send-keys -t e2e BSpace BSpace BSpace
wait_for_left 5 "South:"
tmx send-keys -t e2e -l 543
wait_for_left 5 "South: 543"
tmx send-keys -t e2e Enter
wait_for_text "select a line [A]"

# Outside a calculation Ctrl+C ends the run, as before.
tmx send-keys -t e2e C-c
wait_for_file exit.status
[[ "$(cat "$WORK/exit.status")" == 130 ]] || fail "Ctrl+C at the line prompt: status $(cat "$WORK/exit.status")"
expect_terminal_restored
touch "$WORK/release"
echo "break: ok"
