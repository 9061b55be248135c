#!/usr/bin/env bash
# End-to-end run of the real binary on unusual input: an unfinished escape
# sequence that must not swallow the Enter after it, typing on the screen that
# refuses an impossible combination (nothing is echoed, the hands stay in
# view, Esc goes back to them), and 100,000 Esc bytes pasted at once on the
# About screen (each one a step back: to the menu, then out, and the run ends
# cleanly with the terminal restored).
#
# Usage: bash input_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup input "$@"
e2e_write_tty_runner
e2e_start

# --- An unfinished sequence ends at the Enter inside it: Enter starts the analysis. ---
send_bytes '\033[5\r'
wait_for_text "enter cards [AKQJT98765432 x]"

# --- The refusal of an impossible combination ignores what is typed. ---
tmx send-keys -t e2e -l AK
wait_for_left 4 "North: AK"
tmx send-keys -t e2e Enter
wait_for_left 5 "South:"
tmx send-keys -t e2e -l QJ
wait_for_left 5 "South: QJ"
tmx send-keys -t e2e Enter
wait_for_left 7 "N/S need at least 5 cards in suit"
send_bytes "$(printf 'k%.0s' {1..300})"
tmx send-keys -t e2e Up PgDn
sleep 0.5
shot=$(screen)
expect_left "$shot" 4 "North: AK"
expect_left "$shot" 5 "South: QJ"
expect_left "$shot" 7 "N/S need at least 5 cards in suit"
expect_left "$shot" 8 'Press "Enter"'
for row in 9 10 11 12 13 14; do expect_left "$shot" "$row" ""; done

# Esc goes back from the refusal to the hands, as Enter does.
tmx send-keys -t e2e Escape
wait_for_gone "N/S need at least 5 cards in suit"
wait_for_left 4 "North: AK"

# --- Back to the menu: Esc clears North, Esc leaves the entry. ---
tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"

# --- A paste of 100,000 Esc bytes on the About screen: it goes back to the
# menu, the menu ends the run, and what is left of the paste is dropped. ---
tmx send-keys -t e2e 6
wait_for_text 'press "Enter" to continue'
head -c 100000 /dev/zero | tr '\0' '\033' >"$WORK/esc.bin"
tmx load-buffer -b esc "$WORK/esc.bin"
tmx paste-buffer -r -d -b esc -t e2e
WAIT_TRIES=300 wait_for_file exit.status
[[ "$(cat "$WORK/exit.status")" == 0 ]] || fail "exit status $(cat "$WORK/exit.status"), expected 0"
expect_terminal_restored
if screen | grep -qF "Er lekt geheugen"; then fail "a leak was reported"; fi
[[ ! -s "$WORK/stderr.txt" ]] || fail "standard error: $(cat "$WORK/stderr.txt")"

touch "$WORK/release"
