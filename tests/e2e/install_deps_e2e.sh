#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for dpkg-query, id, sudo and
# apt-get on a PATH of their own: it installs only what is missing, as root
# directly or through sudo without a password, and otherwise stops with one
# line naming the packages and the command; off Debian it checks nothing.
#
# Usage: bash install_deps_e2e.sh <path-to-quorvane> <build-dir>
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib/harness.bash"
e2e_setup install_deps "$@"
SCRIPT=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../tools/install-deps.sh")
BASH_PROGRAM=$(command -v bash)

# The stand-ins read their behaviour from files in $WORK and log their calls.
FAKE="$WORK/fake"
mkdir -p "$FAKE"
for tool in grep mktemp cat rm; do ln -s "$(command -v "$tool")" "$FAKE/$tool"; done
cat >"$FAKE/dpkg-query" <<'EOF'
#!/bin/sh
# dpkg-query -W -f=... PACKAGE: installed unless listed in $STATE/missing
for pkg; do :; done
if grep -qx "$pkg" "$STATE/missing" 2>/dev/null; then exit 1; fi
printf 'install ok installed'
EOF
cat >"$FAKE/id" <<'EOF'
#!/bin/sh
cat "$STATE/uid"
EOF
cat >"$FAKE/sudo" <<'EOF'
#!/bin/sh
[ -e "$STATE/sudo_ok" ] || { echo "sudo: a password is required" >&2; exit 1; }
[ "$1" = -n ] && shift
[ "$1" = true ] && exit 0
echo "sudo $*" >>"$STATE/calls"
exec "$@"
EOF
cat >"$FAKE/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get $*" >>"$STATE/calls"
[ -e "$STATE/apt_fails" ] && { echo "E: Unable to locate package" >&2; exit 100; }
exit 0
EOF
chmod +x "$FAKE"/*
mkdir -p "$FAKE-without-sudo"
for tool in "$FAKE"/*; do
  [[ "$(basename "$tool")" == sudo ]] || ln -s "$tool" "$FAKE-without-sudo/"
done

# Runs the script in a fresh state: uid, missing packages, flags.
# Sets out, err, status and calls.
run_deps() {
  local profile=$1 uid=$2 missing=$3 flags=$4 path=${5:-$FAKE}
  STATE=$(mktemp -d "$WORK/state.XXXXXX")
  echo "$uid" >"$STATE/uid"
  tr ' ' '\n' <<<"$missing" >"$STATE/missing"
  for flag in $flags; do touch "$STATE/$flag"; done
  status=0
  CXX= STATE=$STATE PATH=$path "$BASH_PROGRAM" "$SCRIPT" $profile >"$STATE/out" 2>"$STATE/err" || status=$?
  out=$(<"$STATE/out")
  err=$(<"$STATE/err")
  calls=$(cat "$STATE/calls" 2>/dev/null || true)
}

expect() {  # what, got, want
  [[ "$2" == "$3" ]] || fail "$1: got '$2', expected '$3'"
}

install_call="apt-get install -y -qq --no-install-recommends"

# Nothing missing: nothing done, nothing said.
run_deps test 1000 "" ""
expect "all there: status" "$status" 0
expect "all there: calls" "$calls" ""
expect "all there: output" "$out$err" ""

# Root: the lists are updated and only the missing packages installed.
run_deps test 0 "libgtest-dev tmux" ""
expect "root: status" "$status" 0
expect "root: calls" "$calls" "apt-get update -qq"$'\n'"$install_call libgtest-dev tmux"
expect "root: output" "$out" "installing Debian packages: libgtest-dev tmux"

# Each profile asks for its own packages: the package tools only for deb.
run_deps deb 0 "file libgtest-dev" ""
expect "deb: calls" "$calls" "apt-get update -qq"$'\n'"$install_call file"
run_deps build 0 "libgtest-dev tmux" ""
expect "build needs no test packages" "$calls" ""
run_deps ci 0 "ninja-build" ""
expect "ci: calls" "$calls" "apt-get update -qq"$'\n'"$install_call ninja-build"

# The build tools count by their commands: a compiler other than g++, or a
# CMake that came without a package, will do.
run_deps build 0 "g++ cmake make" ""
expect "no compiler, CMake or make: calls" "$calls" "apt-get update -qq"$'\n'"$install_call g++ cmake make"
mkdir -p "$WORK/tools"
for tool in "$FAKE"/*; do ln -s "$tool" "$WORK/tools/"; done
printf '#!/bin/sh\n' >"$WORK/tools/clang++"
printf '#!/bin/sh\n' >"$WORK/tools/cmake"
chmod +x "$WORK/tools/clang++" "$WORK/tools/cmake"
run_deps build 0 "g++ cmake make" "" "$WORK/tools"
expect "clang++ and a cmake command: calls" "$calls" "apt-get update -qq"$'\n'"$install_call make"

# Not root, sudo without a password: through sudo -n.
run_deps test 1000 "libgtest-dev" "sudo_ok"
expect "sudo: status" "$status" 0
expect "sudo: calls" "$calls" \
  "sudo apt-get update -qq"$'\n'"apt-get update -qq"$'\n'"sudo $install_call libgtest-dev"$'\n'"$install_call libgtest-dev"

# Not root and no such sudo: one line with the packages and the command.
run_deps test 1000 "libgtest-dev tmux" ""
expect "no sudo: status" "$status" 1
expect "no sudo: calls" "$calls" ""
expect "no sudo: message" "$err" \
  "missing Debian packages: libgtest-dev tmux; install them with: sudo apt-get install libgtest-dev tmux"
run_deps test 1000 "tmux" "" "$FAKE-without-sudo"
expect "sudo missing altogether: status" "$status" 1

# apt-get fails: its output is shown and the script fails.
run_deps test 0 "libgtest-dev" "apt_fails"
expect "apt fails: status" "$status" 1
[[ "$err" == *"Unable to locate package"* ]] || fail "apt fails: apt-get's error is not shown: $err"

# No dpkg: nothing is checked.
mkdir -p "$WORK/no-dpkg"
for tool in grep mktemp cat rm id; do ln -s "$FAKE/$tool" "$WORK/no-dpkg/$tool"; done
run_deps test 0 "libgtest-dev" "" "$WORK/no-dpkg"
expect "no dpkg: status" "$status" 0
expect "no dpkg: calls" "$calls" ""

run_deps nonsense 0 "" ""
expect "unknown profile: status" "$status" 2

echo "PASS install_deps"
