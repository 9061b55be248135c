#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal, through the keys
# that show more than the screens of the program did before: F1 over the
# entry, "10" for the ten, the notice for a card of the other hand, two
# quick digits as one known count (and a pause between them), Tab and "?"
# with a letter at the line prompt, the sentence in play of the walk, F1 and
# "?" in the walk, PgDn over a line in words, and the note on a defence that
# gave a trick.
#
# Usage: bash keys_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup keys "$@"
e2e_write_tty_runner

panel_row() { cols_of "$(screen)" "$1" 41 80; }
message_row() { cols_of "$(screen)" "$1" 10 70; }

wait_for_panel() {
  local row=$1 text=$2 i
  for ((i = 0; i < WAIT_TRIES; i++)); do
    [[ "$(panel_row "$row")" == "$text" ]] && return 0
    sleep 0.1
  done
  fail "timed out waiting for panel row $row to read: $text"
}

e2e_start
tmx send-keys -t e2e 1
wait_for_text "enter cards [AKQJT98765432 x]"
wait_for_left 4 "North:"
grep -qF '"Enter" confirms, "Ctrl+K" known cards' <<<"$(screen)" || fail "the hint names no Ctrl+K"

# F1 over the entry; any key closes it and the screen is as before.
before=$(screen)
tmx send-keys -t e2e F1
wait_for_text "Keys for the cards of a hand"
grep -qF "this help" <<<"$(screen)" || fail "the help window lists no F1"
tmx send-keys -t e2e z
wait_for_gone "Keys for the cards of a hand"
[[ "$(screen)" == "$before" ]] || fail "the screen is not as before the help window"

# 1 then 0 is the ten.
tmx send-keys -t e2e -l AQ10
wait_for_left 4 "North: AQT"
tmx send-keys -t e2e BSpace
wait_for_left 4 "North: AQ"
tmx send-keys -t e2e -l 92
wait_for_left 4 "North: AQ92"
tmx send-keys -t e2e Enter
wait_for_left 5 "South:"

# A card of North's is refused with a notice; the next key brings the hint back.
tmx send-keys -t e2e -l Q
wait_for_text "the other hand holds the Q"
expect_left "$(screen)" 5 "South:"
tmx send-keys -t e2e -l J43
wait_for_left 5 "South: J43"
wait_for_text "enter cards [AKQJT98765432 x]"
tmx send-keys -t e2e C-k

# Two digits at once are one number; after a pause the second stands alone.
wait_for_text "choose number of known cards"
wait_for_left 6 "Known Cards West:  0"
tmx send-keys -t e2e -l 10
wait_for_left 6 "Known Cards West: 10"
tmx send-keys -t e2e -l 1
wait_for_left 6 "Known Cards West:  1"
sleep 1.5
tmx send-keys -t e2e -l 2
wait_for_left 6 "Known Cards West:  2"
sleep 1.5
tmx send-keys -t e2e -l 0
wait_for_left 6 "Known Cards West:  0"
tmx send-keys -t e2e Enter
wait_for_left 7 "Known Cards East:  0"
tmx send-keys -t e2e Enter

# Tab: the strategy x goal table, then the layouts again.
wait_for_text "select a line [ABC]"
wait_for_panel 2 "West   - East     prob.  ABC"
tmx send-keys -t e2e Tab
wait_for_panel 2 "% of deals with N+ tricks; avg tricks"
[[ "$(panel_row 4)" == "A    8.7205% 68.3292%   2.7705" ]] || fail "no row of line A: $(panel_row 4)"
[[ "$(panel_row 8)" == "2 tricks: 100% by every line" ]] || fail "the sure goal is not named"
expect_left "$(screen)" 10 "  4    8.7205%        [A]"
tmx send-keys -t e2e Tab
wait_for_panel 2 "West   - East     prob.  ABC"

# ? and a letter: line B in words; walking it lights the sentence in play.
tmx send-keys -t e2e '?'
wait_for_text "which line in words? [ABC]"
tmx send-keys -t e2e b
wait_for_panel 2 "Line B in words, trick by trick"
[[ "$(panel_row 3)" == " 1 Lead low from South and finesse the" ]] || fail "no first sentence"
wait_for_text "select a line [ABC]"
tmx send-keys -t e2e b
wait_for_text "select a card for West"
[[ "$(colour_at 3 45)" == white ]] || fail "the sentence in play is not white"
[[ "$(colour_at 5 45)" == grey ]] || fail "a sentence not in play is not grey"

# F1 in the walk shows the keys of the defence; z closes it.
before=$(screen)
tmx send-keys -t e2e F1
wait_for_text "Keys for a defender's card"
tmx send-keys -t e2e z
wait_for_gone "Keys for a defender's card"
[[ "$(screen)" == "$before" ]] || fail "the walk's screen is not as before the help window"
# So does "?", which is no key of the defence.
tmx send-keys -t e2e '?'
wait_for_text "Keys for a defender's card"
tmx send-keys -t e2e z
wait_for_gone "Keys for a defender's card"
# PgDn scrolls the words as it scrolls the layouts.
tmx send-keys -t e2e PgDn
wait_for_panel 3 "PgUp   ^ PgUp  ^  PgUp   ^"
tmx send-keys -t e2e PgUp
wait_for_panel 3 " 1 Lead low from South and finesse the"
tmx send-keys -t e2e Escape
wait_for_text "select a line [ABC]"
tmx send-keys -t e2e Tab
wait_for_panel 2 "West   - East     prob.  ABC"

# A new combination: East ducks the queen holding the king.
tmx send-keys -t e2e Escape
wait_for_text "enter cards [AKQJT98765432 x]"
tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e -l AQ4
wait_for_left 4 "North: AQ4"
tmx send-keys -t e2e Enter
wait_for_left 5 "South: J3"  # the 4 went to North
tmx send-keys -t e2e Escape
wait_for_left 5 "South:"
tmx send-keys -t e2e -l 32
wait_for_left 5 "South: 32"
tmx send-keys -t e2e Enter
wait_for_text "select a line [A]"
for key in a 5 j Enter 7 8 Enter 6 - Enter; do
  tmx send-keys -t e2e "$key"
  sleep 0.2
done
wait_for_text "Finished: 2 tricks for declarer"
[[ "$(message_row 24)" == "East's 8 gave a trick: best defence holds you to 1" ]] ||
  fail "no note on the defence: '$(message_row 24)'"
expect_left "$(screen)" 16 "Play: 354J;27Q8;A6--;"

# Out of the line, the entry, the menu.
tmx send-keys -t e2e Escape
wait_for_text "select a line [A]"
tmx send-keys -t e2e Escape
wait_for_text "enter cards [AKQJT98765432 x]"
e2e_quit_from_entry

touch "$WORK/release"
echo "keys end-to-end: ok"
