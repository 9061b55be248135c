#!/usr/bin/env bash
# Makes sure the Debian packages that a step needs are installed.
#
# Usage: tools/install-deps.sh build|python|web|test|deb|ci
#   build  compile the programs (a C++ compiler, CMake)
#   python build the Python module (pybind11 and Python's headers)
#   web    build the page and run its browser tests (emscripten, Chromium,
#          Node.js with npm, a font with the suit symbols)
#   test   build and run every test, the package test and the Python module's
#          included (with pandas and a local Dask cluster for its tables and
#          its analyses on a cluster, emscripten for the page the package
#          holds)
#   deb    make the Debian packages (with the Python module and the page)
#   ci     what the continuous integration uses: test, and Ninja
#
# Missing packages are installed from Debian's archive when we are root or
# may use sudo without a password. Otherwise the script stops with one line
# that names them and the command that installs them. On a system without
# dpkg it checks nothing and leaves it to the build to complain.
set -euo pipefail

build_packages=(g++ cmake make)
deb_packages=(dpkg-dev file)
python_packages=(pybind11-dev python3-dev)
# The page's build alone: the engine compiled by emscripten, the service
# worker stamped by Node.js.
page_packages=(emscripten nodejs)
test_packages=("${build_packages[@]}" libgtest-dev tmux groff-base "${deb_packages[@]}"
               "${python_packages[@]}" python3-pytest python3-pandas python3-distributed
               "${page_packages[@]}")
ci_packages=("${test_packages[@]}" ninja-build)
web_packages=("${build_packages[@]}" emscripten chromium fonts-dejavu-core nodejs npm)

case "${1:-}" in
  build) wanted=("${build_packages[@]}") ;;
  python) wanted=("${build_packages[@]}" "${python_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  deb) wanted=("${build_packages[@]}" "${deb_packages[@]}" "${python_packages[@]}"
              "${page_packages[@]}") ;;
  ci) wanted=("${ci_packages[@]}") ;;
  *)
    echo "usage: $0 build|python|web|test|deb|ci" >&2
    exit 2
    ;;
esac

command -v dpkg-query >/dev/null 2>&1 || exit 0

# The build tools count as there when their commands are, however they came
# (clang instead of g++, a CMake of one's own); the rest by their packages.
installed() {
  case "$1" in
    g++) [[ -n "${CXX:-}" ]] && command -v "${CXX%% *}" >/dev/null 2>&1 && return 0
         command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 ||
           command -v clang++ >/dev/null 2>&1 && return 0 ;;
    cmake | make) command -v "$1" >/dev/null 2>&1 && return 0 ;;
    # A Node.js of another origin with its own npm serves as well as Debian's.
    nodejs) command -v node >/dev/null 2>&1 && return 0 ;;
    npm) command -v npm >/dev/null 2>&1 && return 0 ;;
  esac
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "missing Debian packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

echo "installing Debian packages: ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { "${as_root[@]}" apt-get update -qq &&
       "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } \
     </dev/null >"$log" 2>&1; then
  cat "$log" >&2
  echo "installing ${missing[*]} failed; try: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
