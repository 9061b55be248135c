#!/usr/bin/env bash
# Writes the golden outputs of cases.txt with the given batch program:
#   bash tests/app/golden/make_golden.sh build/quorvane-batch
# Run it only when an output is meant to change, and read the diff before
# committing it.
set -euo pipefail
batch=$(realpath "${1:?usage: make_golden.sh BATCH_PROGRAM}")
cd "$(dirname "${BASH_SOURCE[0]}")"
while IFS=$'\t' read -r name status args; do
  [[ -z "$name" || "$name" == '#'* ]] && continue
  input=/dev/null
  [[ -e "$name.in" ]] && input="$name.in"
  read -r -a words <<<"$args"
  for format in txt json; do
    extra=()
    [[ $format == json ]] && extra=(--json)
    got=0
    "$batch" "${extra[@]}" "${words[@]}" <"$input" >"$name.$format" 2>/dev/null || got=$?
    [[ $got == "$status" ]] || { echo "$name ($format): status $got, expected $status" >&2; exit 1; }
  done
done <cases.txt
echo "make_golden: done"
