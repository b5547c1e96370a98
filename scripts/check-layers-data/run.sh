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
# The cases share one build folder, configured again for each (a fresh folder's configure and
# compiles were most of the test's time): each gives every fixture option, off unless it names
# it, so that no option cached by the case before leaks into it.
run() {  # name options-turned-on...
  local name=$1; shift
  local options=() option
  for option in CALL_UP ALLOW DECLARE_UP CALL_BASE_UNDECLARED; do
    case " $* " in *" $option "*) options+=("-DQZ_FIXTURE_$option=ON") ;; *) options+=("-DQZ_FIXTURE_$option=OFF") ;; esac
  done
  out=$(QZ_JOBS=2 python3 "$check" --source "$here" --build "$scratch/cases" -DQZ_PCH=OFF "${options[@]}" 2>&1)
  status=$?
}
run clean
[ "$status" = 0 ] || fail "the layered fixture did not pass"
run up CALL_UP
[ "$status" = 1 ] || fail "a call up passed"
# lld says "undefined symbol: NAME", the GNU linker "undefined reference to `NAME'".
grep -Eq "undefined (symbol: |reference to .)FixtureUpper\(\)" <<<"$out" || fail "the link did not name the function called up"
grep -q "^up  *qz_fixture_lower -> qz_fixture_upper: " <<<"$out" || fail "the listing did not name the pair"
run allowed CALL_UP ALLOW
[ "$status" = 0 ] || fail "an allowed call up (a function, a variable, a class's type) did not link"
run undeclared CALL_BASE_UNDECLARED
[ "$status" = 1 ] || fail "a call into a library not declared passed"
grep -Eq "undefined (symbol: |reference to .)FixtureBase\(\)" <<<"$out" || fail "the link did not name the undeclared call"
grep -q "^undeclared  *qz_fixture_upper -> qz_fixture_base: FixtureBase()" <<<"$out" || fail "the listing did not name the undeclared pair"
run declared DECLARE_UP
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
