#include "legacy/toolbox/graphics/VPictPixels.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/graphics/MacPackBits.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/graphics/VPictWriter.h"
#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

constexpr sLONG8 kMaxPictPixels = 64LL * 1024 * 1024;

// Big-endian reads that fail once, and for good, when the bytes end.
class PictCursor {
 public:
  PictCursor(const uBYTE* data, size_t size, size_t at) : fData(data), fSize(size), fAt(at) {}
  bool Ok() const { return fOk; }
  bool Has(size_t n) const { return fOk && fAt <= fSize && fSize - fAt >= n; }
  sLONG Word() {
    if (!Take(2)) return 0;
    return sLONG(sWORD(uWORD(fData[fAt - 2] << 8 | fData[fAt - 1])));
  }
  uLONG Byte() { return Take(1) ? fData[fAt - 1] : 0; }
  void Skip(size_t n) { Take(n); }
  const uBYTE* Here() const { return fData + fAt; }
  bool Take(size_t n) {
    if (!Has(n)) {
      fOk = false;
      return false;
    }
    fAt += n;
    return true;
  }

 private:
  const uBYTE* fData;
  size_t fSize, fAt;
  bool fOk = true;
};

// One row's bytes: raw below 8 row bytes or unpacked (packType 1), else behind a count of one
// byte (two past 250 row bytes) and packed, by bytes or (16-bit pixels) by words.
bool ReadPictRow(PictCursor& c, sLONG rowBytes, bool packed, bool words, std::vector<uBYTE>& row) {
  if (!packed) {
    // A stored row is rowBytes long; its pixels are its first bytes.
    if (size_t(rowBytes) < row.size() || !c.Has(size_t(rowBytes))) return false;
    std::copy(c.Here(), c.Here() + row.size(), row.begin());
    c.Skip(size_t(rowBytes));
    return true;
  }
  const size_t count = rowBytes > 250 ? size_t(uWORD(c.Word())) : size_t(c.Byte());
  if (!c.Has(count)) return false;
  const long used = words ? MacPackBitsDecodeWords(c.Here(), count, row.data(), row.size())
                          : MacPackBitsDecode(c.Here(), count, row.data(), row.size());
  if (used < 0) return false;
  c.Skip(count);
  return true;
}

}  // namespace

sLONG ReadPictPixels(const uBYTE* pict, sLONG size, VPictPixels& out) {
  out = VPictPixels{};
  if (!pict || size < 12) return -1;
  sLONG at = -1;
  for (sWORD opcode : {sWORD(0x009A), sWORD(0x0098)}) {
    VPtrStream stream(pict, size);
    VPictParser parser(&stream, false);
    if (parser.Open() != 0) return -1;
    const sWORD pixelOps[] = {opcode};
    if (parser.ContainsAnyOpcode(pixelOps, 1)) {
      stream.SetPos(0);
      at = parser.FindOpcode(opcode);
    }
    parser.Close();
    if (at >= 0) break;
  }
  if (at < 0) return -2;

  PictCursor c(pict, size_t(size), size_t(at));
  const sLONG opcode = c.Word();
  if (opcode == 0x009A) c.Skip(4);
  const sLONG rowBytes = c.Word() & 0x3FFF;
  const sLONG top = c.Word(), left = c.Word(), bottom = c.Word(), right = c.Word();
  c.Skip(2);  // version
  const sLONG packType = c.Word();
  c.Skip(4 + 8 + 2);  // pack size, resolutions, pixel type
  const sLONG pixelSize = c.Word();
  c.Skip(2 + 2 + 12);  // components, component size, plane bytes, table, reserved
  const sLONG8 width = sLONG8(right) - left, height = sLONG8(bottom) - top;
  if (!c.Ok() || width <= 0 || height <= 0 || width * height > kMaxPictPixels) return -1;

  std::vector<uLONG> colors;  // 0xRRGGBB
  if (opcode == 0x0098) {
    if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8) return -1;
    if (rowBytes < (width * pixelSize + 7) / 8) return -1;
    c.Skip(6);
    const sLONG count = c.Word() + 1;
    if (count < 1 || count > 256 || !c.Has(size_t(count) * 8)) return -1;
    colors.assign(size_t(1) << pixelSize, 0);
    for (sLONG i = 0; i < count; ++i) {
      const sLONG index = c.Word() & 0xFF;
      const uLONG red = uLONG(c.Word()) >> 8 & 0xFF, green = uLONG(c.Word()) >> 8 & 0xFF,
                  blue = uLONG(c.Word()) >> 8 & 0xFF;
      if (size_t(index) < colors.size()) colors[size_t(index)] = red << 16 | green << 8 | blue;
    }
  } else if (pixelSize == 32) {
    if (packType != 1 && packType != 2 && packType != 4) return -1;
    if (rowBytes < width * (packType == 2 ? 3 : 4)) return -1;
  } else if (pixelSize == 16) {
    if (rowBytes < width * 2) return -1;
  } else {
    return -1;
  }
  c.Skip(8 + 8 + 2);  // source and destination rectangles, mode
  if (!c.Ok()) return -1;

  const bool direct = opcode == 0x009A;
  // Rows under 8 bytes are stored as they are, whatever the packing asked: 32-bit pixels then
  // keep their pad byte.
  const bool packed = rowBytes >= 8 && (!direct || packType != 1);
  sLONG chunky = packType;
  size_t unpacked = size_t(rowBytes);
  if (direct && pixelSize == 32) {
    if (!packed) chunky = 1;
    unpacked = size_t(width) * (chunky == 1 ? 4 : 3);
  } else if (direct && pixelSize == 16) {
    unpacked = size_t(width) * 2;
  }
  const bool words = direct && pixelSize == 16;
  out.width = sLONG(width);
  out.height = sLONG(height);
  out.bgra.resize(size_t(width) * size_t(height) * 4);
  std::vector<uBYTE> row(unpacked);
  for (sLONG8 y = 0; y < height; ++y) {
    if (!ReadPictRow(c, rowBytes, packed, words, row)) {
      out = VPictPixels{};
      return -1;
    }
    uBYTE* to = out.bgra.data() + size_t(y) * size_t(width) * 4;
    for (sLONG8 x = 0; x < width; ++x, to += 4) {
      uLONG rgb = 0;
      if (!direct) {
        const sLONG8 bit = x * pixelSize;
        const uLONG index = uLONG(row[size_t(bit / 8)] >> (8 - pixelSize - bit % 8)) & ((1u << pixelSize) - 1);
        rgb = colors[index];
      } else if (pixelSize == 16) {
        const uLONG v = uLONG(row[size_t(2 * x)]) << 8 | row[size_t(2 * x + 1)];
        auto five = [](uLONG f) { return (f << 3) | (f >> 2); };
        rgb = five(v >> 10 & 31) << 16 | five(v >> 5 & 31) << 8 | five(v & 31);
      } else if (chunky == 1) {
        rgb = uLONG(row[size_t(4 * x + 1)]) << 16 | uLONG(row[size_t(4 * x + 2)]) << 8 | row[size_t(4 * x + 3)];
      } else if (chunky == 2) {
        rgb = uLONG(row[size_t(3 * x)]) << 16 | uLONG(row[size_t(3 * x + 1)]) << 8 | row[size_t(3 * x + 2)];
      } else {
        rgb = uLONG(row[size_t(x)]) << 16 | uLONG(row[size_t(width + x)]) << 8 | row[size_t(2 * width + x)];
      }
      to[0] = uBYTE(rgb);
      to[1] = uBYTE(rgb >> 8);
      to[2] = uBYTE(rgb >> 16);
      to[3] = 255;
    }
  }
  return 0;
}

