#!/bin/sh
# Builds the mistaken version of the sample, which qzbuild refuses with what is wrong where, then
# the mended one, and runs it, where each error met is reported with its text.
#   mistakes.sh QZBUILD QZDESKRUN SOURCE_FOLDER
qzbuild=$1 qzdeskrun=$2 src=$3
rm -rf mistakes && mkdir mistakes && cd mistakes || exit 1
if "$qzbuild" "$src/tests/mistaken" Mistaken.QZB 2> refused.txt; then echo "the mistaken version built"; exit 1; fi
sed "s|$src/tests/mistaken/||" refused.txt
[ -e Mistaken.QZB ] && { echo "a structure file was left"; exit 1; }
"$qzbuild" "$src" Mistakes.QZB || exit 1
"$qzdeskrun" Mistakes.QZB
# The same run under German separators: the price's format follows them.
LC_ALL=de_DE.UTF-8 "$qzdeskrun" Mistakes.QZB | sed -n 's/^Cheese/German: Cheese/p'
