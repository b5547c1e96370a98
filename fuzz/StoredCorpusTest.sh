#!/usr/bin/env bash
# The replay of a target's stored inputs fails when its archive is missing (it would replay what an
# older build unpacked), holds nothing to replay, or the build's seeds were never written, and passes
# on an archive's inputs and the written seeds.
#   StoredCorpusTest.sh REPLAY_PROGRAM
set -uo pipefail
replay=$1
work=$(mktemp -d /tmp/stored-corpus-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/corpus" "$work/src/regressions" "$work/unpacked/json/replay"
run() {
  QZ_FUZZ_SOURCE_ROOT="$work/src" QZ_FUZZ_CORPUS_ROOT="$work/unpacked" QZ_FUZZ_SEED_ROOT="$work/seeds" \
    "$replay" json >"$work/out" 2>&1
}
expect_failure() {  # WHAT TEXT
  if run; then echo "$1: the replay passed"; cat "$work/out"; exit 1; fi
  grep -q -- "$2" "$work/out" || { echo "$1: not said"; cat "$work/out"; exit 1; }
}
echo '{"left": 1}' >"$work/unpacked/json/replay/stale"
expect_failure "a missing archive" "is missing"
rm "$work/unpacked/json/replay/stale"
: >"$work/src/corpus/json.tar.zst"
expect_failure "seeds never written" "seeds are not written"
mkdir -p "$work/seeds"
expect_failure "an archive without inputs" "holds no input"
echo '{"a": [1, 2]}' >"$work/unpacked/json/replay/one"
run || { echo "an archive's inputs: the replay failed"; cat "$work/out"; exit 1; }
grep -q "json: 1 inputs" "$work/out" || { cat "$work/out"; exit 1; }
# The seeds the build wrote are replayed beside the archive's.
mkdir -p "$work/seeds/json" && echo '[true]' >"$work/seeds/json/seed-1"
run || { echo "the written seeds: the replay failed"; cat "$work/out"; exit 1; }
grep -q "json: 2 inputs" "$work/out" || { cat "$work/out"; exit 1; }
echo "the stored corpus is checked"
