#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal: a standard analysis
# of AKQ2 opposite 543, the results table row by row on the real screen, Esc
# back to the entry with the holdings kept, Esc to the menu, Esc to the end.
#
# Usage: bash analysis_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

BIN=$(realpath "$1")
BUILD_DIR=$(realpath "${2:-.}")
[[ -x "$BIN" ]] || { echo "no executable at $BIN" >&2; exit 1; }

WORK=$(mktemp -d "$BUILD_DIR/e2e-analysis.XXXXXX")
# A server of our own, so that parallel runs and the user's tmux never meet.
SOCKET="quorvane-e2e-analysis-$$-$RANDOM"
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
