#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal: option 0 of the save
# options switched on (Quorvane.ini written), an analysis answered Yes at the
# save question (Quorvane.txt gets its header and the record), and a second
# run in the same directory that finds option 0 still on.
#
# Usage: bash save_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup save "$@"
cat >"$WORK/run.sh" <<'EOF'
#!/usr/bin/env bash
"$1"
echo $? >"exit.$2"
for ((i = 0; i < 300; i++)); do [[ -e "release.$2" ]] && exit 0; sleep 0.1; done
EOF

# Starts run $1 of the program in the session "e2e" and waits for the menu.
start() {
  tmx -f "$WORK/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$WORK" \
    "bash '$WORK/run.sh' '$BIN' '$1'"
  wait_for_text 'press "Enter" to continue'
  tmx send-keys -t e2e Enter
  wait_for_text "Select one of the following options"
}

# Esc on the menu ends run $1, with status 0. Its session is renamed, so
# that the next run gets "e2e" on the same server.
finish() {
  tmx send-keys -t e2e Escape
  for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.$1" ]] && break; sleep 0.1; done
  [[ "$(cat "$WORK/exit.$1" 2>/dev/null)" == 0 ]] || fail "run $1 did not end with status 0"
  touch "$WORK/release.$1"
  tmx rename-session -t e2e "ended-$1"
}

# --- First run: switch saving on, analyse, save. ---
start 1
tmx send-keys -t e2e 5
wait_for_text "0. [ ] Enable write to file"
tmx send-keys -t e2e 0
wait_for_text "0. [X] Enable write to file"
tmx send-keys -t e2e Enter
wait_for_text "Select one of the following options"
[[ -f "$WORK/Quorvane.ini" ]] || fail "Quorvane.ini was not written on Enter"
printf '%s\r\n' "Quorvane initialisation file" "a line that starts with '3+' means option 3 is on" "" \
  "0+" "3+" "4+" "5+" "6+" >"$WORK/ini.expected"
cmp -s "$WORK/Quorvane.ini" "$WORK/ini.expected" || fail "Quorvane.ini: $(od -c "$WORK/Quorvane.ini" | head -20)"

tmx send-keys -t e2e 1
e2e_enter_hands AKQ2 543
wait_for_text "select a line [A]"
tmx send-keys -t e2e Escape

# The question, on a cleared area below the combination.
wait_for_text "Save analysis to file: No"
shot=$(screen)
expect_left "$shot" 4 "North: AKQ2"
expect_left "$shot" 5 "South: 543"
expect_left "$shot" 6 ""
expect_left "$shot" 7 "Save analysis to file: No"
grep -qF "choose Yes/No with space bar" <<<"$shot" || fail "no hint for the question"
grep -qF "Goal Succ prob" <<<"$shot" && fail "the results table was not cleared"
[[ ! -e "$WORK/Quorvane.txt" ]] || fail "Quorvane.txt exists before the answer"
tmx send-keys -t e2e Space
wait_for_left 7 "Save analysis to file: Yes"
tmx send-keys -t e2e Enter
wait_for_text "enter cards [AKQJT98765432 x]"
wait_for_left 4 "North: AKQ2"

tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"
finish 1

[[ -s "$WORK/Quorvane.txt" ]] || fail "Quorvane.txt was not written"
tr -d '\r' <"$WORK/Quorvane.txt" >"$WORK/saved.txt"
[[ $(grep -c $'\r$' "$WORK/Quorvane.txt") == $(wc -l <"$WORK/Quorvane.txt") ]] ||
  fail "not every line of Quorvane.txt ends with CR LF"
{
  echo "Quorvane Analyses File"
  echo "On request, Quorvane appends results of an analysis to this file."
  echo "You may delete all or part of this file, if you like."
  printf '%068d\n' 0 | tr 0 -
  echo ""
  echo "AKQ2 - 543"
  echo ""
  echo "Goal Succ prob Tricks Line"
  echo "  4   35.5280%        [A]"
  echo " max           3.3553 [A]"
  echo ""
} >"$WORK/head.expected"
head -n 11 "$WORK/saved.txt" | diff -u "$WORK/head.expected" - >&2 || fail "the header or the record's head differs"
[[ "$(tail -n 1 "$WORK/saved.txt")" == "$(printf '%042d' 0 | tr 0 -)" ]] || fail "the record does not end with 42 hyphens"
grep -qE '^[A-Z][a-z]+day, [0-9]{2}/[0-9]{2}/[0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}$' "$WORK/saved.txt" ||
  fail "the record has no date line"
grep -qxF "West   - East     prob.  A" "$WORK/saved.txt" || fail "the record has no tricks table"
[[ $(grep -c "^Quorvane Analyses File$" "$WORK/saved.txt") == 1 ]] || fail "the header is there more than once"

# --- Second run in the same directory: the option is still on. ---
cp "$WORK/Quorvane.ini" "$WORK/ini.before"
start 2
tmx send-keys -t e2e 5
wait_for_text "0. [X] Enable write to file"
tmx send-keys -t e2e Escape  # leaves without saving changes
wait_for_text "Select one of the following options"
finish 2
cmp -s "$WORK/Quorvane.ini" "$WORK/ini.before" || fail "Esc on the options screen rewrote Quorvane.ini"

echo "save end-to-end: ok"
