#!/usr/bin/env bash
# End-to-end run of the real binary under NO_COLOR and a locale that is not
# UTF-8: the screen carries no colour, what applies is bold and what no
# longer does is plain, and the suit of the contract is a letter. The same
# screen in a UTF-8 locale with colours shows the suit symbol.
#
# Usage: bash style_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup style "$@"

# The runner takes the environment to run the program in.
cat >"$WORK/run.sh" <<'RUN'
#!/usr/bin/env bash
program=$1
shift
env "$@" "$program"
echo $? >exit.status
for ((i = 0; i < 300; i++)); do [[ -e release ]] && exit 0; sleep 0.1; done
RUN

# The IMP analysis of AKQ2 opposite 543 up to the contract summary.
contract_screen() {
  tmx send-keys -t e2e 3
  e2e_enter_hands AKQ2 543
  wait_for_text "choose contract with arrows up and down"
  tmx send-keys -t e2e 4 S Enter Enter Enter Enter
  wait_for_text "select a line [A]"
}

# Esc back out of every level until the program ends.
finish() {
  for ((i = 0; i < 10; i++)); do
    [[ -e "$WORK/exit.status" ]] && break
    tmx send-keys -t e2e Escape
    sleep 0.3
  done
  wait_for_file exit.status
  [[ $(cat "$WORK/exit.status") == 0 ]] || fail "exit status $(cat "$WORK/exit.status")"
  touch "$WORK/release"
  tmx kill-server 2>/dev/null || true
  rm -f "$WORK/exit.status" "$WORK/release"
}

e2e_start NO_COLOR=1 LC_ALL=C
contract_screen
expect_left "$(screen)" 6 "Contract: 4S"
styled=$(tmx capture-pane -e -p -t e2e)
# tmux writes each attribute change as an SGR sequence: colours would show as
# 3x/9x (foreground) or 4x (background) parameters.
if grep -aqE $'\e\\[[0-9;]*(3[0-7]|9[0-7]|4[0-7])(;[0-9;]*)?m' <<<"$styled"; then
  fail "colour attributes on the screen under NO_COLOR: $(grep -aoE $'\e\\[[0-9;]*m' <<<"$styled" | sort -u | tr '\n' ' ' | cat -v)"
fi
grep -aqE $'\e\\[1m' <<<"$styled" || fail "nothing is bold under NO_COLOR"
finish

e2e_start LC_ALL=C.UTF-8
contract_screen
expect_left "$(screen)" 6 "Contract: 4♠"
styled=$(tmx capture-pane -e -p -t e2e)
grep -aqE $'\e\\[[0-9;]*(3[0-7]|9[0-7])(;[0-9;]*)?m' <<<"$styled" || fail "no colour without NO_COLOR"
finish
echo "style: ok"
