// Packed bitmaps copied to a device through a DIB section of their own, so the copy follows the
// same pixel rules as any other blit.
#include <cstring>

#include "platform/win32/gdi/Gdi.h"

namespace win32 {

namespace {

// The bytes the header's pixels take, or 0 when the header is not one we copy.
size_t PackedBitsSize(const BITMAPINFOHEADER& h) {
  const int depth = h.biBitCount;
  if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
  if (depth != 1 && depth != 8 && depth != 24 && depth != 32) return 0;
  const uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
  const uint64_t stride = (uint64_t(h.biWidth) * uint64_t(depth) + 31) / 32 * 4;
  const uint64_t total = stride * rows;
  return total > (uint64_t(1) << 31) ? 0 : size_t(total);
}

// Runs the copy from a memory device holding the bits; false when they cannot be held.
template <typename Copy>
bool WithBitsSelected(HDC dc, const void* bits, size_t bitsSize, const BITMAPINFO* info, UINT usage, Copy copy) {
  if (!dc || !bits || !info || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const size_t need = PackedBitsSize(info->bmiHeader);
  if (need == 0 || bitsSize < need) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  void* into = nullptr;
  HBITMAP section = CreateDIBSection(dc, info, usage, &into, nullptr, 0);
  if (!section || !into) {
    if (section) DeleteObject(section);
    return false;
  }
  std::memcpy(into, bits, need);
  HDC memory = CreateCompatibleDC(nullptr);
  bool done = false;
  if (memory) {
    HGDIOBJ old = SelectObject(memory, section);
    done = copy(memory);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  DeleteObject(section);
  return done;
}

}  // namespace

int SetDIBitsToDevice(HDC dc, int x, int y, const void* bits, size_t bitsSize, const BITMAPINFO* info, UINT usage) {
  if (!info) return 0;
  const int width = info->bmiHeader.biWidth;
  const int height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  const bool done = WithBitsSelected(dc, bits, bitsSize, info, usage, [&](HDC memory) {
    return BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY) != 0;
  });
  return done ? height : 0;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh, const void* bits,
                  size_t bitsSize, const BITMAPINFO* info, UINT usage, uint32_t rop) {
  const bool done = WithBitsSelected(dc, bits, bitsSize, info, usage, [&](HDC memory) {
    return StretchBlt(dc, x, y, width, height, memory, sx, sy, sw, sh, rop) != 0;
  });
  return done && info ? (info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight) : 0;
}

}  // namespace win32
