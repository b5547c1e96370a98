#pragma once
// Offscreen bitmaps of the chart plug-in: pixel rows of 1 to 32 bits a pixel in whole 16-bit
// words, made, trimmed to their ink and turned by an angle; the five standard patterns; and the
// images drawn into a port as the regions of their colours (the port model has no pixel copy).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPort.h"

namespace qzchart {

constexpr int16_t kRowTooWide = 25;
// The most pixels a turned image may have; a larger one is drawn as its box.
constexpr int64_t kMaxRotatedPixels = 64LL * 1024 * 1024;

struct OffscreenBitmap {
  std::vector<uint8_t> bits;  // rowBytes x height; 32-bit pixels are 0x00RRGGBB in the machine's order
  int16_t depth = 1;
  int16_t rowBytes = 0;
  vuzorere::QDRect bounds;  // where it lies (pixels); its size is width x height
  int32_t width = 0, height = 0;
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  bool Empty() const { return bits.empty(); }
  // Pixel (x, y) from the top-left as 0x00RRGGBB (1-bit: black or white; others by depth).
  uint32_t Pixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, uint32_t rgb);
};

// Row bytes of a rectangle at a depth; false when rows would reach 8192 bytes.
bool BitmapRowBytes(int16_t depth, int32_t width, int32_t height, int16_t& rowBytes, int32_t& byteSize);
// 0, 25 when a row is too wide (or the depth is not one of 1, 2, 4, 8, 16, 32), or -108 when
// the bits cannot be had; the bitmap is white.
int16_t NewOffscreen(int16_t depth, int32_t width, int32_t height, OffscreenBitmap& out);
int16_t NewOffscreen(int16_t depth, const vuzorere::QDRect& r, OffscreenBitmap& out);
// The smallest rectangle holding every non-white pixel; empty (left = right) when there is none.
vuzorere::QDRect InkBounds(const OffscreenBitmap& b);
// The rectangle's sides moved in by the white margins of a 1-bit bitmap of its size.
vuzorere::QDRect TrimToInk(const vuzorere::QDRect& r, const OffscreenBitmap& b);
// The box of a rectangle turned by whole degrees about its centre.
vuzorere::QDRect RotatedBounds(int32_t angle, const vuzorere::QDRect& r);
// The bitmap turned counter-clockwise by whole degrees (white where nothing lands), centred on
// the source's centre; false when the turned box is too large.
bool RotateOffscreen(int32_t angle, const OffscreenBitmap& source, OffscreenBitmap& out);
// Whether the bytes begin with the PNG signature; with a header chunk, its width and height.
bool IsPNG(const uint8_t* data, size_t size);
bool PNGSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);
// A PNG image (another program's) as a 32-bit bitmap at (0, 0), composed on white: 0; 25 when
// its rows are too wide for a bitmap; 8 when the bytes are not a PNG image that can be read.
// The size is checked before any pixel is decoded.
int16_t OffscreenFromPNG(const uint8_t* data, size_t size, OffscreenBitmap& out);
// A picture played into a new 32-bit bitmap of its frame on white.
bool RenderPicture(const vuzorere::QDPicture& picture, OffscreenBitmap& out);
// The image's pixels other than white painted into the port, each colour as one region, the
// image's top-left at `dest`'s and scaled to its size. With a colour given, every inked pixel
// takes it (1-bit images and masks).
void DrawImageRegions(vuzorere::QDPort& port, const OffscreenBitmap& image, const vuzorere::QDRect& dest,
                      const vuzorere::QDColor* colour = nullptr);

// The standard patterns.
constexpr vuzorere::QDPattern kPatternLightGrey{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
constexpr vuzorere::QDPattern kPatternDarkGrey{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};

// The 16.16 number rounded to an integer, halves away from zero.
int16_t FixedRound16(int32_t value);

}  // namespace qzchart
