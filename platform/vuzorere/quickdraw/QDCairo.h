#pragma once
// The port model played through Cairo at 72 dpi: shapes without antialiasing (pixels as the old
// model lit them), patterns as 8x8 repeating images, text in pinned font files (DejaVu, the
// fonts of tests and headless runs) so that it measures and draws alike on every machine.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vuzorere/quickdraw/QDPicture.h"
#include "platform/vuzorere/quickdraw/QDPort.h"

typedef struct _cairo cairo_t;

namespace vuzorere {

void QDCairoDrawOp(cairo_t* cr, const QDOp& op);
int16_t QDCairoTextWidth(int16_t font, int16_t size, uint8_t face, const std::string& utf8);
QDFontInfo QDCairoFontInfo(int16_t font, int16_t size, uint8_t face);
// Plays a picture on a white image of its frame's size and writes it as PNG; 0 or -1.
int QDCairoWritePNG(const QDPicture& picture, const std::string& path);
// The picture as PNG bytes (empty on failure).
std::string QDCairoEncodePNG(const QDPicture& picture);
// Plays a picture over pixels of the caller's (0x00RRGGBB, rowPixels apart), the frame's
// top-left at the first pixel; what the picture leaves stays. 0, or -1 for pixels that are not an
// image.
// With a clip, only the pixels of that rectangle (top, left, bottom, right, in pixels of the
// caller's) change.
int QDCairoDrawInto(const QDPicture& picture, uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height,
                    const QDRect* clip = nullptr);
// Releases the font faces (they are made again on the next use).
void QDCairoReleaseFonts();

// Text of the old character set (Mac Roman) and UTF-8.
std::string MacRomanToUTF8(const uint8_t* bytes, size_t length);
std::string UTF8ToMacRoman(const std::string& utf8);  // characters without a place become '?'
std::string UTF16ToMacRoman(const uint16_t* units, size_t length);

}  // namespace vuzorere
