#include "legacy/toolbox/graphics/VPictWriter.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/graphics/VPictBytes.h"

namespace oldbox {

namespace {

bool IsPictDepth(sLONG depth) {
  switch (depth) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

}  // namespace

sLONG WritePictFromBitmap(const VPictBitmap& b, std::vector<uBYTE>& out) {
  out.clear();
  const sLONG depth = b.depth;
  if (!IsPictDepth(depth)) return -2;
  const sLONG width = b.width, height = b.height;
  if (width <= 0 || width > 32767 || height <= 0 || height > 32767 || b.stride <= 0) return -1;
  if (b.frameWidth < 0 || b.frameWidth > 32767 || b.frameHeight < 0 || b.frameHeight > 32767) return -1;
  const sLONG stride = depth == 16 ? (b.stride + 3) / 4 * 4 : b.stride;
  const sLONG usedBytes = depth == 16 ? width * 2 : depth >= 24 ? width * (depth / 8) : (width * depth + 7) / 8;
  if (depth != 1 && (!b.bits || b.stride < usedBytes)) return -1;
  const auto row = [&](sLONG y) { return b.bits + size_t(b.bottomUp ? height - 1 - y : y) * size_t(stride); };
  const sLONG W = b.frameWidth, H = b.frameHeight;

  VPictBytes w;
  w.NativeWord(0);
  for (sLONG v : {sLONG(0), sLONG(0), H, W}) w.NativeWord(v);
  w.Word(0x0011);
  w.Word(0x02FF);
  w.Word(0x0C00);
  w.Long(0xFFFFFFFF);
  for (sLONG v : {sLONG(0), sLONG(0), W, H}) w.Long(uLONG(v) << 16);
  w.Long(0);
  w.Word(0x0001);
  w.Word(10);
  w.Rect(0, 0, H, W);

  if (depth >= 2 && depth <= 8) {
    const sLONG rowBytes = (b.stride + 1) / 2 * 2;
    if (rowBytes > 0x3FFF) return -1;
    w.Word(0x0098);
    w.Word(0x8000 | uLONG(rowBytes));
    w.Rect(0, 0, height, width);
    w.PixMap(0, 0, uWORD(depth), 1, uWORD(depth));
    const sLONG entries = 1 << depth;
    w.Long(0);
    w.Word(0);
    w.Word(uLONG(entries - 1));
    for (sLONG i = 0; i < entries; ++i) {
      uLONG red = 0, green = 0, blue = 0;
      if (b.colors && i < b.colorCount) {
        blue = b.colors[4 * i] * 0x101u;
        green = b.colors[4 * i + 1] * 0x101u;
        red = b.colors[4 * i + 2] * 0x101u;
      } else if (b.greyRamp) {
        red = green = blue = uLONG(i * 0xFFFF / (entries - 1));
      }
      w.Word(uLONG(i));
      w.Word(red);
      w.Word(green);
      w.Word(blue);
    }
    w.Rect(0, 0, H, W);
    w.Rect(0, 0, H, W);
    w.Word(0);
    // An odd stride is rounded up with a zero byte rather than read past the row.
    std::vector<uBYTE> padded(size_t(rowBytes), 0);
    for (sLONG y = 0; y < height; ++y) {
      std::memcpy(padded.data(), row(y), size_t(std::min(rowBytes, stride)));
      if (rowBytes < 8) w.bytes.insert(w.bytes.end(), padded.begin(), padded.end());
      else w.PackedRow(padded.data(), padded.size(), rowBytes);
    }
  } else if (depth >= 16) {
    const sLONG rowBytes = depth == 16 ? width * 2 : width * 4;
    if (rowBytes > 0x3FFF) return -1;
    w.Word(0x009A);
    w.Long(0x000000FF);
    w.Word(0x8000 | uLONG(rowBytes));
    w.Rect(0, 0, height, width);
    w.PixMap(depth == 16 ? 1 : 4, 16, depth == 16 ? 16 : 32, 3, depth == 16 ? 5 : 8);
    w.Rect(0, 0, H, W);
    w.Rect(0, 0, H, W);
    w.Word(0);
    std::vector<uBYTE> planes(size_t(width) * 3);
    for (sLONG y = 0; y < height; ++y) {
      const uBYTE* pixels = row(y);
      if (depth == 16) {
        for (sLONG x = 0; x < width; ++x) w.Word(uLONG(pixels[2 * x] | pixels[2 * x + 1] << 8));
        continue;
      }
      const sLONG step = depth / 8;
      if (rowBytes < 8) {
        // Too short to pack: stored as the pixel map holds it, a pad byte before each pixel.
        for (sLONG x = 0; x < width; ++x)
          for (sLONG k : {-1, 2, 1, 0}) w.bytes.push_back(k < 0 ? 0 : pixels[x * step + k]);
        continue;
      }
      for (sLONG x = 0; x < width; ++x) {
        planes[size_t(x)] = pixels[x * step + 2];
        planes[size_t(width + x)] = pixels[x * step + 1];
        planes[size_t(2 * width + x)] = pixels[x * step];
      }
      w.PackedRow(planes.data(), planes.size(), rowBytes);
    }
  }
  if (w.bytes.size() & 1) w.bytes.push_back(0);
  w.Word(0x00FF);
  out = std::move(w.bytes);
  return 0;
}

}  // namespace oldbox
