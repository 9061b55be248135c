#!/usr/bin/env bash
# End-to-end: an analysis saved by the interactive program to Quorvane.txt
# holds the same record that quorvane-batch writes for the same combination
# (apart from the line ends and the date line). Then quorvane-batch as a
# shell runs it: bytes a terminal obeys in a bad argument, an output that
# cannot be written or goes away, an input that cannot be read, and a heap
# limited with ulimit -v.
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

# ---- quorvane-batch in the shell -------------------------------------------

# Runs the batch command with the remaining arguments; its status in $status,
# standard error in $WORK/err.
run_batch() {
  status=0
  "$BATCH" "$@" 2>"$WORK/err" || status=$?
}
expect_status() {
  [[ $status == "$1" ]] || { cat "$WORK/err" >&2; fail "$2: status $status, expected $1"; }
}

# A bad argument is echoed with its control bytes escaped: nothing reaches
# the terminal that it would take as a command.
run_batch $'A\e[2J' 543 >/dev/null
expect_status 2 "escape sequence in a hand"
grep -qF "unknown character '\x1b' in North's cards \"A\x1b[2J\"" "$WORK/err" ||
  fail "the escape byte is not shown escaped: $(cat -v "$WORK/err")"
LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f-\xff]' "$WORK/err" &&
  fail "standard error holds control or non-ASCII bytes: $(cat -v "$WORK/err")"

# A full disk and a closed standard output: a message and status 5.
run_batch "$NORTH" "$SOUTH" >/dev/full
expect_status 5 "output to /dev/full"
[[ "$(cat "$WORK/err")" == "quorvane-batch: write error: No space left on device" ]] ||
  fail "unexpected message for /dev/full: $(cat "$WORK/err")"
run_batch --json "$NORTH" "$SOUTH" >&-
expect_status 5 "closed standard output"
grep -q '^quorvane-batch: write error: ' "$WORK/err" || fail "no write error for a closed output"

# A reader that goes away ends the run quietly, as with any filter, but with
# status 5: the records after it were lost. The records (about 300 KiB) fill
# the pipe long before the reader has gone.
for ((i = 0; i < 400; i++)); do echo "$NORTH $SOUTH"; done >"$WORK/many.txt"
set +e
"$BATCH" --stdin <"$WORK/many.txt" 2>"$WORK/err" | head -n 1 >/dev/null
status=${PIPESTATUS[0]}
set -e
[[ -s "$WORK/err" ]] && fail "a broken pipe was not quiet: $(cat "$WORK/err")"
expect_status 5 "a reader that went away"

# Standard input that cannot be read is no empty input: a message and status 6.
run_batch --stdin <"$WORK" >/dev/null
expect_status 6 "a directory as standard input"
[[ "$(cat "$WORK/err")" == "quorvane-batch: read error on standard input: Is a directory" ]] ||
  fail "unexpected message for a directory: $(cat "$WORK/err")"
run_batch --stdin <&- >/dev/null
expect_status 6 "a closed standard input"
grep -q '^quorvane-batch: read error on standard input: ' "$WORK/err" ||
  fail "no read error for a closed input: $(cat "$WORK/err")"

# A heap cut short by ulimit -v: the memory message and status 3, never an
# abort, and no leak report (the search lists are released). The limits lie
# well below what KJ75 9 needs, even for its best lines; the tightest leave no room for the reserve
# the batch command keeps for this, the others run out while it has it.
for limit in 10000 16000 24000 40000; do
  status=0
  (ulimit -v "$limit" && exec "$BATCH" KJ75 9) >/dev/null 2>"$WORK/err" || status=$?
  expect_status 3 "ulimit -v $limit"
  grep -q '^Not enough memory for evaluating this$' "$WORK/err" ||
    fail "ulimit -v $limit: no memory message: $(cat "$WORK/err")"
  grep -qE 'terminate|bad_alloc|Er lekt|Error:' "$WORK/err" &&
    fail "ulimit -v $limit: $(cat "$WORK/err")"
done
# The run goes on past a combination that is too large where it can.
printf '%s\n' "KJ75 9" "$NORTH $SOUTH" >"$WORK/two.txt"
status=0
(ulimit -v 40000 && exec "$BATCH" --stdin <"$WORK/two.txt") >"$WORK/two.out" 2>"$WORK/err" ||
  status=$?
expect_status 3 "ulimit -v 40000 with --stdin"
diff -u "$WORK/batch.txt" "$WORK/two.out" >&2 || fail "the second line was not analysed"

echo "batch end-to-end: ok"
