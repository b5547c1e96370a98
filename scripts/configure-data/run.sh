#!/usr/bin/env bash
# A fresh checkout configured with the obvious commands, in each build type, tests on and off:
# warnings stop the build only at the optimisation levels the suites build with (-O0, -O1), where
# a new warning is seen by the suite; above them GCC's false positives inside libstdc++ would
# stop a developer's first build. A choice of QZ_WERROR holds whatever the level.
#   run.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
failed=0
check() {  # WANTED(werror|none) CMAKE_ARGS...
  local wanted=$1 dir="$work/b"
  shift
  rm -rf "$dir"
  if ! cmake -S "$source_dir" -B "$dir" -G Ninja "$@" >"$work/configure.log" 2>&1; then
    echo "configure failed with $*"
    tail -n 20 "$work/configure.log"
    failed=1
    return
  fi
  local got=none
  grep -q -- '-Werror' "$dir/build.ninja" && got=werror
  if [ "$got" != "$wanted" ]; then
    echo "with $*: $got, not $wanted"
    failed=1
  fi
}
check werror
check werror -DCMAKE_BUILD_TYPE=Debug
check none -DCMAKE_BUILD_TYPE=RelWithDebInfo
check none -DCMAKE_BUILD_TYPE=Release
check none -DCMAKE_BUILD_TYPE=Debug -DQZ_TESTS=OFF
check werror -DCMAKE_BUILD_TYPE=Release -DQZ_WERROR=ON
check werror "-DCMAKE_BUILD_TYPE=RelWithDebInfo" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g"
# CTest's BUILD_TESTING chooses the tests when QZ_TESTS is not given, in a new folder or again in
# one configured before; QZ_TESTS given holds.
tests() {  # WANTED(ON|OFF) FRESH(fresh|again) CMAKE_ARGS...
  local wanted=$1 fresh=$2 dir="$work/t"
  shift 2
  [ "$fresh" = again ] || rm -rf "$dir"
  if ! cmake -S "$source_dir" -B "$dir" -G Ninja "$@" >"$work/configure.log" 2>&1; then
    echo "configure failed with $*"
    tail -n 20 "$work/configure.log"
    failed=1
    return
  fi
  local got
  got=$(sed -n 's/^QZ_TESTS:BOOL=//p' "$dir/CMakeCache.txt")
  [ "$got" = "$wanted" ] || { echo "with $* ($fresh): QZ_TESTS $got, not $wanted"; failed=1; }
}
tests OFF fresh -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF
grep -q -- '-Werror' "$work/t/build.ninja" && { echo "tests off by BUILD_TESTING still stop at warnings"; failed=1; }
tests ON again -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON
tests OFF again -DBUILD_TESTING=OFF
tests ON again -DQZ_TESTS=ON
tests ON fresh -DBUILD_TESTING=OFF -DQZ_TESTS=ON
exit $failed
