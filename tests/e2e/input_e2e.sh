#!/usr/bin/env bash
# End-to-end run of the real binary on unusual input: 100,000 Esc bytes pasted
# at once (the program stays alive and answers the next key), an unfinished
# escape sequence that must not swallow the Enter after it, and typing on the
# screen that refuses an impossible combination (nothing is echoed, the hands
# stay in view). The run then ends cleanly with the terminal restored.
#
# Usage: bash input_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup input "$@"
e2e_write_tty_runner
e2e_launch

# --- A paste of 100,000 Esc bytes on the About screen, which only Enter leaves. ---
head -c 100000 /dev/zero | tr '\0' '\033' >"$WORK/esc.bin"
tmx load-buffer -b esc "$WORK/esc.bin"
tmx paste-buffer -r -d -b esc -t e2e
tmx send-keys -t e2e Enter
WAIT_TRIES=300 wait_for_text "Select one of the following options"
[[ ! -e "$WORK/exit.status" ]] || fail "the program ended after the paste"
# Responsive: one key, one screen.
tmx send-keys -t e2e 4
wait_for_text 'QuorvaneHelp.txt'
tmx send-keys -t e2e Up
wait_for_text "Select one of the following options"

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
tmx send-keys -t e2e Escape Up PgDn
sleep 0.5
shot=$(screen)
expect_left "$shot" 4 "North: AK"
expect_left "$shot" 5 "South: QJ"
expect_left "$shot" 7 "N/S need at least 5 cards in suit"
expect_left "$shot" 8 'Press "Enter"'
for row in 9 10 11 12 13 14; do expect_left "$shot" "$row" ""; done

tmx send-keys -t e2e Enter
wait_for_gone "N/S need at least 5 cards in suit"
wait_for_left 4 "North: AK"

# --- Back to the menu and out: Esc clears North, Esc leaves the entry, Esc ends. ---
e2e_quit_from_entry
[[ ! -s "$WORK/stderr.txt" ]] || fail "standard error: $(cat "$WORK/stderr.txt")"

touch "$WORK/release"
echo "input end-to-end: ok"
