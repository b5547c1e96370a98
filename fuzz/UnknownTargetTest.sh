#!/usr/bin/env bash
# A target name scripts/fuzz does not know is refused before anything is built, naming it and the
# targets there are, where the build tool's refusal of its own target name said neither.
#   UnknownTargetTest.sh SOURCE_DIR TARGETS_FILE WORK_FOLDER
set -euo pipefail
source=$1 names=$2 work=$3
rm -rf "$work" && mkdir -p "$work/fuzz"
# A build folder with a fuzzing engine and the real target list, but nothing a build could make.
echo 'QZ_FUZZ_ENGINE_LINKED:INTERNAL=1' >"$work/CMakeCache.txt"
cp "$names" "$work/fuzz/targets.txt"
known=$(head -n 1 "$names")
for run in "fuzz 1" fuzz-minimise; do
  script=${run%% *}
  status=0
  out=$(QZ_FUZZ_BUILD=$work bash "$source/scripts/"$run "$known" nosuchtarget 2>&1) || status=$?
  [ "$status" = 2 ] || { echo "$script: exit $status"; echo "$out"; exit 1; }
  grep -q "no fuzz target nosuchtarget;" <<<"$out" || { echo "$script does not name the target:"; echo "$out"; exit 1; }
  grep -qw -- "$known" <<<"$out" || { echo "$script does not list the targets:"; echo "$out"; exit 1; }
  grep -q "ninja" <<<"$out" && { echo "$script built before refusing:"; echo "$out"; exit 1; }
done
rm -rf "$work"
echo "unknown targets refused"