sLONG WritePictFromPixels(const VPictPixels& pixels, std::vector<uBYTE>& out) {
  if (pixels.bgra.size() != size_t(pixels.width) * size_t(pixels.height) * 4) return -1;
  VPictBitmap b;
  b.frameWidth = b.width = pixels.width;
  b.frameHeight = b.height = pixels.height;
  b.depth = 32;
  b.stride = pixels.width * 4;
  b.bits = pixels.bgra.data();
  return WritePictFromBitmap(b, out);
}

namespace {

// The first compressed image of the picture drawn at its frame, through the picture codecs.
win32::HENHMETAFILE MetafileOfCompressedImage(const uBYTE* pict, sLONG size) {
  sWORD frame[4];
  std::memcpy(frame, pict + 2, sizeof frame);
  const sLONG width = sLONG(frame[3]) - frame[1], height = sLONG(frame[2]) - frame[0];
  if (width <= 0 || height <= 0 || sLONG8(width) * height > kMaxPictPixels) return nullptr;
  VPtrStream stream(pict, size);
  VPictParser parser(&stream, false);
  if (parser.Open() != 0) return nullptr;
  sLONG at = -1;
  const sWORD compressed[] = {sWORD(0x8200)};
  if (parser.ContainsAnyOpcode(compressed, 1)) {
    stream.SetPos(0);
    at = parser.FindOpcode(compressed[0]);
  }
  parser.Close();
  if (at < 0) return nullptr;
  size_t next = size_t(at) + 2;
  VPictureRecorder recorder(nullptr, 0, 0, width, height, false);
  DrawCompressedPictureOpcode(
      recorder.GetDC(),
      [&](void* buffer, sLONG count) {
        if (count < 0 || next > size_t(size) || size_t(count) > size_t(size) - next) return false;
        std::memcpy(buffer, pict + next, size_t(count));
        next += size_t(count);
        return true;
      },
      win32::RECT{0, 0, width, height}, 0x8200);
  return recorder.Close();
}

}  // namespace

win32::HENHMETAFILE NewMetafileOfPictPixels(const uBYTE* pict, sLONG size) {
  VPictPixels pixels;
  const sLONG read = ReadPictPixels(pict, size, pixels);
  if (read == -2) return MetafileOfCompressedImage(pict, size);
  if (read != 0) return nullptr;
  VPictureRecorder recorder(nullptr, 0, 0, pixels.width, pixels.height, false);
  win32::BITMAPINFO info;
  info.bmiHeader.biWidth = pixels.width;
  info.bmiHeader.biHeight = -pixels.height;
  info.bmiHeader.biBitCount = 32;
  win32::SetDIBitsToDevice(recorder.GetDC(), 0, 0, pixels.bgra.data(), pixels.bgra.size(), &info,
                           win32::DIB_RGB_COLORS);
  return recorder.Close();
}

}  // namespace oldbox
