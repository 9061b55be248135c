#!/usr/bin/env bash
# End-to-end run of the real binary in an 80x25 terminal: after the analysis
# of AKQ2 opposite 543, line A is walked trick by trick. The play row, the
# deal diagram (rows 18-20 of its rows 18-24) and the layout panel follow the
# defences chosen; Backspace takes the last defence back; Esc leaves the line
# and the line prompt comes back with the deal at the start of play.
#
# Usage: bash walk_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup walk "$@"
e2e_write_runner

expect_colour() {
  local row=$1 col=$2 colour=$3 what=$4
  [[ "$(colour_at "$row" "$col")" == "$colour" ]] ||
    fail "$what (row $row, column $col) is $(colour_at "$row" "$col"), expected $colour"
}

# The deal diagram's rows as they read on the screen.
expect_diagram() {
  local shot=$1
  [[ "$(cols_of "$shot" 18 1 40)" == "$2" ]] || fail "diagram row 18 reads '$(cols_of "$shot" 18 1 40)', expected '$2'"
  [[ "$(cols_of "$shot" 19 1 40)" == "$3" ]] || fail "diagram row 19 reads '$(cols_of "$shot" 19 1 40)', expected '$3'"
  [[ "$(cols_of "$shot" 20 1 40)" == "$4" ]] || fail "diagram row 20 reads '$(cols_of "$shot" 20 1 40)', expected '$4'"
}

# Panel rows (screen row: class): 7 "xxxx - JT", 8 "T - Jxxxx".
panel_row() { cols_of "$1" "$2" 41 80; }

e2e_start
tmx send-keys -t e2e 1
e2e_enter_hands AKQ2 543
wait_for_text "select a line [A]"

shot=$(screen)
[[ "$(panel_row "$shot" 7)" == "xxxx   - JT      1.6149% 3" ]] || fail "panel row 7 is not xxxx - JT"
[[ "$(panel_row "$shot" 8)" == "T      - Jxxxx   1.2112% 3" ]] || fail "panel row 8 is not T - Jxxxx"
expect_colour 7 41 white "the class xxxx - JT before any card"
expect_colour 8 41 white "the class T - Jxxxx before any card"
expect_diagram "$shot" "              AKQ2" "          ?    []    ?" "              543"

# Line A: North leads the ace, East is to play.
tmx send-keys -t e2e a
wait_for_text "select a card for East [JT9876 x -]"
shot=$(screen)
expect_left "$shot" 15 "Line: A"
expect_left "$shot" 16 "Play: A"
expect_left "$shot" 23 ""  # nothing to undo at the first defence
expect_diagram "$shot" "              AKQ2" "          ?    []    ?" "              543"
expect_colour 18 15 white "North's ace on the table"
expect_colour 18 16 grey "North's king in hand"
expect_colour 19 11 grey "West's question mark (not to play)"
expect_colour 19 22 white "East's question mark (to play)"

# "x": East's lowest card, the 6; South follows with the 5. A class in which
# East holds no small card no longer fits and is dimmed.
tmx send-keys -t e2e x
wait_for_text "select a card for West [JT987 x -]"
wait_for_text 'or press "Backspace" to undo last defence'
shot=$(screen)
expect_left "$shot" 16 "Play: A65"
expect_diagram "$shot" "              AKQ2" "          ?    []    6" "              543"
expect_colour 19 22 white "East's 6 on the table"
expect_colour 19 11 white "West's question mark (to play)"
expect_colour 20 15 white "South's 5 on the table"
expect_colour 7 41 grey "the class xxxx - JT after East's small card"
expect_colour 8 41 white "the class T - Jxxxx after East's small card"

# West's lowest, the 7, completes the trick.
tmx send-keys -t e2e x
wait_for_text "trick for North"
shot=$(screen)
expect_left "$shot" 16 "Play: A657"
expect_diagram "$shot" "              AKQ2" "          7    []    6" "              543"
expect_colour 8 41 grey "the class T - Jxxxx after West's small card"

tmx send-keys -t e2e Enter
wait_for_text "select a card for East [JT98 x -]"
shot=$(screen)
expect_left "$shot" 16 "Play: A657;K"
expect_diagram "$shot" "              KQ2" " 7        ?    []    ?        6" "               43"

# Backspace goes back to West's decision of the first trick.
tmx send-keys -t e2e BSpace
wait_for_text "select a card for West [JT987 x -]"
shot=$(screen)
expect_left "$shot" 16 "Play: A65"
expect_diagram "$shot" "              AKQ2" "          ?    []    6" "              543"
expect_colour 8 41 white "the class T - Jxxxx once West's card is taken back"

# Esc leaves the line: the line prompt with the deal at the start of play.
tmx send-keys -t e2e Escape
wait_for_text "select a line [A]"
shot=$(screen)
expect_left "$shot" 15 "Line:"
expect_left "$shot" 16 ""
expect_diagram "$shot" "              AKQ2" "          ?    []    ?" "              543"
expect_left "$shot" 7 "Goal Succ prob Tricks Line"
expect_colour 7 41 white "the class xxxx - JT after the walk"
expect_colour 8 41 white "the class T - Jxxxx after the walk"

# Esc to the entry, Esc empties North, Esc to the menu, Esc to the end.
tmx send-keys -t e2e Escape
wait_for_text "enter cards [AKQJT98765432 x]"
wait_for_left 4 "North: AKQ2"
tmx send-keys -t e2e Escape
wait_for_left 4 "North:"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"
tmx send-keys -t e2e Escape
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/exit.status" 2>/dev/null)" == 0 ]] || fail "the program did not end with status 0"

touch "$WORK/release"
echo "walk end-to-end: ok"
