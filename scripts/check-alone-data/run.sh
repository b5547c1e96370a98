#!/usr/bin/env bash
# scripts/check-alone finds a header that compiles only with the precompiled headers, and passes
# one that includes what it uses, with the flags of the build folder BUILD.
#   run.sh BUILD
set -uo pipefail
here=$(dirname "$0")
out=$(python3 "$here/../check-alone" --build "$1" "$here/Complete.h" "$here/NeedsString.h")
status=$?
echo "$out"
[ "$status" = 1 ] || { echo "check-alone exited $status, not 1"; exit 1; }
grep -q "NeedsString.h does not compile alone" <<<"$out" || { echo "the missing include was not found"; exit 1; }
! grep -q "Complete.h does not compile alone" <<<"$out" || { echo "a complete header failed"; exit 1; }
grep -q "1 of 2 files compile alone" <<<"$out" || { echo "not both headers were checked"; exit 1; }
echo "check-alone: the fixtures passed"
