#!/bin/sh
# Runs qzpicture as a user would: a picture through every encoder, a thumbnail, an SVG, a
# printed page read back by pdftoppm, a QuickDraw picture converted and printed, and a damaged
# file. Prints "round trip done" at the end.
set -eu
qzpicture=$1
data=$2
pixels=$3  # scripts/png_pixels.py
rm -rf round-trip && mkdir round-trip && cd round-trip

expect() {  # expect PATTERN COMMAND...: the command's output must hold the pattern
  pattern=$1
  shift
  out=$("$@" 2>&1) || { echo "failed: $* -> $out"; exit 1; }
  echo "$out"
  echo "$out" | grep -q -- "$pattern" || { echo "expected \"$pattern\" from: $*"; exit 1; }
}

expect ".png 400 x 300" "$qzpicture" info "$data/scene.png"
expect ".jpg 400 x 300" "$qzpicture" convert "$data/scene.png" scene.jpg --quality 0.9
expect ".bmp 400 x 300" "$qzpicture" convert scene.jpg scene.bmp
expect ".gif 400 x 300" "$qzpicture" convert scene.bmp scene.gif
expect ".gif 400 x 300, 1 encoding" "$qzpicture" convert scene.gif scene.pic
expect ".png 48 x 48" "$qzpicture" convert scene.pic thumb.png --thumbnail 48x48 --mode 8
cat > shapes.svg <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="20" height="20" fill="red"/><text x="22" y="15" font-family="Arial" font-size="12">Q</text></svg>
SVG
expect ".svg 40 x 20" "$qzpicture" info shapes.svg
expect ".png 40 x 20" "$qzpicture" convert shapes.svg shapes.png
expect "1 page of 400 x 300 points" "$qzpicture" print scene.pic scene.pdf
if command -v pdftoppm >/dev/null; then
  pdftoppm -png -r 72 -singlefile scene.pdf page
  expect ".png 400 x 300" "$qzpicture" info page.png
fi
# A QuickDraw picture, red on its left half and blue on its right, drawn as the program draws it.
expect ".pict 30 x 20" "$qzpicture" info "$data/halves.pct"
expect ".png 30 x 20" "$qzpicture" convert "$data/halves.pct" halves.png
colours=$(python3 "$pixels" halves.png 5,10 25,10 | tr '\n' ' ')
[ "$colours" = "#FF0000 #0000FF " ] || { echo "the QuickDraw picture converted as: $colours"; exit 1; }
expect "1 page of 30 x 20 points" "$qzpicture" print "$data/halves.pct" halves.pdf
if command -v pdftoppm >/dev/null; then
  pdftoppm -png -r 72 -singlefile halves.pdf halves-page
  colours=$(python3 "$pixels" halves-page.png 5,10 25,10 | tr '\n' ' ')
  [ "$colours" = "#FF0000 #0000FF " ] || { echo "the QuickDraw picture printed as: $colours"; exit 1; }
fi
head -c 200 "$data/scene.png" > broken.png
if "$qzpicture" info broken.png > broken.out 2>&1; then echo "a damaged file was read"; exit 1; fi
grep -q "damaged or truncated" broken.out || { cat broken.out; exit 1; }
if "$qzpicture" convert "$data/scene.png" out.nosuchformat > unknown.out 2>&1; then echo "an unknown format was written"; exit 1; fi
grep -q "no encoder" unknown.out || { cat unknown.out; exit 1; }
# A damaged picture is not converted: the encoder of its own format would copy its bytes out.
# Nothing is written in its place, a file already there stays, and the message names the input.
echo "kept" > kept.png
for target in damaged-copy.png kept.png; do
  if "$qzpicture" convert broken.png "$target" > damaged.out 2>&1; then echo "a damaged picture was converted"; exit 1; fi
  grep -q "nothing in broken.png can be drawn" damaged.out || { cat damaged.out; exit 1; }
done
[ ! -e damaged-copy.png ] || { echo "a failed convert left damaged-copy.png"; exit 1; }
[ "$(cat kept.png)" = kept ] || { echo "a failed convert replaced kept.png"; exit 1; }
# Refused: what each case is given, then what its message must say.
refuse() {
  expected=$1
  shift
  if "$qzpicture" "$@" > refused.out 2>&1; then echo "accepted: $*"; exit 1; fi
  grep -qF -- "$expected" refused.out || { echo "$*: expected \"$expected\", got: $(cat refused.out)"; exit 1; }
}
refuse '--quality takes a number from 0 to 1, not "500"' convert "$data/scene.png" q.jpg --quality 500
refuse '--quality takes a number from 0 to 1, not "-3"' convert "$data/scene.png" q.jpg --quality -3
refuse '--quality takes a number from 0 to 1, not "high"' convert "$data/scene.png" q.jpg --quality high
refuse '--quality needs a value' convert "$data/scene.png" q.jpg --quality
refuse '--thumbnail takes WxH, a width and a height of 1 pixel or more, not "0x0"' convert "$data/scene.png" t.png --thumbnail 0x0
refuse '--thumbnail takes WxH, a width and a height of 1 pixel or more, not "abc"' convert "$data/scene.png" t.png --thumbnail abc
refuse '--mode takes a picture display format from 1 to 9, not "fit"' convert "$data/scene.png" t.png --thumbnail 8x8 --mode fit
refuse 'cannot read missing.png: there is no such file (error 600)' convert missing.png m.png
refuse 'cannot read no-folder/in.png: the folder no-folder does not exist (error 600)' convert no-folder/in.png m.png
refuse "cannot write no-folder/out.png from $data/scene.png: the folder no-folder does not exist (error 601)" \
  convert "$data/scene.png" no-folder/out.png
[ ! -e q.jpg ] && [ ! -e t.png ] || { echo "a refused convert wrote its output"; exit 1; }
echo "round trip done"
