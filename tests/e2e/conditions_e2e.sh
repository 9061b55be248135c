#!/usr/bin/env bash
# End-to-end run of the conditions dialog: AQ2 opposite 543, South's cards
# ended with Ctrl+L, the known counts left at 0, the king placed with West and
# one entry to South; the summary line under the combination and the results
# that follow from it; then Esc back to the entry and out.
#
# Usage: bash conditions_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup conditions "$@"
e2e_write_tty_runner

e2e_start

tmx send-keys -t e2e 1
wait_for_text '"Enter" confirms, "Ctrl+K" known cards, "Ctrl+L" conditions'
tmx send-keys -t e2e -l AQ2
wait_for_left 4 "North: AQ2"
tmx send-keys -t e2e Enter
wait_for_left 5 "South:"
tmx send-keys -t e2e -l 543
wait_for_left 5 "South: 543"
tmx send-keys -t e2e C-l
wait_for_left 6 "Known Cards West:  0"
tmx send-keys -t e2e Enter
wait_for_left 7 "Known Cards East:  0"
tmx send-keys -t e2e Enter
wait_for_left 8 "West length: any"
tmx send-keys -t e2e Enter
wait_for_left 9 "West has:"
tmx send-keys -t e2e -l k
wait_for_left 9 "West has: K"
tmx send-keys -t e2e Enter
wait_for_left 10 "East has:"
tmx send-keys -t e2e Enter
wait_for_left 11 "Entries North: unlimited"
tmx send-keys -t e2e Enter
wait_for_left 12 "Entries South: unlimited"
tmx send-keys -t e2e -l 1
wait_for_left 12 "Entries South: 1"
tmx send-keys -t e2e Enter
wait_for_left 13 "Start in: either"
tmx send-keys -t e2e Enter

# The king onside: cash the ace, then lead towards the queen.
wait_for_text "select a line [A]"
shot=$(screen)
expect_left "$shot" 4 "North: AQ2"
expect_left "$shot" 5 "South: 543"
expect_left "$shot" 8 "Conditions: West has K; entries S 1"
expect_left "$shot" 9 ""
expect_left "$shot" 10 "Goal Succ prob Tricks Line"
expect_left "$shot" 11 "  2  100.0000%        [A]"
# Only the layouts with the king West's are in the panel.
[[ "$(cols_of "$shot" 3 41 80)" == "K      - JTxxxx  0.9689% 2" ]] ||
  fail "the first class is not West's bare king"

tmx send-keys -t e2e Escape
wait_for_gone "Goal Succ prob Tricks Line"
wait_for_text "enter cards [AKQJT98765432 x]"
e2e_quit_from_entry

touch "$WORK/release"
echo "conditions end-to-end: ok"
