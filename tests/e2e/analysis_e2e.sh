#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal: a standard analysis
# of AKQ2 opposite 543, the results table row by row on the real screen, Esc
# back to the entry with the holdings kept, Esc to the menu, Esc to the end.
#
# Usage: bash analysis_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup analysis "$@"
e2e_write_runner

e2e_start

tmx send-keys -t e2e 1
wait_for_text "enter cards [AKQJT98765432 x]"
wait_for_left 4 "North:"
tmx send-keys -t e2e -l AKQ2
wait_for_left 4 "North: AKQ2"
tmx send-keys -t e2e Enter
wait_for_left 5 "South:"
tmx send-keys -t e2e -l 543
wait_for_left 5 "South: 543"
tmx send-keys -t e2e Enter

wait_for_text "select a line [A]"
shot=$(screen)
[[ "$(cols_of "$shot" 2 1 40)" == " Suit Combination" ]] || fail "no title on row 2"
[[ "$(whole_of "$shot" 25)" == ' you can always go back with "Esc", or exit by pressing "Esc" a number of times' ]] ||
  fail "no hint on row 25"
expect_left "$shot" 4 "North: AKQ2"
expect_left "$shot" 5 "South: 543"
expect_left "$shot" 6 ""
expect_left "$shot" 7 "Goal Succ prob Tricks Line"
expect_left "$shot" 8 "  4   35.5280%        [A]"
expect_left "$shot" 9 " max           3.3553 [A]"
expect_left "$shot" 10 ""
expect_left "$shot" 15 "Line:"
grep -qF 'press "Esc" for a new combination' <<<"$shot" || fail "no line prompt hint"
grep -qF "Quorvane is calculating" <<<"$shot" && fail "the calculating message is still shown"
# The layout panel on the right half and the deal diagram below.
[[ "$(cols_of "$shot" 2 41 80)" == "West   - East     prob.  A" ]] || fail "no layout panel heading"
[[ "$(cols_of "$shot" 3 41 80)" == "       - JTxxxx  0.7453% 3" ]] || fail "no first layout class"
[[ "$(cols_of "$shot" 18 1 40)" == "              AKQ2" ]] || fail "no North hand in the diagram"
[[ "$(whole_of "$shot" 19)" == "          ?    []    ?" ]] || fail "no defenders in the diagram"
[[ "$(whole_of "$shot" 20)" == "              543" ]] || fail "no South hand in the diagram"

# Esc at the line prompt: back to the entry, which offers the last holdings.
tmx send-keys -t e2e Escape
wait_for_gone "Goal Succ prob Tricks Line"
wait_for_text "enter cards [AKQJT98765432 x]"
wait_for_left 4 "North: AKQ2"
shot=$(screen)
expect_left "$shot" 5 ""
[[ "$(whole_of "$shot" 2)" == " Suit Combination" ]] || fail "the title went, or the layout panel stayed"

# Esc empties North, Esc leaves the entry, Esc ends the run.
tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"
wait_for_gone "Suit Combination"
tmx send-keys -t e2e Escape
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/exit.status" 2>/dev/null)" == 0 ]] || fail "the program did not end with status 0"
screen | grep -qF "Er lekt geheugen" && fail "a leak was reported"
[[ ! -e "$WORK/Quorvane.txt" ]] || fail "Quorvane.txt was written although saving is off"

touch "$WORK/release"
echo "analysis end-to-end: ok"
