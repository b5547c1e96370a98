#!/usr/bin/env bash
# End to end: the sample's start-up method sums arrays in PHP and calls it from six processes at
# once; then a run killed outright leaves none of its php-cgi interpreters behind.
#   phpcalls_run.sh QZBUILD QZDESKRUN SAMPLE_SOURCE WORK_FOLDER
set -eu
QZBUILD=$1 QZDESKRUN=$2 SAMPLE=$3 WORK=$4
rm -rf "$WORK" && mkdir -p "$WORK/killed/database-methods" && cd "$WORK"
"$QZBUILD" "$SAMPLE" PhpCalls.QZB
cp "$SAMPLE/php/sums.php" .
"$QZDESKRUN" PhpCalls.QZB

# A run that is killed while its interpreters serve it.
cp "$SAMPLE/structure.xml" killed/
cat > killed/database-methods/onStartup.txt <<'M'
$ok:=Execute PHP("sums.php";"slow_square";$out;7)
Text to document("ready.txt";String($out))
Repeat
  Delay process(Current process;30)
Until (False)
M
"$QZBUILD" killed killed/Killed.QZB
cp "$SAMPLE/php/sums.php" killed/
"$QZDESKRUN" killed/Killed.QZB > killed.out 2>&1 &
run=$!
for _ in $(seq 1 600); do [ -s killed/ready.txt ] && break; sleep 0.1; done
[ "$(cat killed/ready.txt 2>/dev/null)" = 49 ] || { echo "the killed run did not call PHP"; exit 1; }
ini="$WORK/killed/Resources/php.ini"
echo "interpreters of the run: $(pgrep -c -f -- "$ini")"
kill -9 "$run"
wait "$run" 2>/dev/null || true
for _ in $(seq 1 100); do pgrep -f -- "$ini" >/dev/null || break; sleep 0.1; done
left=$(pgrep -f -- "$ini" || true)
if [ -n "$left" ]; then
  kill -KILL $left || true
  echo "php-cgi left after kill -9 of qzdeskrun: $left"
  exit 1
fi
echo "after kill -9 of qzdeskrun no php-cgi of it is left"
