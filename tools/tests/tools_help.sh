#!/bin/sh
# Each tool answers --help with its usage and --version with its name and version, on standard
# output and with status 0; a mistyped option is refused with the usage, not taken for a file.
# Prints "tools help done" at the end.
#   tools_help.sh VERSION TOOL...
set -u
version=$1
shift
for tool in "$@"; do
  name=$(basename "$tool")
  out=$("$tool" --help 2>/dev/null) || { echo "$name --help failed"; exit 1; }
  echo "$out" | grep -q "^Usage: $name " || { echo "$name --help gave: $out"; exit 1; }
  out=$("$tool" --version 2>/dev/null) || { echo "$name --version failed"; exit 1; }
  [ "$out" = "$name $version" ] || { echo "$name --version gave: $out"; exit 1; }
  if "$tool" --no-such-option >/dev/null 2>err.txt; then echo "$name took --no-such-option"; exit 1; fi
  grep -q "Usage: $name" err.txt || { echo "$name --no-such-option said: $(cat err.txt)"; exit 1; }
  [ ! -e --no-such-option ] || { echo "$name made a file of the option"; exit 1; }
done
rm -f err.txt
echo "tools help done"
