#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal: the IMP analysis of
# AKQ2 opposite 543 in 4 spades. The contract dialogs in their order, the
# tricks-needed limits 1 and 10, the contract summary, and the "max &
# imp-best" line of the results table on the real screen; Esc in a contract
# dialog goes back to the entry without a calculation.
#
# Usage: bash imp_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

BIN=$(realpath "$1")
BUILD_DIR=$(realpath "${2:-.}")
[[ -x "$BIN" ]] || { echo "no executable at $BIN" >&2; exit 1; }

WORK=$(mktemp -d "$BUILD_DIR/e2e-imp.XXXXXX")
# A server of our own, so that parallel runs and the user's tmux never meet.
SOCKET="quorvane-e2e-imp-$$-$RANDOM"
unset TMUX
tmx() { tmux -L "$SOCKET" "$@"; }

cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  tmx capture-pane -p -t e2e >&2 2>/dev/null || true
  echo "----------------" >&2
  exit 1
}

cat >"$WORK/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
set -g default-size 80x25
set -g history-limit 100
EOF
cat >"$WORK/run.sh" <<'EOF'
#!/usr/bin/env bash
"$1"
echo $? >exit.status
for ((i = 0; i < 300; i++)); do [[ -e release ]] && exit 0; sleep 0.1; done
EOF

screen() { tmx capture-pane -p -t e2e 2>/dev/null; }
# Columns FROM to TO of a row (1-based) of a captured screen, trailing blanks
# removed.
cols_of() { sed -n "${2}p" <<<"$1" | cut -c"$3-$4" | sed 's/ *$//'; }
# Columns 2 to 40: the left half, where the entry, the results table and the
# line prompt stand.
left_of() { cols_of "$1" "$2" 2 40; }
whole_of() { sed -n "${2}p" <<<"$1" | sed 's/ *$//'; }

# Polls the screen until it shows the text (fixed string), for at most ~10 s.
wait_for_text() {
  local text=$1 i
  for ((i = 0; i < 100; i++)); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $text"
}

wait_for_gone() {
  local text=$1 i
  for ((i = 0; i < 100; i++)); do
    if ! screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for this to disappear: $text"
}

# Polls until the left half of a row is exactly the text.
wait_for_left() {
  local row=$1 text=$2 i
  for ((i = 0; i < 100; i++)); do
    [[ "$(left_of "$(screen)" "$row")" == "$text" ]] && return 0
    sleep 0.1
  done
  fail "timed out waiting for row $row to read: $text"
}

expect_left() {
  local shot=$1 row=$2 text=$3
  [[ "$(left_of "$shot" "$row")" == "$text" ]] ||
    fail "row $row reads '$(left_of "$shot" "$row")', expected '$text'"
}

tmx -f "$WORK/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$WORK" \
  "bash '$WORK/run.sh' '$BIN'"

wait_for_text 'press "Enter" to continue'
tmx send-keys -t e2e Enter
wait_for_text "Select one of the following options"

tmx send-keys -t e2e 3
wait_for_text "enter cards [AKQJT98765432 x]"
tmx send-keys -t e2e -l AKQ2
wait_for_left 4 "North: AKQ2"
tmx send-keys -t e2e Enter
wait_for_left 5 "South:"
tmx send-keys -t e2e -l 543
wait_for_left 5 "South: 543"
tmx send-keys -t e2e Enter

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
