#!/usr/bin/env bash
# End-to-end: `cmake --install` of the build into a scratch prefix puts the
# two programs, their manual pages, the help file, the README, the JSON's
# description and schema, the guide to many analyses, the bash completion,
# the page (where the build made it) and the Python package (where the build
# made the module) there and nothing else; the installed programs run from
# there, the system's Python imports the installed package from where it looks
# under that prefix, the help notice of the installed program names the
# installed help file, and every document the manual pages name is
# installed. The manual of the batch command lists every option of its
# --help.
#
# Usage: bash install_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup install "$@"
SOURCE_DIR=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
CMAKE=$(sed -n 's/^CMAKE_COMMAND:INTERNAL=//p' "$BUILD_DIR/CMakeCache.txt")
[[ -x "$CMAKE" ]] || CMAKE=cmake
# A short prefix outside the build tree, so that the help notice's path fits
# on its row wherever the build is.
PREFIX=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/qv-install.XXXXXX")")
trap 'cleanup; rm -rf "$PREFIX"' EXIT

"$CMAKE" --install "$BUILD_DIR" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }

# --- The files, exactly --------------------------------------------------------
cached() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
PYTHON=$(cached Python_EXECUTABLE)
# Where Debian's Python looks under a prefix other than /usr.
PYTHON_DIR=""
if [[ "$(cached QUORVANE_INSTALLS_PYTHON)" == ON ]]; then
  PYTHON_DIR=lib/$("$PYTHON" -c 'import sys; print(f"python{sys.version_info[0]}.{sys.version_info[1]}")')/dist-packages
fi
PAGE_FILES=""
if [[ "$(cached QUORVANE_INSTALLS_PAGE)" == ON ]]; then
  PAGE_FILES=$(cd "$BUILD_DIR/page" && find . -type f | sed 's|^\./|share/quorvane/web/|')
  [[ -n "$PAGE_FILES" ]] || fail "the build has no page in $BUILD_DIR/page"
