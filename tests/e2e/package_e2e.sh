#!/usr/bin/env bash
# End-to-end: cpack makes the Debian package from the build; its control
# fields are right, every dependency it declares is one this (Debian) system
# satisfies, it holds the installed files under /usr and nothing else, dpkg
# installs it into a scratch root, the batch command runs from there, and dpkg
# removes it again without a trace.
# Exits 77 (skipped) where there are no Debian packaging tools.
#
# Usage: bash package_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup package "$@"
CPACK=$(sed -n 's/^CMAKE_CPACK_COMMAND:INTERNAL=//p' "$BUILD_DIR/CMakeCache.txt")
[[ -x "$CPACK" ]] || CPACK=$(command -v cpack || true)
for tool in "$CPACK" dpkg dpkg-deb dpkg-shlibdeps dpkg-query; do
  if [[ -z "$tool" ]] || ! command -v "$tool" >/dev/null; then
    echo "SKIP: no ${tool:-cpack} to build or read a Debian package with"
    exit 77
  fi
done

# Into a directory of its own: the build tree gets no package files.
"$CPACK" --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
debs=("$WORK"/out/*.deb)
((${#debs[@]} == 1)) || fail "expected one .deb, found ${#debs[@]}"
deb=${debs[0]}
architecture=$(dpkg --print-architecture)
[[ "$(basename "$deb")" == "quorvane_1.4.3_$architecture.deb" ]] || fail "package file named $(basename "$deb")"

# --- Control fields ------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == quorvane ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == 1.4.3 ]] || fail "Version: $(field Version)"
[[ "$(field Architecture)" == "$architecture" ]] || fail "Architecture: $(field Architecture)"
[[ -n "$(field Maintainer)" ]] || fail "no Maintainer"
[[ "$(field Section)" == games ]] || fail "Section: $(field Section)"
[[ "$(field Description | head -n 1)" == "analysis of single-suit card combinations in bridge" ]] ||
  fail "Description starts '$(field Description | head -n 1)'"
[[ "$(field Description | sed -n 2p)" == " Quorvane finds the best ways to play one suit in bridge."* ]] ||
  fail "the long Description starts '$(field Description | sed -n 2p)'"

# The dependencies come from the libraries the programs link: the C and C++
# run-time libraries at least, each satisfied here (so on Debian 12, where
# these tests run and the package is built).
depends=$(field Depends)
names=" $(sed -E 's/\([^)]*\)//g; s/[,|]/ /g' <<<"$depends" | tr -s ' ') "
for library in libc6 libstdc++6; do
  [[ "$names" == *" $library "* ]] || fail "Depends lacks $library: $depends"
done
satisfied() {  # one dependency: name, optionally "(op version)"
  local name op version have
  read -r name op version <<<"$(sed -E 's/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))? *$/\1 \3 \4/' <<<"$1")"
  name=${name%%:*}
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || return 1
  [[ -n "$have" ]] || return 1
  [[ -z "$op" ]] || dpkg --compare-versions "$have" "$op" "$version"
}
IFS=',' read -ra entries <<<"$depends"
for entry in "${entries[@]}"; do
  ok=false
  IFS='|' read -ra alternatives <<<"$entry"
  for alternative in "${alternatives[@]}"; do
    satisfied "$alternative" && { ok=true; break; }
  done
  $ok || fail "dependency not satisfied on this system: $entry"
done

# --- Contents ------------------------------------------------------------------
expected="./usr/bin/quorvane
./usr/bin/quorvane-batch
./usr/share/bash-completion/completions/quorvane-batch
./usr/share/doc/quorvane/QuorvaneHelp.txt
./usr/share/doc/quorvane/README.md
./usr/share/man/man1/quorvane-batch.1.gz
./usr/share/man/man1/quorvane.1.gz"
contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[[ "$contents" == "$expected" ]] ||
  fail "package contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$contents") || true)"

# --- Installed by dpkg into a scratch root -------------------------------------
# A dpkg database of its own; it knows no other package, hence --force-depends
# (the dependencies were checked against this system above).
ROOT="$WORK/root"
mkdir -p "$ROOT/var/lib/dpkg/updates" "$ROOT/var/lib/dpkg/info"
touch "$ROOT/var/lib/dpkg/status"
scratch_dpkg() { PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$ROOT" --log=/dev/null --force-depends --force-not-root "$@"; }
scratch_dpkg -i "$deb" >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg -i failed"; }
[[ "$(dpkg-query --admindir="$ROOT/var/lib/dpkg" -W -f='${Status}' quorvane)" == "install ok installed" ]] ||
  fail "dpkg does not list quorvane as installed in the scratch root"
[[ "$("$ROOT/usr/bin/quorvane-batch" --version)" == "quorvane-batch 1.4.3" ]] ||
  fail "quorvane-batch --version from the package printed '$("$ROOT/usr/bin/quorvane-batch" --version)'"
[[ "$("$ROOT/usr/bin/quorvane-batch" --help | head -n 1)" == "Usage: quorvane-batch [options] NORTH SOUTH" ]] ||
  fail "quorvane-batch --help from the package does not start with its usage line"
diff <("$BUILD_DIR/quorvane-batch" --imp 4HX --vulnerable --tricks 3 --known-east 2 AQ9 J8xxx) \
  <("$ROOT/usr/bin/quorvane-batch" --imp 4HX --vulnerable --tricks 3 --known-east 2 AQ9 J8xxx) \
  >/dev/null || fail "quorvane-batch from the package writes another record than the built one"
# Not a terminal: the interactive program says so and ends with status 1.
status=0
"$ROOT/usr/bin/quorvane" </dev/null >/dev/null 2>"$WORK/quorvane.err" || status=$?
((status == 1)) && grep -q 'interactive program' "$WORK/quorvane.err" ||
  fail "quorvane from the package, without a terminal, ended with status $status"

scratch_dpkg -r quorvane >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg -r failed"; }
left=$(find "$ROOT/usr" -type f 2>/dev/null || true)
[[ -z "$left" ]] || fail "files left after dpkg -r: $left"

echo "PASS package"
