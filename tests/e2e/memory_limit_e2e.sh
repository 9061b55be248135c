#!/usr/bin/env bash
# End-to-end: the interactive program under a limit of the process's address
# space far below its budget (ulimit -v), so that the system itself refuses
# memory. 6 opposite KJ94 (it needs about 800 MiB) gives the memory message
# instead of ending the program; afterwards the next combination is analysed
# as usual, and the program ends normally with nothing leaked and the
# terminal restored.
#
# Usage: bash memory_limit_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup memory-limit "$@"
WAIT_TRIES=300  # running into the limit takes a few seconds

# The tty runner's records, with the limit on the program alone.
cat >"$WORK/run.sh" <<'RUN'
#!/usr/bin/env bash
trap : INT
stty -g >stty.before 2>&1
(ulimit -v 262144 && exec "$@") 2>stderr.txt
echo $? >exit.status
stty -g >stty.after 2>&1
for ((i = 0; i < 300; i++)); do [[ -e release ]] && exit 0; sleep 0.1; done
RUN

e2e_start
tmx send-keys -t e2e 1
e2e_enter_hands 6 KJ94
wait_for_text "Not enough memory for evaluating this"
shot=$(screen)
expect_left "$shot" 7 "Not enough memory for evaluating this"
expect_left "$shot" 8 "suit combination. You may try a"
grep -qF 'Press "Enter"' <<<"$shot" || fail "no Enter prompt under the memory message"
[[ ! -s "$WORK/exit.status" ]] || fail "the program ended with status $(cat "$WORK/exit.status")"

# Back at the entry, which offers the holdings again; a small combination
# then gets its results as always.
tmx send-keys -t e2e Enter
wait_for_left 4 "North: 6"
tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e -l AKQ2
wait_for_left 4 "North: AKQ2"
tmx send-keys -t e2e Enter
wait_for_left 5 "South: J94"  # the king went to North
tmx send-keys -t e2e Escape
wait_for_left 5 "South:"
tmx send-keys -t e2e -l 543
wait_for_left 5 "South: 543"
tmx send-keys -t e2e Enter
wait_for_text "select a line [A]"
shot=$(screen)
expect_left "$shot" 7 "Goal Succ prob Tricks Line"
expect_left "$shot" 8 "  4   35.5280%        [A]"

# Esc to the entry, Esc empties North, Esc leaves it, Esc ends the run.
tmx send-keys -t e2e Escape
wait_for_left 4 "North: AKQ2"
e2e_quit_from_entry
[[ ! -s "$WORK/stderr.txt" ]] || fail "standard error: $(cat "$WORK/stderr.txt")"

touch "$WORK/release"
echo "memory limit end-to-end: ok"
