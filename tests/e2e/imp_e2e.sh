#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal: the IMP analysis of
# AKQ2 opposite 543 in 4 spades. The contract dialogs in their order, the
# tricks-needed limits 1 and 10, the contract summary, and the "max &
# imp-best" line of the results table on the real screen; Esc in a contract
# dialog goes back to the entry without a calculation.
#
# Usage: bash imp_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup imp "$@"
e2e_write_runner

e2e_start

tmx send-keys -t e2e 3
e2e_enter_hands AKQ2 543

# The contract, then doubled, vulnerable and tricks needed, one row each.
wait_for_text "choose contract with arrows up and down"
wait_for_left 6 "Contract: 1♣"
tmx send-keys -t e2e 4
wait_for_left 6 "Contract: 4♣"
tmx send-keys -t e2e S
wait_for_left 6 "Contract: 4♠"
tmx send-keys -t e2e Enter
wait_for_text "choose No/Doubled/Redoubled with arrows right and left"
wait_for_left 7 "Doubled: No"
tmx send-keys -t e2e Enter
wait_for_text "choose Yes/No with space bar"
wait_for_left 8 "Vulnerable: No"
tmx send-keys -t e2e Enter
wait_for_text "choose tricks needed from suit for contract"
wait_for_left 9 "Tricks needed:  1"

# From 1 (4 cards + level 4 - 7) to 10 (level 4 + 6), and no further.
for ((i = 0; i < 12; i++)); do tmx send-keys -t e2e Right; done
wait_for_left 9 "Tricks needed: 10"
for ((i = 0; i < 12; i++)); do tmx send-keys -t e2e Left; done
wait_for_left 9 "Tricks needed:  1"
for ((i = 0; i < 3; i++)); do tmx send-keys -t e2e Right; done
wait_for_left 9 "Tricks needed:  4"
tmx send-keys -t e2e Enter

wait_for_text "select a line [A]"
shot=$(screen)
expect_left "$shot" 4 "North: AKQ2"
expect_left "$shot" 5 "South: 543"
expect_left "$shot" 6 "Contract: 4♠"
expect_left "$shot" 7 "Tricks needed: 4"
expect_left "$shot" 8 ""
expect_left "$shot" 9 "Goal Succ prob Tricks Line"
expect_left "$shot" 10 "  4   35.5280%        [A]"
expect_left "$shot" 11 "max & imp-best 3.3553 [A]"
expect_left "$shot" 12 ""
grep -qF "Doubled:" <<<"$shot" && fail "the dialogs were not cleared before the summary"

# Back to the entry; the second combination offers the contract of the first,
# and Esc in the doubled dialog goes back to the entry with no calculation.
tmx send-keys -t e2e Escape
wait_for_gone "Goal Succ prob Tricks Line"
wait_for_left 4 "North: AKQ2"
tmx send-keys -t e2e Enter
wait_for_left 5 "South: 543"
tmx send-keys -t e2e Enter
wait_for_left 6 "Contract: 4♠"
tmx send-keys -t e2e Enter
wait_for_left 7 "Doubled: No"
tmx send-keys -t e2e Escape
wait_for_text "enter cards [AKQJT98765432 x]"
wait_for_left 4 "North: AKQ2"
wait_for_left 6 ""
screen | grep -qF "Quorvane is calculating" && fail "a calculation was started"
screen | grep -qF "Goal Succ prob" && fail "a results table was shown"

# Esc empties North, Esc leaves the entry, Esc ends the run.
tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"
tmx send-keys -t e2e Escape
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/exit.status" 2>/dev/null)" == 0 ]] || fail "the program did not end with status 0"

touch "$WORK/release"
echo "imp end-to-end: ok"
