# The harness the end-to-end scripts share: the program under test in a tmux
# server of the script's own (so that parallel runs and the user's tmux never
# meet), an 80x25 pane, and polling helpers on the captured screen.
#
# A script sources this file and calls `e2e_setup NAME "$@"` with its own
# arguments (<path-to-quorvane> <build-dir>). That sets BIN, BUILD_DIR and
# WORK (a scratch directory removed at exit, holding tmux.conf).

e2e_setup() {
  local name=$1
  BIN=$(realpath "$2")
  BUILD_DIR=$(realpath "${3:-.}")
  [[ -x "$BIN" ]] || { echo "no executable at $BIN" >&2; exit 1; }
  WORK=$(mktemp -d "$BUILD_DIR/e2e-$name.XXXXXX")
  SOCKET="quorvane-e2e-$name-$$-$RANDOM"
  unset TMUX
  trap cleanup EXIT
  cat >"$WORK/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -g default-size 80x25
set -g history-limit 100
CONF
}

# The usual runner: the program, its exit status in exit.status, then the
# pane kept open (bounded) until the file "release" appears.
e2e_write_runner() {
  cat >"$WORK/run.sh" <<'RUN'
#!/usr/bin/env bash
"$1"
echo $? >exit.status
for ((i = 0; i < 300; i++)); do [[ -e release ]] && exit 0; sleep 0.1; done
RUN
}

# A runner that also keeps what a test of the terminal needs: the program's
# pid (program.pid), its standard error (stderr.txt) and the terminal modes
# before and after it (stty.before, stty.after). Arguments after the program
# are passed to it. The runner catches SIGINT (the program starts with the
# default action all the same), so that it outlives a Ctrl+C to record the
# status.
e2e_write_tty_runner() {
  cat >"$WORK/run.sh" <<'RUN'
#!/usr/bin/env bash
trap : INT
stty -g >stty.before 2>&1
bash -c 'echo $$ >program.pid; exec "$@"' quorvane "$@" 2>stderr.txt
echo $? >exit.status
stty -g >stty.after 2>&1
for ((i = 0; i < 300; i++)); do [[ -e release ]] && exit 0; sleep 0.1; done
RUN
}

tmx() { tmux -L "$SOCKET" "$@"; }

# A value of the pane in tmux's format language, e.g. '#{alternate_on}'.
pane_value() { tmx display-message -p -t e2e "$1"; }

# Sends bytes exactly as given (a printf format) through a paste buffer: no
# key names and no translation of line ends.
send_bytes() {
  # shellcheck disable=SC2059
  printf "$1" >"$WORK/bytes.bin"
  tmx load-buffer -b bytes "$WORK/bytes.bin"
  tmx paste-buffer -r -d -b bytes -t e2e
}

# Polls until the file (in WORK) exists and is not empty.
wait_for_file() {
  local file=$1 i
  for ((i = 0; i < WAIT_TRIES; i++)); do
    [[ -s "$WORK/$file" ]] && return 0
    sleep 0.1
  done
  fail "timed out waiting for $file"
}

# After the program ended, with the tty runner: the alternate screen left,
# the cursor shown and the terminal modes as they were.
expect_terminal_restored() {
  wait_for_file stty.after
  [[ "$(pane_value '#{alternate_on}')" == 0 ]] || fail "the alternate screen was not left"
  [[ "$(pane_value '#{cursor_flag}')" == 1 ]] || fail "the cursor was left hidden"
  diff -u "$WORK/stty.before" "$WORK/stty.after" >&2 || fail "the terminal modes were not restored"
}

cleanup() {
  tmx kill-server >/dev/null 2>&1 || true
  rm -rf "$WORK"
}

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen ----" >&2
  tmx capture-pane -p -t e2e >&2 2>/dev/null || true
  echo "----------------" >&2
  exit 1
}

screen() { tmx capture-pane -p -t e2e 2>/dev/null; }
# Columns FROM to TO of a row (1-based) of a captured screen, trailing blanks
# removed.
cols_of() { sed -n "${2}p" <<<"$1" | cut -c"$3-$4" | sed 's/ *$//'; }
# Columns 2 to 40: the left half, where the entry, the results table and the
# line prompt stand.
left_of() { cols_of "$1" "$2" 2 40; }
whole_of() { sed -n "${2}p" <<<"$1" | sed 's/ *$//'; }

