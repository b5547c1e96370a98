// Pictures through QuickTime's picture services over the drawing layer's codecs: the first byte
// picks the reader. 0: the pixels of a picture's pixel map, and the metafile the painter makes of
// them (or of its compressed image); 1: a compressed-image opcode's data
// played into a small device, which must consume exactly the bytes it was given (or all there
// are); 2: bytes imported as the file type of the next four bytes. Nothing may be read past the
// bytes, and each answer must hold together.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPictPixels.h"
#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "platform/win32/gdi/Gdi.h"

namespace {

oldbox::VMemoryMgr_Mac gPictureCodecsMemory;

}  // namespace

QZ_FUZZ_SETUP(legacy_picture_codecs) {
  oldbox::VMemoryMgr::Install(&gPictureCodecsMemory);
  oldbox::InitGraphics();
}

QZ_FUZZ_TARGET(legacy_picture_codecs) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 3) {
    case 0: {
      oldbox::VPictPixels pixels;
      const oldbox::sLONG result = oldbox::ReadPictPixels(bytes, oldbox::sLONG(length), pixels);
      if (result == 0 && pixels.bgra.size() != size_t(pixels.width) * size_t(pixels.height) * 4) std::abort();
      if (result != 0 && !pixels.bgra.empty()) std::abort();
      // The painter's rendition of the same bytes: a pixel map, else a compressed image.
      if (win32::HENHMETAFILE metafile = oldbox::NewMetafileOfPictPixels(bytes, oldbox::sLONG(length)))
        win32::DeleteEnhMetaFile(metafile);
      break;
    }
    case 1: {
      win32::BITMAPINFO info;
      info.bmiHeader.biWidth = 16;
      info.bmiHeader.biHeight = -16;
      info.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      win32::HBITMAP target = win32::CreateDIBSection(nullptr, &info, win32::DIB_RGB_COLORS, &bits, nullptr, 0);
      win32::HDC dc = win32::CreateCompatibleDC(nullptr);
      win32::HGDIOBJ old = win32::SelectObject(dc, target);
      size_t at = 0;
      oldbox::DrawCompressedPictureOpcode(
          dc,
          [&](void* buffer, oldbox::sLONG count) {
            if (count < 0 || size_t(count) > length - at) return false;
            std::memcpy(buffer, bytes + at, size_t(count));
            at += size_t(count);
            return true;
          },
          win32::RECT{0, 0, oldbox::sLONG(data[0] % 32), 16}, 0x8200);
      // Whole data consumed when there was as much as the length said.
      if (length >= 4) {
        const uint64_t said = uint64_t(bytes[0]) << 24 | uint64_t(bytes[1]) << 16 | uint64_t(bytes[2]) << 8 | bytes[3];
        if (said + 4 <= length && at != said + 4) std::abort();
      }
      win32::SelectObject(dc, old);
      win32::DeleteDC(dc);
      win32::DeleteObject(target);
      break;
    }
    default: {
      if (length < 4) return 0;
      const oldbox::uLONG type = oldbox::uLONG(bytes[0]) << 24 | oldbox::uLONG(bytes[1]) << 16 |
                                 oldbox::uLONG(bytes[2]) << 8 | bytes[3];
      oldbox::sLONG error = -1;
      oldbox::QTHandle picture = oldbox::QTImportPictureFromMemory(bytes + 4, oldbox::sLONG(length - 4), type, &error);
      if ((picture == nullptr) == (error == 0) && type != 0) std::abort();
      // A picture file compressed: the pixels of whatever picture it holds are read.
      if (picture) {
        oldbox::QTHandle compressed = oldbox::NewQuickTimeHandle(0);
        oldbox::QTCompressPicture(picture, compressed, 512, oldbox::MakeFourCharCode('p', 'n', 'g', ' '));
        oldbox::FreeQuickTimeHandle(compressed);
      }
      oldbox::FreeQuickTimeHandle(picture);
      break;
    }
  }
  return 0;
}
