#!/bin/sh
# Plays the other program of the charts sample's clipboard run, on the X server it is given
# (scripts/with-xvfb): reads the drawing the application copied as image/png with xclip, puts a
# text there with xclip, then that image, and reads what the application made of them.
#   clipboard.sh QZDESKRUN FOLDER (holding Clip.QZB)
set -u
qzdeskrun=$1 dir=$2
cd "$dir" || exit 1
rm -f copied.txt pasted.txt go.txt text.txt image.txt copied.png
"$qzdeskrun" --display=x11 Clip.QZB --data "$dir/Clip.QZD" >run.out 2>run.err &
pid=$!
for _ in $(seq 1 600); do
  [ -f copied.txt ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
png=no
for _ in $(seq 1 50); do
  if timeout 5 xclip -selection clipboard -o -t image/png >copied.png 2>/dev/null &&
     [ "$(head -c 4 copied.png | od -An -tx1 | tr -d ' \n')" = 89504e47 ]; then
    png=yes
    break
  fi
  sleep 0.1
done
# xclip keeps serving the text from a process of its own until the server ends.
printf 'From another program' | xclip -selection clipboard -i -t UTF8_STRING
sleep 0.3
touch go.txt
for _ in $(seq 1 600); do
  [ -f text.txt ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
# The image alone, as a drawing program offers one.
[ "$png" = yes ] && xclip -selection clipboard -i -t image/png copied.png
sleep 0.3
touch image.txt
for _ in $(seq 1 600); do
  [ -f pasted.txt ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "image/png read by xclip: $png"
echo "$(cat copied.txt 2>/dev/null)"
echo "$(cat pasted.txt 2>/dev/null)"
if [ "$png" = yes ] && [ "$(cat pasted.txt 2>/dev/null)" = "pasted back: 2 objects, type 6; pasted from another program: 3 objects, type 1; an image: 4 objects, type 3" ]; then
  exit 0
fi
cat run.err
exit 1
