#!/usr/bin/env bash
# End-to-end run of the real binary on Quorvane.ini: a symbolic link to a
# read-only file is read and written through to its target, which stays a
# read-only plain file behind the link; a save blocked by a directory where
# the temporary goes shows the notice in the message area, leaves the file as
# it was, and the change still holds for the run.
#
# Usage: bash ini_file_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup ini "$@"
e2e_write_runner

mkdir "$WORK/settings"
target="$WORK/settings/quorvane.ini"
printf '0+\r\n' >"$target"
chmod 0444 "$target"
ln -s settings/quorvane.ini "$WORK/Quorvane.ini"

e2e_start
tmx send-keys -t e2e 5
wait_for_text "0. [X] Enable write to file"
tmx send-keys -t e2e 3 Enter
wait_for_text "Select one of the following options"
[[ -L "$WORK/Quorvane.ini" ]] || fail "Quorvane.ini is no longer a link"
printf '%s\r\n' "Quorvane initialisation file" "a line that starts with '3+' means option 3 is on" "" \
  "0+" "3-" "4+" "5+" "6+" >"$WORK/ini.expected"
cmp -s "$target" "$WORK/ini.expected" || fail "the link's target: $(od -c "$target" | head -20)"
[[ "$(stat -c %a "$target")" == 444 ]] || fail "the target became mode $(stat -c %a "$target")"
[[ ! -e "$target.new" && ! -e "$WORK/Quorvane.ini.new" ]] || fail "a temporary was left behind"

# --- A directory where the temporary would go. ---
mkdir "$target.new"
cp "$target" "$WORK/ini.before"
tmx send-keys -t e2e 5
wait_for_text "3. [ ] Strategy x goal table"
tmx send-keys -t e2e 3 Enter
wait_for_text "Could not save the options to 'Quorvane.ini';"
shot=$(screen)
grep -qF "they hold for this run only - press any key" <<<"$shot" ||
  fail "the notice's second line is missing"
[[ "$(cols_of "$shot" 22 10 70)" == "Could not save the options to 'Quorvane.ini';" ]] ||
  fail "the notice is not in the message area"
cmp -s "$target" "$WORK/ini.before" || fail "Quorvane.ini changed"
tmx send-keys -t e2e x
wait_for_text "Select one of the following options"
tmx send-keys -t e2e 5
wait_for_text "3. [X] Strategy x goal table"
tmx send-keys -t e2e Escape
wait_for_text "Select one of the following options"

tmx send-keys -t e2e Escape
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/exit.status" 2>/dev/null)" == 0 ]] || fail "the run did not end with status 0"
touch "$WORK/release"
rmdir "$target.new"

echo "ini file end-to-end: ok"
