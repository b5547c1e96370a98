#!/usr/bin/env bash
# Makes the PE fixtures of the executable-resource tests with mingw-w64 (binutils-mingw-w64-i686 and -x86-64)
# (and the host's cpp for windres) a 32-bit and a 64-bit program holding icon group 205 of 4 images, icon group 300 of 1, and a
# version resource (languages 1033 and 1036), and a 6-image icon file. The outputs are checked in;
# run this only to make them again:  bash make-pe-fixture.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Icon files of 32-bit images (BITMAPINFOHEADER, pixels, AND mask), sizes given.
python3 - "$work" <<'PY'
import struct, sys
def ico(path, sizes, shade):
    images = []
    for n, size in enumerate(sizes):
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        pixels = bytes([shade, n * 40 % 256, 255 - shade, 255]) * (size * size)
        mask = bytes(((size + 31) // 32) * 4 * size)
        images.append(header + pixels + mask)
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    open(path, "wb").write(out + b"".join(images))
ico(sys.argv[1] + "/four.ico", [16, 24, 32, 48], 10)
ico(sys.argv[1] + "/one.ico", [16], 20)
ico(sys.argv[1] + "/six.ico", [16, 20, 24, 32, 40, 48], 200)
PY
cat >"$work/app.rc" <<'RC'
LANGUAGE 0x09, 0x01
205 ICON "four.ico"
300 ICON "one.ico"
1 VERSIONINFO
FILEVERSION 1,0,0,0
PRODUCTVERSION 1,0,0,0
FILEOS 0x4
FILETYPE 0x1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "Qz"
      VALUE "FileDescription", "Engine"
      VALUE "FileVersion", "1.0"
      VALUE "productname", "Engine"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
LANGUAGE 0x0C, 0x01
1 VERSIONINFO
FILEVERSION 1,0,0,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040C04B0"
    BEGIN
      VALUE "CompanyName", "Qz France"
    END
  END
END
RC
cat >"$work/start.s" <<'S'
  .text
  .globl _start
  .globl start
_start:
start:
  ret
S
for bits in 32 64; do
  if [ "$bits" = 32 ]; then tools=i686-w64-mingw32 target=pe-i386; else tools=x86_64-w64-mingw32 target=pe-x86-64; fi
  $tools-windres --preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED -I "$work" --target="$target" "$work/app.rc" "$work/res$bits.o"
  $tools-as "$work/start.s" -o "$work/start$bits.o"
  $tools-ld --entry=start -s -o "$here/engine$bits.exe" "$work/start$bits.o" "$work/res$bits.o"
done
cp "$work/six.ico" "$here/six.ico"