# Polls: tries of 0.1 s each, about 10 s unless the script sets WAIT_TRIES.
WAIT_TRIES=100

# Polls the screen until it shows the text (fixed string).
wait_for_text() {
  local text=$1 i
  for ((i = 0; i < WAIT_TRIES; i++)); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $text"
}

wait_for_gone() {
  local text=$1 i
  for ((i = 0; i < WAIT_TRIES; i++)); do
    if ! screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for this to disappear: $text"
}

# Polls until the left half of a row is exactly the text.
wait_for_left() {
  local row=$1 text=$2 i
  for ((i = 0; i < WAIT_TRIES; i++)); do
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

# The colour the terminal shows at a column (1-based) of a row: "white" (bright
# white), "grey" (dark grey), "none" past the row's text or "fg" and the SGR
# foreground code. tmux carries the attributes from one line of the capture to
# the next, so the whole capture is read from the top.
colour_at() {
  tmx capture-pane -e -p -t e2e | awk -v row="$1" -v col="$2" '
    function apply(params,   n, p, i) {
      n = split(params, p, ";")
      if (n == 0) fg = "default"
      for (i = 1; i <= n; i++) {
        if (p[i] == "" || p[i] == "0") fg = "default"
        else if ((p[i] >= 30 && p[i] <= 37) || (p[i] >= 90 && p[i] <= 97) || p[i] == 39) fg = p[i]
      }
    }
    function name() { return fg == 97 ? "white" : fg == 90 ? "grey" : "fg" fg }
    BEGIN { fg = "default" }
    {
      line = $0; pos = 0
      while (line != "") {
        found = match(line, /\033\[[0-9;]*m/)
        before = found ? substr(line, 1, RSTART - 1) : line
        if (NR == row && pos < col && pos + length(before) >= col) { print name(); exit }
        pos += length(before)
        if (!found) break
        apply(substr(line, RSTART + 2, RLENGTH - 3))
        line = substr(line, RSTART + RLENGTH)
      }
      if (NR == row) { print "none"; exit }
    }'
}

# Starts the program in the session "e2e", with the arguments given, and
# shows its About screen.
e2e_launch() {
  local command
  command=$(printf '%q ' bash "$WORK/run.sh" "$BIN" "$@")
  tmx -f "$WORK/tmux.conf" new-session -d -s e2e -x 80 -y 25 -c "$WORK" "$command"
  wait_for_text 'press "Enter" to continue'
}

# Starts the program in the session "e2e" (with the arguments given) and goes
# past the About screen to the menu.
e2e_start() {
  e2e_launch "$@"
  tmx send-keys -t e2e Enter
  wait_for_text "Select one of the following options"
}

# At the entry: types North's and South's cards, each ended by Enter.
e2e_enter_hands() {
  wait_for_text "enter cards [AKQJT98765432 x]"
  tmx send-keys -t e2e -l "$1"
  wait_for_left 4 "North: $1"
  tmx send-keys -t e2e Enter
  wait_for_left 5 "South:"
  tmx send-keys -t e2e -l "$2"
  wait_for_left 5 "South: $2"
  tmx send-keys -t e2e Enter
}

# At the entry with North's cards shown: Esc empties North, Esc leaves the
# entry, Esc ends the run; the run must end with status 0, the terminal
# restored (tty runner) and no leak reported.
e2e_quit_from_entry() {
  tmx send-keys -t e2e Escape
  wait_for_left 4 "North:"
  tmx send-keys -t e2e Escape
  wait_for_text "Select one of the following options"
  tmx send-keys -t e2e Escape
  wait_for_file exit.status
  [[ "$(cat "$WORK/exit.status")" == 0 ]] || fail "exit status $(cat "$WORK/exit.status"), expected 0"
  expect_terminal_restored
  if screen | grep -qF "Er lekt geheugen"; then fail "a leak was reported"; fi
}
