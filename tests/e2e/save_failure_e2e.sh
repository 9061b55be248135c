#!/usr/bin/env bash
# End-to-end run of the real binary under a file-size limit of 1 KiB: a save
# of an analysis that does not fit shows the error notice, Quorvane.txt keeps
# exactly what it held and the analysis loop goes on; a save of the options
# blocked by a directory in the way of the temporary shows the notice in the
# message area and leaves Quorvane.ini as it was.
#
# Usage: bash save_failure_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup savefail "$@"
cat >"$WORK/run.sh" <<'EOF'
#!/usr/bin/env bash
# The program itself ignores the signal of a write past the limit, so that
# the write fails and is handled; nothing is set up for it here.
ulimit -S -f 1
"$1"
echo $? >exit.status
for ((i = 0; i < 300; i++)); do [[ -e release ]] && exit 0; sleep 0.1; done
EOF

printf '%s\r\n' "Quorvane initialisation file" "0+" >"$WORK/Quorvane.ini"
cp "$WORK/Quorvane.ini" "$WORK/ini.before"
# 900 bytes of the user's own: the record cannot fit in what is left.
for ((i = 0; i < 30; i++)); do printf 'note %02d: kept as it was .......\r\n' "$i"; done >"$WORK/Quorvane.txt"
(($(wc -c <"$WORK/Quorvane.txt") < 1024)) || fail "the notes alone go past the limit"
cp "$WORK/Quorvane.txt" "$WORK/txt.before"

e2e_start
tmx send-keys -t e2e 1
e2e_enter_hands AKQ2 543
wait_for_text "select a line [A]"
tmx send-keys -t e2e Escape
wait_for_text "Save analysis to file: No"
tmx send-keys -t e2e Space
wait_for_left 7 "Save analysis to file: Yes"
tmx send-keys -t e2e Enter

wait_for_text "!!! Error writing to Quorvane.txt !!!"
shot=$(screen)
grep -qF "The file may be open or read-only." <<<"$shot" || fail "the notice's second line is missing"
grep -qF "press enter" <<<"$shot" || fail "the notice does not ask for a key"
cmp -s "$WORK/Quorvane.txt" "$WORK/txt.before" ||
  fail "Quorvane.txt changed: $(tail -c 300 "$WORK/Quorvane.txt" | od -c | tail -5)"
tmx send-keys -t e2e Enter
wait_for_text "enter cards [AKQJT98765432 x]"

tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"

# --- The options: a directory where the temporary would go. ---
mkdir "$WORK/Quorvane.ini.new"
tmx send-keys -t e2e 5
wait_for_text "0. [X] Enable write to file"
tmx send-keys -t e2e 3 Enter
wait_for_text "Could not save the options to 'Quorvane.ini';"
grep -qF "they hold for this run only - press any key" <<<"$(screen)" ||
  fail "the notice's second line is missing"
cmp -s "$WORK/Quorvane.ini" "$WORK/ini.before" || fail "Quorvane.ini changed"
tmx send-keys -t e2e x
wait_for_text "Select one of the following options"
# The change holds for the run.
tmx send-keys -t e2e 5
wait_for_text "3. [ ] Strategy x goal table"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"

tmx send-keys -t e2e Escape
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/exit.status" 2>/dev/null)" == 0 ]] || fail "the run did not end with status 0"
touch "$WORK/release"
cmp -s "$WORK/Quorvane.txt" "$WORK/txt.before" || fail "Quorvane.txt changed by the end"

echo "save failure end-to-end: ok"
