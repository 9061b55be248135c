#!/usr/bin/env bash
# End-to-end: an analysis saved by the interactive program to Quorvane.txt
# holds the same record that quorvane-batch writes for the same combination
# (apart from the line ends and the date line).
#
# Usage: bash batch_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup batch "$@"
BATCH="$BUILD_DIR/quorvane-batch"
[[ -x "$BATCH" ]] || { echo "no executable at $BATCH" >&2; exit 1; }
e2e_write_runner
WAIT_TRIES=600  # the calculation may take a while

NORTH=AQ9
SOUTH=J8765

e2e_start

# Enable saving on the options screen.
tmx send-keys -t e2e 5
wait_for_text "0. [ ] Enable write to file"
tmx send-keys -t e2e 0
wait_for_text "0. [X] Enable write to file"
tmx send-keys -t e2e Enter
wait_for_text "Select one of the following options"

# A standard analysis, saved.
tmx send-keys -t e2e 1
wait_for_text "North:"
tmx send-keys -t e2e -l "$NORTH"
tmx send-keys -t e2e Enter
wait_for_text "South:"
tmx send-keys -t e2e -l "$SOUTH"
tmx send-keys -t e2e Enter
wait_for_text "select a line"
tmx send-keys -t e2e Escape
wait_for_text "Save analysis to file: No"
tmx send-keys -t e2e Space
wait_for_text "Save analysis to file: Yes"
tmx send-keys -t e2e Enter
wait_for_text "enter cards [AKQJT98765432 x]"  # back at the entry

# Esc empties North, Esc leaves the entry, Esc ends the run.
tmx send-keys -t e2e Escape
sleep 0.3
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"
tmx send-keys -t e2e Escape
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/exit.status" 2>/dev/null)" == 0 ]] || fail "the program did not end with status 0"

[[ -s "$WORK/Quorvane.txt" ]] || fail "Quorvane.txt was not written"
# The record without the four header lines, the line ends and the date line
# with the empty line after it.
tail -n +5 "$WORK/Quorvane.txt" | tr -d '\r' |
  sed -E '/^[A-Z][a-z]+day, [0-9]{2}\/[0-9]{2}\/[0-9]{4}, [0-9]{2}:[0-9]{2}:[0-9]{2}$/{N;d;}' \
    >"$WORK/saved.txt"
grep -qE '^[A-Z][a-z]+day, ' <(tr -d '\r' <"$WORK/Quorvane.txt") || fail "the record has no date line"
"$BATCH" "$NORTH" "$SOUTH" >"$WORK/batch.txt" || fail "quorvane-batch failed with status $?"
diff -u "$WORK/saved.txt" "$WORK/batch.txt" >&2 || fail "the saved record differs from quorvane-batch"

touch "$WORK/release"
echo "batch end-to-end: ok"
