#!/usr/bin/env bash
# End-to-end: cpack makes the Debian packages from the build, quorvane and,
# where the build made the Python module, python3-quorvane; their control
# fields are right, every dependency they declare is one this (Debian) system
# satisfies, they hold the installed files under /usr and nothing else (the
# page in /usr/share/quorvane/web where the build made it, the Python package
# in /usr/lib/python3/dist-packages), dpkg installs them into a scratch root,
# the batch command runs from there, the system's Python imports the package
# from there, and dpkg removes them again without a trace.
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
cached() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
PYTHON=$(cached Python_EXECUTABLE)
architecture=$(dpkg --print-architecture)
expected_debs="quorvane_1.4.3_$architecture.deb"
[[ "$(cached QUORVANE_INSTALLS_PYTHON)" == ON ]] &&
  expected_debs=$(printf '%s\n' "python3-quorvane_1.4.3_$architecture.deb" "$expected_debs")
debs=$(cd "$WORK/out" && ls -- *.deb | LC_ALL=C sort)
[[ "$debs" == "$expected_debs" ]] || fail "package files: $debs"
deb="$WORK/out/quorvane_1.4.3_$architecture.deb"
python_deb="$WORK/out/python3-quorvane_1.4.3_$architecture.deb"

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
expected=$({
  echo "./usr/bin/quorvane
./usr/bin/quorvane-batch
./usr/share/bash-completion/completions/quorvane-batch
./usr/share/doc/quorvane/QuorvaneHelp.txt
./usr/share/doc/quorvane/README.md
./usr/share/doc/quorvane/json.md
./usr/share/doc/quorvane/json.schema.json
./usr/share/doc/quorvane/studying-many.md
./usr/share/man/man1/quorvane-batch.1.gz
./usr/share/man/man1/quorvane.1.gz"
  if [[ "$(cached QUORVANE_INSTALLS_PAGE)" == ON ]]; then
    (cd "$BUILD_DIR/page" && find . -type f | sed 's|^\./|./usr/share/quorvane/web/|')
  fi
} | LC_ALL=C sort)
contents=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
[[ "$contents" == "$expected" ]] ||
  fail "package contents differ:"$'\n'"$(diff <(echo "$expected") <(echo "$contents") || true)"

# The Python package: its own control fields, the module built for this
# Python (so it depends on this Python's version), and its files alone.
if [[ -f "$python_deb" ]]; then
  pfield() { dpkg-deb -f "$python_deb" "$1"; }
  [[ "$(pfield Package)" == python3-quorvane ]] || fail "Package: $(pfield Package)"
  [[ "$(pfield Version)" == 1.4.3 ]] || fail "python3-quorvane's Version: $(pfield Version)"
  [[ "$(pfield Architecture)" == "$architecture" ]] || fail "python3-quorvane's Architecture"
  [[ "$(pfield Section)" == python ]] || fail "python3-quorvane's Section: $(pfield Section)"
  version=$("$PYTHON" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')
  [[ "$(pfield Depends)" == "python3 (>= $version~), python3 (<< "* ]] ||
    fail "python3-quorvane's Depends: $(pfield Depends)"
  IFS=',' read -ra python_entries <<<"$(pfield Depends)"
  for entry in "${python_entries[@]}"; do
    satisfied "$entry" || fail "python3-quorvane's dependency not satisfied here: $entry"
  done
  so=$(basename "$(ls "$BUILD_DIR"/python/quorvane/_quorvane*.so)")
  expected_python=$(for file in __init__.py _tables.py _types.py _quorvane.pyi py.typed "$so"; do
    echo "./usr/lib/python3/dist-packages/quorvane/$file"; done | LC_ALL=C sort)
  python_contents=$(dpkg-deb --fsys-tarfile "$python_deb" | tar -t | grep -v '/$' | LC_ALL=C sort)
  [[ "$python_contents" == "$expected_python" ]] ||
    fail "python3-quorvane's contents differ:"$'\n'"$(diff <(echo "$expected_python") <(echo "$python_contents") || true)"
fi

# --- Installed by dpkg into a scratch root -------------------------------------
# A dpkg database of its own; it knows no other package, hence --force-depends
# (the dependencies were checked against this system above).
ROOT="$WORK/root"
mkdir -p "$ROOT/var/lib/dpkg/updates" "$ROOT/var/lib/dpkg/info"
touch "$ROOT/var/lib/dpkg/status"
scratch_dpkg() { PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$ROOT" --log=/dev/null --force-depends --force-not-root "$@"; }
packages=("$deb")
[[ -f "$python_deb" ]] && packages+=("$python_deb")
scratch_dpkg -i "${packages[@]}" >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg -i failed"; }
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

# The page, as static files to serve from there.
if [[ "$(cached QUORVANE_INSTALLS_PAGE)" == ON ]]; then
  for file in index.html quorvane-engine.js quorvane-engine.wasm service-worker.js; do
    cmp -s "$ROOT/usr/share/quorvane/web/$file" "$BUILD_DIR/page/$file" ||
      fail "the packaged page's $file is not the build's"
  done
fi
# The module, found by the system's Python where it looks under /usr.
if [[ -f "$python_deb" ]]; then
  [[ "$(dpkg-query --admindir="$ROOT/var/lib/dpkg" -W -f='${Status}' python3-quorvane)" == "install ok installed" ]] ||
    fail "dpkg does not list python3-quorvane as installed in the scratch root"
  "$PYTHON" -c 'import site, sys; sys.exit(sys.argv[2] not in site.getsitepackages([sys.argv[1]]))' \
    "$ROOT/usr" "$ROOT/usr/lib/python3/dist-packages" ||
    fail "$PYTHON does not look for packages in /usr/lib/python3/dist-packages"
  imported=$(cd "$WORK" && PYTHONPATH="$ROOT/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 \
    "$PYTHON" -c 'import quorvane; print(quorvane.__file__); print(quorvane.analyse("AJ9", "K8").goals[0].chance)') ||
    fail "the packaged Python module does not import"
  [[ "$imported" == "$ROOT/usr/lib/python3/dist-packages/quorvane/__init__.py"$'\n'"$("$BUILD_DIR/quorvane-batch" --json AJ9 K8 |
      "$PYTHON" -c 'import json, sys; g = json.load(sys.stdin)["goals"][0]; print(g["numerator"], g["denominator"], sep="/")')" ]] ||
    fail "the packaged module: $imported"
fi

removed=(quorvane)
[[ -f "$python_deb" ]] && removed+=(python3-quorvane)
scratch_dpkg -r "${removed[@]}" >"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log" >&2; fail "dpkg -r failed"; }
left=$(find "$ROOT/usr" -type f 2>/dev/null || true)
[[ -z "$left" ]] || fail "files left after dpkg -r: $left"

echo "PASS package"
