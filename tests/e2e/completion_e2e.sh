#!/usr/bin/env bash
# End-to-end: the bash completion of quorvane-batch offers every option that
# `quorvane-batch --help` lists, completes the values of the options that
# take one (in each of the forms "--imp 4H", "--imp=4H" with = breaking
# words, and "--imp=4H" as one word), and offers nothing for the hands.
#
# Usage: bash completion_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup completion "$@"
BATCH="$BUILD_DIR/quorvane-batch"
[[ -x "$BATCH" ]] || { echo "no executable at $BATCH" >&2; exit 1; }
COMPLETION="$(dirname "${BASH_SOURCE[0]}")/../../docs/quorvane-batch.bash-completion"

# shellcheck source=../../docs/quorvane-batch.bash-completion
source "$COMPLETION"
[[ "$(complete -p quorvane-batch)" == "complete -F _quorvane_batch quorvane-batch" ]] ||
  fail "the completion is not registered for quorvane-batch"

# Completes the last of the words given (after the command name) and prints
# the candidates, one line.
complete_words() {
  COMP_WORDS=(quorvane-batch "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quorvane_batch
  echo "${COMPREPLY[*]}"
}

expect_completion() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  [[ "$got" == "$want" ]] || fail "completing '$*' gave '$got', expected '$want'"
}

# Every option of --help, from its own prefix and among all options.
options=$("$BATCH" --help | grep -oE '^ +-(-[a-z]+)+' | tr -d ' ')
[[ $(wc -w <<<"$options") -ge 10 ]] || fail "too few options found in --help: $options"
all=" $(complete_words -) "
for option in $options; do
  [[ "$all" == *" $option "* ]] || fail "'-' does not offer $option"
  [[ " $(complete_words "$option") " == *" $option "* ]] || fail "'$option' does not complete to itself"
done

levels_and_denominations="4C 4D 4H 4S 4NT"
counts_from_1="1 10 11 12 13"
cases=(
  "--matchpoint --memory|--m"
  "--known-west --known-east|--kn"
  "--vulnerable --version|--v"
  "$levels_and_denominations|--imp 4"
  "4H 4HX 4HXX|--imp 4H"
  "3NT 3NTX 3NTXX|--imp 3NT"
  "$levels_and_denominations|--imp = 4"
  "--imp=4C --imp=4D --imp=4H --imp=4S --imp=4NT|--imp=4"
  "--imp=6S --imp=6SX --imp=6SXX|--imp=6S"
  "$counts_from_1|--tricks 1"
  "$counts_from_1|--known-west 1"
  "$counts_from_1|--known-east = 1"
  "--tricks=1 --tricks=10 --tricks=11 --tricks=12 --tricks=13|--tricks=1"
  "|--memory "
  "|--memory 1"
  "|AQ9 "
  "|--json AQ9 J8"
  "|--imp 8"
)
for entry in "${cases[@]}"; do
  want=${entry%%|*}
  read -ra words <<<"${entry#*|}"
  [[ "${entry#*|}" == *" " ]] && words+=("")
  expect_completion "$want" "${words[@]}"
done
(($(wc -w <<<"$(complete_words --imp "")") == 35)) || fail "--imp does not offer the 35 contracts"
(($(wc -w <<<"$(complete_words --tricks "")") == 14)) || fail "--tricks does not offer 0 to 13"

echo "PASS completion"
