#!/usr/bin/env bash
# OperVX730 developer commands: setup, build, test, run. See README.md.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

PRESET="${PRESET:-}"
jobs="$(nproc 2>/dev/null || echo 2)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

wanted_packages() {
  sed -e 's/#.*//' -e 's/[[:space:]]//g' debian-packages.txt | grep -v '^$'
}

missing_packages() {
  local p
  for p in $(wanted_packages); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
      echo "$p"
    fi
  done
}

# A private copy of the Russian locale, so that tests can show that no result
# depends on the process locale, without touching the machine's locale set.
make_test_locale() {
  local dir="$here/build/locale"
  if [ ! -d "$dir/ru_RU.UTF-8" ]; then
    mkdir -p "$dir"
    localedef -i ru_RU -f UTF-8 "$dir/ru_RU.UTF-8" >/dev/null 2>&1 || \
      echo "dev.sh: could not build the ru_RU.UTF-8 test locale; locale tests run with C" >&2
  fi
}

cmd_setup() {
  local missing
  missing="$(missing_packages | tr '\n' ' ')"
  if [ -n "${missing// /}" ]; then
    echo "dev.sh: installing $missing"
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine may never have run apt-get update: install fails on
    # unknown packages, so update first when the package lists are empty.
    if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e '^lock$' -e '^partial$' -e '^auxfiles$')" ]; then
      as_root apt-get update -q
    fi
    # shellcheck disable=SC2086
    if ! as_root apt-get install -y -q --no-install-recommends $missing </dev/null; then
      as_root apt-get update -q
      # shellcheck disable=SC2086
      as_root apt-get install -y -q --no-install-recommends $missing </dev/null
    fi
  fi
  make_test_locale
}

cmd_build() {
  local preset="${PRESET:-dev}"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

cmd_test() {
  local preset="${PRESET:-ci}"
  PRESET="$preset" cmd_build
  QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$jobs" "$@"
}

cmd_run() {
  PRESET="${PRESET:-dev}" cmd_build
  local exe="build/${PRESET:-dev}/src/app/OperVX730"
  if [ ! -x "$exe" ]; then
    echo "dev.sh: $exe is not built yet" >&2
    exit 1
  fi
  exec "$exe" "$@"
}

usage() {
  echo "usage: ./dev.sh setup|build|test|run [args]   (PRESET=dev|ci|asan|fuzz selects the build)" >&2
  exit 2
}

[ $# -ge 1 ] || usage
sub="$1"; shift
case "$sub" in
  setup) cmd_setup ;;
  build) cmd_setup; cmd_build ;;
  test)  cmd_setup; cmd_test "$@" ;;
  run)   cmd_setup; cmd_run "$@" ;;
  *) usage ;;
esac
