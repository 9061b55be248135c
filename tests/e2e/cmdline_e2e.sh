#!/usr/bin/env bash
# The command line of the real binary: --help, -h and --version print and end
# with status 0 without a terminal, or 5 when their text cannot be written; bad
# arguments (a repeated --memory too) are refused on standard error with status
# 2; --memory MIB sets the memory budget (a combination that needs more than
# 1 MiB is refused at once under --memory 1).
#
# Usage: bash cmdline_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup cmdline "$@"

# Runs the binary without a terminal; sets status, out and err.
run_plain() {
  set +e
  "$BIN" "$@" </dev/null >"$WORK/out" 2>"$WORK/err"
  status=$?
  set -e
  out=$(cat "$WORK/out")
  err=$(cat "$WORK/err")
}

# --- Help and version. ---
run_plain --help
[[ $status -eq 0 ]] || fail "--help: status $status"
[[ -z "$err" ]] || fail "--help wrote to standard error: $err"
grep -q '^Usage: quorvane \[--memory MIB\]$' <<<"$out" || fail "--help: no usage line in: $out"
grep -q -- '--memory MIB' <<<"$(sed 1d <<<"$out")" || fail "--help does not describe --memory"
help_text=$out
run_plain -h
[[ $status -eq 0 && "$out" == "$help_text" ]] || fail "-h differs from --help (status $status)"

version=$(sed -n 's/^project(Quorvane VERSION \([0-9.]*\).*/\1/p' \
  "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")
[[ -n "$version" ]] || fail "no project version found in CMakeLists.txt"
run_plain --version
[[ $status -eq 0 && "$out" == "quorvane $version" && -z "$err" ]] ||
  fail "--version: status $status, output '$out', expected 'quorvane $version'"

# --- Bad arguments: one line on standard error, nothing on standard output, status 2. ---
bad_cases=(
  "--bogus"
  "-x"
  "AKQ"
  "--memory"
  "--memory 0"
  "--memory 4096"
  "--memory abc"
  "--memory -5"
  "--memory="
  "--memory 64 extra"
  "--help=yes"
  "--memory 5 --memory 6"
  "--memory=5 --memory=5"
  "--memory 99999999999999999999999"
)
for case in "${bad_cases[@]}"; do
  read -r -a args <<<"$case"
  run_plain "${args[@]}"
  [[ $status -eq 2 ]] || fail "'$case': status $status, expected 2"
  [[ -z "$out" ]] || fail "'$case' wrote to standard output: $out"
  [[ "$err" == "quorvane: "* && $(wc -l <"$WORK/err") -eq 1 ]] ||
    fail "'$case': standard error is not one message: $err"
done

run_plain --memory 5 --memory 6
[[ "$err" == "quorvane: option --memory given twice" ]] || fail "a repeated --memory: $err"
run_plain --memory 99999999999999999999999
[[ "$err" == "quorvane: --memory: 99999999999999999999999 is out of range 1..4095" ]] ||
  fail "a budget of many digits: $err"

# --- Help and version that cannot be written: status 5, as the batch command's
# failed write; a message, but none for a reader that went away. ---
for case in "--help >/dev/full" "--version >/dev/full" "--help >&-" "--version >&-"; do
  set +e
  eval "\"\$BIN\" $case" 2>"$WORK/err"
  status=$?
  set -e
  [[ $status -eq 5 ]] || fail "'$case': status $status, expected 5"
  grep -q '^quorvane: write error: ' "$WORK/err" || fail "'$case': no write error: $(cat "$WORK/err")"
done
# A pipe without a reader: the write end kept open, the read end closed.
mkfifo "$WORK/fifo"
exec 7<>"$WORK/fifo" 8>"$WORK/fifo"
exec 7<&-
set +e
"$BIN" --help >&8 2>"$WORK/err"
status=$?
set -e
exec 8>&-
[[ $status -eq 5 && ! -s "$WORK/err" ]] ||
  fail "--help to a pipe without a reader: status $status, $(cat "$WORK/err")"

# --- A good budget is taken; without a terminal the program still refuses to run. ---
for good in "--memory 64" "--memory=4095" "--memory 1" "--memory 00000064"; do
  read -r -a args <<<"$good"
  run_plain "${args[@]}"
  [[ $status -eq 1 && "$err" == *"interactive program"* ]] ||
    fail "'$good' without a terminal: status $status, $err"
done

# --- In the terminal: with 1 MiB, KJ75 opposite 9 does not fit (even its best lines need far more). ---
e2e_write_tty_runner
e2e_start --memory 1
tmx send-keys -t e2e 1
e2e_enter_hands KJ75 9
wait_for_text "Not enough memory for evaluating this"
tmx send-keys -t e2e Enter
wait_for_left 4 "North: KJ75"
e2e_quit_from_entry

touch "$WORK/release"
echo "command line end-to-end: ok"