fi
expected=$({
  echo "bin/quorvane
bin/quorvane-batch
share/bash-completion/completions/quorvane-batch
share/doc/quorvane/QuorvaneHelp.txt
share/doc/quorvane/README.md
share/doc/quorvane/json.md
share/doc/quorvane/json.schema.json
share/doc/quorvane/studying-many.md
share/man/man1/quorvane-batch.1.gz
share/man/man1/quorvane.1.gz"
  [[ -z "$PYTHON_DIR" ]] || for file in __init__.py _tables.py _types.py _quorvane.pyi py.typed \
      "$(basename "$(ls "$BUILD_DIR"/python/quorvane/_quorvane*.so)")"; do
    echo "$PYTHON_DIR/quorvane/$file"
  done
  [[ -z "$PAGE_FILES" ]] || echo "$PAGE_FILES"
} | LC_ALL=C sort)
actual=$(cd "$PREFIX" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[[ "$actual" == "$expected" ]] ||
  fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual") || true)"
for program in quorvane quorvane-batch; do
  [[ -x "$PREFIX/bin/$program" ]] || fail "bin/$program is not executable"
done

cmp -s "$PREFIX/share/doc/quorvane/QuorvaneHelp.txt" "$SOURCE_DIR/docs/QuorvaneHelp.txt" ||
  fail "the installed help file is not docs/QuorvaneHelp.txt"
cmp -s "$PREFIX/share/doc/quorvane/README.md" "$SOURCE_DIR/README.md" ||
  fail "the installed README is not README.md"
cmp -s "$PREFIX/share/bash-completion/completions/quorvane-batch" \
  "$SOURCE_DIR/docs/quorvane-batch.bash-completion" ||
  fail "the installed completion is not docs/quorvane-batch.bash-completion"
for doc in json.md json.schema.json studying-many.md; do
  cmp -s "$PREFIX/share/doc/quorvane/$doc" "$SOURCE_DIR/docs/$doc" ||
    fail "the installed $doc is not docs/$doc"
done

# --- The page ------------------------------------------------------------------
if [[ -n "$PAGE_FILES" ]]; then
  for file in index.html quorvane-engine.js quorvane-engine.wasm service-worker.js; do
    [[ -s "$PREFIX/share/quorvane/web/$file" ]] || fail "the installed page has no $file"
  done
  diff -r "$BUILD_DIR/page" "$PREFIX/share/quorvane/web" >/dev/null ||
    fail "the installed page is not the page of the build"
  # The service worker names every file the page loads; each is there.
  for file in $(grep -oE '"[a-z-]+\.(html|css|js|wasm|svg)"' "$PREFIX/share/quorvane/web/service-worker.js" |
                tr -d '"' | sort -u); do
    [[ -f "$PREFIX/share/quorvane/web/$file" ]] || fail "the service worker names $file, not installed"
  done
fi

# --- The Python package ------------------------------------------------------------
if [[ -n "$PYTHON_DIR" ]]; then
  "$PYTHON" -c 'import site, sys; sys.exit(sys.argv[2] not in site.getsitepackages([sys.argv[1]]))' \
    "$PREFIX" "$PREFIX/$PYTHON_DIR" ||
    fail "$PYTHON does not look for packages in $PYTHON_DIR under a prefix"
  imported=$(cd "$WORK" && PYTHONPATH="$PREFIX/$PYTHON_DIR" PYTHONDONTWRITEBYTECODE=1 "$PYTHON" -c '
import quorvane
print(quorvane.__file__)
print(quorvane.analyse("AQ9", "J8765", mode="matchpoint").to_dict()["goals"])') ||
    fail "the installed Python package does not import"
  [[ "$(head -n 1 <<<"$imported")" == "$PREFIX/$PYTHON_DIR/quorvane/__init__.py" ]] ||
    fail "quorvane was imported from $(head -n 1 <<<"$imported"), not from the installation"
  goals=$("$BUILD_DIR/quorvane-batch" --json --matchpoint AQ9 J8765 |
    "$PYTHON" -c 'import json, sys; from fractions import Fraction
goals = json.load(sys.stdin)["goals"]
for goal in goals:
    goal["fraction"] = Fraction(goal["numerator"], goal["denominator"])
print(goals)')
  [[ "$(sed -n 2p <<<"$imported")" == "$goals" ]] ||
    fail "the installed Python package gives other figures than the batch command"
fi

# --- Manual pages ------------------------------------------------------------
for page in quorvane quorvane-batch; do
  installed="$PREFIX/share/man/man1/$page.1.gz"
  gzip -dc "$installed" | cmp -s - "$SOURCE_DIR/docs/$page.1" ||
    fail "$page.1.gz does not hold docs/$page.1"
  sections=$(gzip -dc "$installed" | sed -n 's/^\.SH *"\{0,1\}\([^"]*\)"\{0,1\}$/\1/p')
  for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$sections" || fail "$page(1) has no $section section"
  done
  if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$installed" | groff -man -Tutf8 -ww -z 2>&1)
    [[ -z "$warnings" ]] || fail "groff warns about $page(1): $warnings"
  fi
done
# Every document a manual page names (a file name of the documentation
# directory, help file included) is installed there.
for page in quorvane quorvane-batch; do
  for doc in $(gzip -dc "$PREFIX/share/man/man1/$page.1.gz" | sed 's/\\-/-/g' |
               grep -oE '[A-Za-z][A-Za-z.-]*\.(md|json|txt)\b' | grep -vx 'Quorvane\.txt' | sort -u); do
    [[ -f "$PREFIX/share/doc/quorvane/$doc" ]] || fail "$page(1) names $doc, which is not installed"
  done
done
grep -qx '\.SH KEYS' <(gzip -dc "$PREFIX/share/man/man1/quorvane.1.gz") ||
  fail "quorvane(1) has no KEYS section"
grep -qx '\.SH OPTIONS' <(gzip -dc "$PREFIX/share/man/man1/quorvane-batch.1.gz") ||
  fail "quorvane-batch(1) has no OPTIONS section"

# Every option that --help lists is described in the manual.
options=$("$PREFIX/bin/quorvane-batch" --help | grep -oE '^ +-(-[a-z]+)+' | tr -d ' ')
[[ -n "$options" ]] || fail "no options found in quorvane-batch --help"
manual=$(gzip -dc "$PREFIX/share/man/man1/quorvane-batch.1.gz" | sed 's/\\-/-/g')
for option in $options; do
  grep -qE "^\.(B|BI|BR) (.*[ \"])?$option([ \"]|$)" <<<"$manual" ||
    fail "quorvane-batch(1) does not describe $option"
done

# --- The installed programs --------------------------------------------------
[[ "$("$PREFIX/bin/quorvane-batch" --help | head -n 1)" == "Usage: quorvane-batch [options] NORTH SOUTH" ]] ||
  fail "the installed quorvane-batch --help does not start with its usage line"
diff <("$BUILD_DIR/quorvane-batch" --matchpoint AQ9 J8765) \
  <("$PREFIX/bin/quorvane-batch" --matchpoint AQ9 J8765) >/dev/null ||
  fail "the installed quorvane-batch writes another record than the built one"

# The help notice of the installed program, found from where it runs.
BIN="$PREFIX/bin/quorvane"
e2e_write_runner
e2e_start
tmx send-keys -t e2e 4
wait_for_text 'QuorvaneHelp.txt'
shot=$(screen)
[[ "$(whole_of "$shot" 5)" == '  It is installed with "quorvane", in the place below.' ]] ||
  fail "row 5 of the help notice reads '$(whole_of "$shot" 5)'"
[[ "$(whole_of "$shot" 7)" == "    $PREFIX/share/doc/quorvane/QuorvaneHelp.txt" ]] ||
  fail "row 7 of the help notice does not name the installed help file"
tmx send-keys -t e2e Enter
wait_for_text "Select one of the following options"
tmx send-keys -t e2e Escape
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/exit.status" ]] && break; sleep 0.1; done
[[ "$(cat "$WORK/exit.status" 2>/dev/null)" == 0 ]] || fail "the installed program did not end with status 0"
touch "$WORK/release"

echo "PASS install"
