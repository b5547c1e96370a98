#!/usr/bin/env bash
# scripts/check-layers lets the fixture's libraries link in their layers, fails a call up or into a
# library not declared with the symbol named, refuses a declared dependency that is not below, and
# links a call up that the allowed list names.
#   run.sh SCRATCH (a folder of its own: it is emptied)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../check-layers"
scratch=$1
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "check-layers fixture: $1"; echo "$out"; exit 1; }
# Each case in a build folder of its own, so that no cached option leaks into the next.
run() {  # name options...
  local name=$1; shift
  out=$(QZ_JOBS=2 python3 "$check" --source "$here" --build "$scratch/$name" -DQZ_PCH=OFF "$@" 2>&1)
  status=$?
}
run clean
[ "$status" = 0 ] || fail "the layered fixture did not pass"
run up -DQZ_FIXTURE_CALL_UP=ON
[ "$status" = 1 ] || fail "a call up passed"
# lld says "undefined symbol: NAME", the GNU linker "undefined reference to `NAME'".
grep -Eq "undefined (symbol: |reference to .)FixtureUpper\(\)" <<<"$out" || fail "the link did not name the function called up"
grep -q "^up  *qz_fixture_lower -> qz_fixture_upper: " <<<"$out" || fail "the listing did not name the pair"
run allowed -DQZ_FIXTURE_CALL_UP=ON -DQZ_FIXTURE_ALLOW=ON
[ "$status" = 0 ] || fail "an allowed call up (a function, a variable, a class's type) did not link"
run undeclared -DQZ_FIXTURE_CALL_BASE_UNDECLARED=ON
[ "$status" = 1 ] || fail "a call into a library not declared passed"
grep -Eq "undefined (symbol: |reference to .)FixtureBase\(\)" <<<"$out" || fail "the link did not name the undeclared call"
grep -q "^undeclared  *qz_fixture_upper -> qz_fixture_base: FixtureBase()" <<<"$out" || fail "the listing did not name the undeclared pair"
run declared -DQZ_FIXTURE_DECLARE_UP=ON
[ "$status" = 1 ] || fail "a declared dependency above passed"
grep -q "qz_fixture_lower declares qz_fixture_upper, which is not below it" <<<"$out" || fail "the configuration did not say which declaration goes up"
# In an optimised build folder of its own making (as CI checks in the optimised test build), the
# check adds its links only, and still fails the call up.
cmake -S "$here" -B "$scratch/in" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_PCH=OFF -DQZ_FIXTURE_CALL_UP=ON >/dev/null &&
  cmake --build "$scratch/in" >/dev/null || { out=""; fail "the optimised fixture did not build"; }
out=$(QZ_JOBS=2 python3 "$check" --in "$scratch/in" 2>&1)
[ "$?" = 1 ] || fail "a call up passed in an existing build folder"
grep -Eq "undefined (symbol: |reference to .)FixtureUpper\(\)" <<<"$out" || fail "the link in an existing build folder did not name the function called up"
grep -q "^up  *qz_fixture_lower -> qz_fixture_upper: " <<<"$out" || fail "the listing of an existing build folder did not name the pair"
rm -rf "$scratch"
echo "check-layers: the fixtures passed"
