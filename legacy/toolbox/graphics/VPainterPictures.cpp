// The painter's raster operations: colour icons, copies with white left out or blended, picture
// values by their draw modes, copies between painters, and the conversions of Mac bit and pixel
// maps into Windows bitmaps.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/NEXA_VPictureData.h"
#include "legacy/toolbox/graphics/MacPackBits.h"
#include "legacy/toolbox/graphics/VColorIcon.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPainterPrivate.h"
#include "legacy/toolbox/graphics/VPictPixels.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/views/VFrame.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

using paint::Trunc;

namespace {

sLONG MapWidth(const VMacBitMap& map) { return std::max(0, sLONG(map.right) - map.left); }
sLONG MapHeight(const VMacBitMap& map) { return std::max(0, sLONG(map.bottom) - map.top); }

// The source rows of a pixel map one by one, unpacked as its pack type says; every read checked
// against the map's bytes.
class PixMapRows {
 public:
  PixMapRows(const VMacPixMap& map, sLONG packType, size_t unpacked)
      : fMap(map), fStride(map.rowBytes & 0x7FFF), fPackType(packType), fRow(unpacked, 0) {}

  // The next row, or null when the bytes end.
  const uBYTE* Next() {
    if (fPackType == 1 || fPackType == 2) {
      if (!fMap.bits || fAt > fMap.size || fMap.size - fAt < fRow.size()) return nullptr;
      const uBYTE* row = fMap.bits + fAt;
      fAt += fStride;
      return row;
    }
    const int prefix = fStride < 251 ? 1 : 2;
    if (!fMap.bits || fAt > fMap.size || fMap.size - fAt < size_t(prefix)) return nullptr;
    const uBYTE* p = fMap.bits + fAt;
    const size_t count = prefix == 1 ? p[0] : size_t(p[0] << 8 | p[1]);
    fAt += size_t(prefix);
    if (fMap.size - fAt < count) return nullptr;
    std::fill(fRow.begin(), fRow.end(), 0);
    if (MacPackBitsDecode(fMap.bits + fAt, count, fRow.data(), fRow.size()) < 0) return nullptr;
    fAt += count;
    return fRow.data();
  }

 private:
  const VMacPixMap& fMap;
  size_t fStride;
  sLONG fPackType;
  size_t fAt = 0;
  std::vector<uBYTE> fRow;
};

}  // namespace

win32::HBITMAP VPainter::MonoBitmapFromMacBitMap(const VMacBitMap& map) {
  const sLONG width = MapWidth(map), height = MapHeight(map);
  if (sLONG8(width) * height > kMaxPicturePixels) return nullptr;
  const size_t used = size_t(width + 7) / 8, row = (used + 1) / 2 * 2, stride = map.rowBytes & 0x7FFF;
  // Unread rows stay white (a Mac 0 bit).
  std::vector<uBYTE> bits(row * size_t(height), 0xFF);
  for (sLONG y = 0; y < height && map.bits && stride >= used; ++y) {
    const size_t at = size_t(y) * stride;
    if (at > map.size || map.size - at < used) break;
    for (size_t i = 0; i < used; ++i) bits[size_t(y) * row + i] = uBYTE(~map.bits[at + i]);
  }
  return win32::CreateBitmap(width, height, 1, 1, bits.empty() ? nullptr : bits.data());
}

win32::HBITMAP VPainter::DibFromMacPixMap(const VMacPixMap& map) {
  const sLONG width = MapWidth(map), height = MapHeight(map);
  const bool direct = map.pixelType == 16;
  if ((!direct && map.componentCount != 1) || sLONG8(width) * height > kMaxPicturePixels) return nullptr;
  const sLONG depth = direct ? 24 : 8;
  const size_t rowSize = (size_t(depth / 8) * size_t(width) + 3) / 4 * 4;
  if (rowSize == 0 || height == 0) return nullptr;
  std::vector<uBYTE> header(sizeof(win32::BITMAPINFOHEADER) + (direct ? 0 : 256 * sizeof(win32::RGBQUAD)), 0);
  auto* info = reinterpret_cast<win32::BITMAPINFO*>(header.data());
  info->bmiHeader = win32::BITMAPINFOHEADER{};
  info->bmiHeader.biWidth = width;
  info->bmiHeader.biHeight = height;  // bottom-up
  info->bmiHeader.biBitCount = win32::WORD(depth);
  info->bmiHeader.biXPelsPerMeter = info->bmiHeader.biYPelsPerMeter = 2800;
  if (!direct) {
    info->bmiHeader.biClrUsed = info->bmiHeader.biClrImportant = 256;
    auto* table = reinterpret_cast<win32::RGBQUAD*>(header.data() + sizeof(win32::BITMAPINFOHEADER));
    table[0] = {255, 255, 255, 0};
    for (sLONG i = 0; map.colors && i < map.colorCount; ++i) {
      const uBYTE* entry = map.colors + size_t(i) * 8;
      const uWORD value = uWORD(entry[0] << 8 | entry[1]);
      if (value <= 255) table[value] = {entry[6], entry[4], entry[2], 0};
    }
  }
  const sLONG stride = map.rowBytes & 0x7FFF;
  sLONG packType = 1;
  if (stride >= 8) {
    packType = map.packType;
    if (packType == 0) packType = !direct ? 1 : map.pixelSize == 16 ? 3 : 4;
  }
  const sLONG planes = map.componentCount == 4 ? 4 : 3;
  if (packType < 1 || packType > 4) return nullptr;
  // What one source row holds once unpacked.
  const size_t unpacked = packType == 4 ? size_t(width) * size_t(planes) : size_t(stride);
  if (packType != 4 && sLONG8(stride) * 8 < sLONG8(width) * (packType == 2 ? 24 : map.pixelSize)) return nullptr;
  std::vector<uBYTE> pixels(rowSize * size_t(height), 0);
  PixMapRows rows(map, packType, unpacked);
  for (sLONG y = 0; y < height; ++y) {
    const uBYTE* source = rows.Next();
    if (!source) break;
    uBYTE* out = pixels.data() + size_t(height - 1 - y) * rowSize;
    if (!direct) {
      const sLONG bitsPer = map.componentSize;
      if (bitsPer == 8) {
        std::memcpy(out, source, std::min(size_t(width), unpacked));
      } else if (bitsPer == 1 || bitsPer == 2 || bitsPer == 4) {
        for (sLONG x = 0; x < width; ++x) {
          const sLONG bit = x * bitsPer;
          out[x] = uBYTE((source[bit / 8] >> (8 - bitsPer - bit % 8)) & ((1 << bitsPer) - 1));
        }
      }
      continue;
    }
    // Windows keeps blue, green, red; QuickDraw red first.
    for (sLONG x = 0; x < width; ++x) {
      uBYTE* px = out + 3 * x;
      if (packType == 4) {
        const size_t first = planes == 4 ? size_t(width) : 0;
        px[2] = source[first + size_t(x)];
        px[1] = source[first + size_t(width + x)];
        px[0] = source[first + size_t(2 * width + x)];
      } else if (packType == 2) {
        px[2] = source[3 * x], px[1] = source[3 * x + 1], px[0] = source[3 * x + 2];
      } else if (map.pixelSize == 16) {
        const uWORD v = uWORD(source[2 * x] << 8 | source[2 * x + 1]);
        const auto c = [v](int shift) { return uBYTE(((v >> shift) & 31) * 255 / 31); };
        px[2] = c(10), px[1] = c(5), px[0] = c(0);
      } else {
        px[2] = source[4 * x + 1], px[1] = source[4 * x + 2], px[0] = source[4 * x + 3];
      }
    }
  }
  void* bits = nullptr;
  win32::HBITMAP bitmap = win32::CreateDIBSection(fCurrentDC, info, win32::DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) std::memcpy(bits, pixels.data(), pixels.size());
  return bitmap;
}

win32::HBITMAP VPainter::CopyBitmap(win32::HBITMAP bitmap) {
  win32::BITMAP description;
  if (!bitmap || win32::GetObjectW(bitmap, sizeof description, &description) == 0) return nullptr;
  win32::HBITMAP copy = win32::CreateBitmap(description.bmWidth, std::abs(description.bmHeight), 1,
                                            description.bmBitsPixel, nullptr);
  if (!copy) return nullptr;
  win32::HDC from = win32::CreateCompatibleDC(fCurrentDC), to = win32::CreateCompatibleDC(fCurrentDC);
  if (from && to) {
    win32::HGDIOBJ oldFrom = win32::SelectObject(from, bitmap), oldTo = win32::SelectObject(to, copy);
    win32::BitBlt(to, 0, 0, description.bmWidth, std::abs(description.bmHeight), from, 0, 0, win32::SRCCOPY);
    win32::SelectObject(from, oldFrom);
    win32::SelectObject(to, oldTo);
  }
  if (from) win32::DeleteDC(from);
  if (to) win32::DeleteDC(to);
  return copy;
}

win32::BOOL VPainter::BitBltDevice(win32::HDC destination, int x, int y, int width, int height, win32::HDC source,
                                   int sx, int sy, uint32_t rop) {
  return win32::BitBlt(destination, x, y, width, height, source, sx, sy, rop);
}

void VPainter::DrawIcon(VIcon& icon, sWORD mode) {
  if (!icon.HasBitmaps() && icon.HasData()) icon.BuildBitmaps(*this);
  if (!icon.HasBitmaps() || !fCurrentDC) return;
  if (!fIconDC) fIconDC = win32::CreateCompatibleDC(fCurrentDC);
  if (!fIconDC) return;
  const win32::COLORREF back = win32::SetBkColor(fCurrentDC, GetLookColor(0));
  const win32::COLORREF text = win32::SetTextColor(fCurrentDC, GetLookColor(10));
  const sLONG width = icon.GetWidth(), height = icon.GetHeight();
  win32::HGDIOBJ previous = nullptr;
  const auto blit = [&](win32::HBITMAP bitmap, sLONG shift, uint32_t rop) {
    win32::HGDIOBJ was = win32::SelectObject(fIconDC, bitmap);
    if (!previous) previous = was;
    const sLONG left = paint::Add(icon.GetLeft(), shift), top = paint::Add(icon.GetTop(), shift);
    if (fZoomOn || fScaleOn) {
      win32::StretchBlt(fCurrentDC, Trunc(fOriginX + left * fScaleX * fZoomX), Trunc(fOriginY + top * fScaleY * fZoomY),
                        Trunc(fScaleX * width * fZoomX), Trunc(fScaleY * height * fZoomY), fIconDC, 0, 0, width, height,
                        rop);
    } else {
      win32::BitBlt(fCurrentDC, paint::Add(left, fOriginX), paint::Add(top, fOriginY), width, height, fIconDC, 0, 0,
                    rop);
    }
  };
  if (mode <= 0) {
    blit(icon.GetMaskBitmap(), 0, win32::MERGEPAINT);
    blit(icon.GetColorBitmap(), 0, win32::SRCAND);
  } else {
    if (mode == 2) blit(icon.GetIconBitmap(), 1, win32::MERGEPAINT);
    blit(icon.GetIconBitmap(), 0, win32::MERGEPAINT);
    if (mode <= 2) {
      win32::SetTextColor(fCurrentDC, GetLookColor(21));
      blit(icon.GetIconBitmap(), 0, win32::SRCAND);
    }
  }
  if (previous) win32::SelectObject(fIconDC, previous);
  win32::SetBkColor(fCurrentDC, back);
  win32::SetTextColor(fCurrentDC, text);
  // Older systems run short of bitmaps: they are made again at each draw.
  const sLONG system = VSystem::GetSystemVersion();
  if (!(system == 2 || system == 4 || (system >= 6 && system <= 12))) icon.DeleteBitmaps();
}

sLONG VPainter::TransparentCopy(win32::HDC destination, sLONG x, sLONG y, sLONG width, sLONG height,
                                win32::HDC source, sLONG sx, sLONG sy) {
  if (TransparentBltProc transparent = GetTransparentBltEntry()) {
    transparent(destination, x, y, width, height, source, sx, sy, width, height, 0xFFFFFF);
    return 1;
  }
  // Drawn straight to a window, the steps would show: they are made in a bitmap first.
  win32::HDC work = destination;
  win32::HBITMAP workBitmap = nullptr;
  win32::HGDIOBJ workPrevious = nullptr;
  sLONG wx = x, wy = y;
  if (!IsDrawingOffscreen() && !IsPrinting() && !IsRecordingPicture()) {
    win32::HDC memory = win32::CreateCompatibleDC(destination);
    workBitmap = memory ? win32::CreateCompatibleBitmap(destination, width, height) : nullptr;
    if (workBitmap) {
      workPrevious = win32::SelectObject(memory, workBitmap);
      win32::BitBlt(memory, 0, 0, width, height, destination, x, y, win32::SRCCOPY);
      work = memory;
      wx = wy = 0;
    } else if (memory) {
      win32::DeleteDC(memory);
    }
  }
  // White source pixels give the mask's 1 bits.
  win32::HDC maskDC = win32::CreateCompatibleDC(destination);
  win32::HBITMAP mask = maskDC ? win32::CreateBitmap(width, height, 1, 1, nullptr) : nullptr;
  if (mask) {
    win32::HGDIOBJ maskPrevious = win32::SelectObject(maskDC, mask);
    const win32::COLORREF sourceBack = win32::SetBkColor(source, 0xFFFFFF);
    win32::BitBlt(maskDC, 0, 0, width, height, source, sx, sy, win32::SRCCOPY);
    win32::SetBkColor(source, sourceBack);
    const win32::COLORREF back = win32::SetBkColor(work, 0), text = win32::SetTextColor(work, 0xFFFFFF);
    win32::BitBlt(work, wx, wy, width, height, source, sx, sy, win32::SRCINVERT);
    win32::SetBkColor(work, 0xFFFFFF);
    win32::SetTextColor(work, 0);
    win32::BitBlt(work, wx, wy, width, height, maskDC, 0, 0, win32::SRCAND);
    win32::SetBkColor(work, 0);
    win32::SetTextColor(work, 0xFFFFFF);
    win32::BitBlt(work, wx, wy, width, height, source, sx, sy, win32::SRCINVERT);
    win32::SetBkColor(work, back);
    win32::SetTextColor(work, text);
    win32::SelectObject(maskDC, maskPrevious);
    win32::DeleteObject(mask);
  }
  if (maskDC) win32::DeleteDC(maskDC);
  if (work != destination) {
    win32::BitBlt(destination, x, y, width, height, work, 0, 0, win32::SRCCOPY);
    win32::SelectObject(work, workPrevious);
    win32::DeleteObject(workBitmap);
    win32::DeleteDC(work);
  }
  return 1;
}

sLONG VPainter::AlphaCopy(win32::HDC destination, sLONG x, sLONG y, sLONG width, sLONG height, win32::HDC source,
                          sLONG sx, sLONG sy, sLONG sw, sLONG sh, win32::BLENDFUNCTION blend) {
  if (AlphaBlendProc alpha = GetAlphaBlendEntry()) alpha(destination, x, y, width, height, source, sx, sy, sw, sh, blend);
  return 1;
}

win32::COLORREF VPainter::BlendColors(win32::COLORREF a, win32::COLORREF b, uBYTE alpha, bool keepOnWhite) {
  if (keepOnWhite && (b & 0xFFFFFF) == 0xFFFFFF) return a;
  const auto channel = [alpha](uLONG ca, uLONG cb) {
    const float v = float(alpha) * float(ca) / 255.f + float(255 - alpha) / 255.f * float(cb);
    return uLONG(v);
  };
  return win32::RGB(channel(win32::GetRValue(a), win32::GetRValue(b)), channel(win32::GetGValue(a), win32::GetGValue(b)),
                    channel(win32::GetBValue(a), win32::GetBValue(b)));
}

void VPainter::GetPictureRects(const VPicture& picture, win32::RECT& image, win32::RECT& frame, double factor) const {
  image = frame = win32::RECT{0, 0, 0, 0};
  const VImageData* value = picture.GetPictureData();
  if (!value) return;
  const sLONG left = picture.GetLeft(), top = picture.GetTop(), width = picture.GetWidth(), height = picture.GetHeight();
  sLONG w = 0, h = 0;
  value->GetSize(w, h);
  sLONG x = left, y = top;
  switch (picture.GetDrawMode()) {
    case 2:
      x = paint::Add(x, Trunc(double((width - w) >> 1) * factor));
      y = paint::Add(y, Trunc(factor * double((height - h) >> 1)));
      break;
    case 4:
    case 6: {
      const float rx = w ? float(width) / float(w) : 0.f, ry = h ? float(height) / float(h) : 0.f;
      const float r = rx < ry ? rx : ry;
      const sLONG sw = Trunc(double(w) * r), sh = Trunc(double(h) * r);
      if (picture.GetDrawMode() == 6) {
        if (ry <= rx) x = paint::Add(x, Trunc(factor * double((width - sw) / 2)));
        else y = paint::Add(y, Trunc(factor * double((height - sh) / 2)));
      }
      w = sw, h = sh;
      break;
    }
    case 5: w = width, h = height; break;
    case 1:
    case 3: break;
    default: w = h = 0;
  }
  const auto place = [&](sLONG px, sLONG py, sLONG pw, sLONG ph, win32::RECT& out) {
    if (fZoomOn || fScaleOn) {
      out.left = Trunc(fOriginX + px * fZoomX * fScaleX);
      out.top = Trunc(fOriginY + py * fZoomY * fScaleY);
      out.right = Trunc(out.left + factor * (pw * fZoomX * fScaleX));
      out.bottom = Trunc(out.top + factor * (ph * fZoomY * fScaleY));
    } else {
      out.left = paint::Add(fOriginX, px);
      out.top = paint::Add(fOriginY, py);
      out.right = Trunc(out.left + pw * factor);
      out.bottom = Trunc(out.top + ph * factor);
    }
  };
  place(x, y, w, h, image);
  place(left, top, width, height, frame);
}

namespace {

// The metafile as the picture's rendition, kept in it from then on; null without one.
VImageData* KeepRendition(VPictData& picture, win32::HENHMETAFILE metafile) {
  if (!metafile) return nullptr;
  auto* rendition = new (std::nothrow) VEmfData(metafile, true);
  if (!rendition) {
    win32::DeleteEnhMetaFile(metafile);
    return nullptr;
  }
  picture.SetCachedRendition(rendition);
  return rendition;
}

// A QuickDraw picture of one pixel map (an imported file, an off-screen drawing) that has no
// rendition yet gets a metafile of its pixels, made once and kept in the picture.
VImageData* PixelMapRendition(VPictData& picture) {
  auto handle = static_cast<VHandle>(picture.GetHandle());
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!handle || !memory || !*handle) return nullptr;
  return KeepRendition(picture,
                       NewMetafileOfPictPixels(reinterpret_cast<const uBYTE*>(*handle), memory->GetHandleSize(handle)));
}

// Any other QuickDraw picture gets the host's conversion to a metafile, made once and kept.
VImageData* HostRendition(VPictData& picture) {
  auto handle = static_cast<VHandle>(picture.GetHandle());
  if (!handle) return nullptr;
  return KeepRendition(picture, static_cast<win32::HENHMETAFILE>(VEngine::PictToEmf(handle)));
}

}  // namespace

void VPainter::DrawHostPicture(VPicture& picture, double factor) {
  VRect bounds(picture);
  if (factor != 1) bounds.SetSize(Trunc(bounds.GetWidth() * factor), Trunc(bounds.GetHeight() * factor));
  SaveClip(false);
  SetClipRect(bounds, true);
  // A printer painter's origin is in zoomed units: the host draws in the printer's own.
  const sLONG dx = IsPrinting() && fZoomX != 0 ? Trunc(fOriginX / fZoomX) : fOriginX;
  const sLONG dy = IsPrinting() && fZoomY != 0 ? Trunc(fOriginY / fZoomY) : fOriginY;
  win32::RECT device;
  device.left = paint::Add(bounds.GetLeft(), dx);
  device.top = paint::Add(bounds.GetTop(), dy);
  device.right = paint::Add(device.left, bounds.GetWidth());
  device.bottom = paint::Add(device.top, bounds.GetHeight());
  auto* host = static_cast<NEXA_VPictureData*>(picture.GetPictureData());
  VEngine::DrawPicture(host->GetPictureReference(), fCurrentDC, device, picture.GetDrawMode(), picture.GetDrawFlags(),
                       IsPrinting());
  RestoreClip();
}

void VPainter::DrawPicture(VPicture& picture, double factor) {
  VImageData* value = picture.GetPictureData();
  if (!value || !fCurrentDC) return;
  if (value->GetPictureKind() == 109) return DrawHostPicture(picture, factor);
  // Only metafiles play here; a QuickDraw picture plays through the rendition cached in it.
  VImageData* playable = value;
  if (value->GetPictureKind() == 1) {
    auto* pict = static_cast<VPictData*>(value);
    playable = pict->GetCachedRendition();
    if (!playable) playable = PixelMapRendition(*pict);
    if (!playable) playable = HostRendition(*pict);
  }
  if (!playable || playable->GetPictureKind() != 2 || !playable->GetHandle()) return;
  auto metafile = static_cast<win32::HENHMETAFILE>(playable->GetHandle());
  win32::RECT image, frame;
  GetPictureRects(picture, image, frame, factor);
  const sWORD mode = picture.GetDrawMode();
  const bool overflows = image.right - image.left > frame.right - frame.left ||
                         image.bottom - image.top > frame.bottom - frame.top;
  win32::HRGN saved = nullptr, made = nullptr;
  const bool clip = mode == 3 || ((mode == 1 || mode == 2) && overflows);
  if (clip) {
    saved = win32::CreateRectRgn(0, 0, 0, 0);
    if (saved && win32::GetClipRgn(fCurrentDC, saved) != 1) {
      win32::DeleteObject(saved);
      saved = nullptr;
    }
    made = win32::CreateRectRgn(frame.left, frame.top, frame.right, frame.bottom);
    if (made) win32::ExtSelectClipRgn(fCurrentDC, made, saved ? win32::RGN_AND : win32::RGN_COPY);
  }
  const bool transparent = picture.GetDrawFlags() == 8;
  const sLONG tileW = image.right - image.left, tileH = image.bottom - image.top;
  const bool renderable = sLONG8(tileW) * tileH <= kMaxPicturePixels;
  // The picture played once into a white bitmap of its image size, null when none can be made.
  const auto render = [&](win32::HDC& memory, win32::HBITMAP& bitmap, win32::HGDIOBJ& previous) {
    FlushGdi();
    memory = tileW > 0 && tileH > 0 && renderable ? win32::CreateCompatibleDC(fCurrentDC) : nullptr;
    bitmap = memory ? win32::CreateCompatibleBitmap(fCurrentDC, tileW, tileH) : nullptr;
    if (!bitmap) {
      if (memory) win32::DeleteDC(memory);
      memory = nullptr;
      return false;
    }
    previous = win32::SelectObject(memory, bitmap);
    win32::PatBlt(memory, 0, 0, tileW, tileH, win32::WHITENESS);
    const win32::RECT at{0, 0, tileW, tileH};
    win32::PlayEnhMetaFile(memory, metafile, &at);
    return true;
  };
  const auto release = [](win32::HDC memory, win32::HBITMAP bitmap, win32::HGDIOBJ previous) {
    win32::SelectObject(memory, previous);
    win32::DeleteObject(bitmap);
    win32::DeleteDC(memory);
  };
  const auto visible = [this](const win32::RECT& r) { return win32::RectVisible(fCurrentDC, &r) != 0; };
  if (mode == 3 && tileW > 0 && tileH > 0) {
    const win32::COLORREF back = win32::SetBkColor(fCurrentDC, 0xFFFFFF), text = win32::SetTextColor(fCurrentDC, 0);
    win32::HDC memory = nullptr;
    win32::HBITMAP bitmap = nullptr;
    win32::HGDIOBJ previous = nullptr;
    const bool rendered = render(memory, bitmap, previous);
    const sLONG columns = (frame.right - frame.left) / tileW + 1, rowCount = (frame.bottom - frame.top) / tileH + 1;
    for (sLONG c = 0; c < columns; ++c)
      for (sLONG r = 0; r < rowCount; ++r) {
        const win32::RECT tile{image.left + c * tileW, image.top + r * tileH, image.left + (c + 1) * tileW,
                               image.top + (r + 1) * tileH};
        if (!visible(tile)) continue;
        if (!rendered) win32::PlayEnhMetaFile(fCurrentDC, metafile, &tile);
        else if (transparent) TransparentCopy(fCurrentDC, tile.left, tile.top, tileW, tileH, memory, 0, 0);
        else win32::BitBlt(fCurrentDC, tile.left, tile.top, tileW, tileH, memory, 0, 0, win32::SRCCOPY);
      }
    if (rendered) release(memory, bitmap, previous);
    win32::SetBkColor(fCurrentDC, back);
    win32::SetTextColor(fCurrentDC, text);
  } else if (transparent) {
    win32::HDC memory = nullptr;
    win32::HBITMAP bitmap = nullptr;
    win32::HGDIOBJ previous = nullptr;
    if (render(memory, bitmap, previous)) {
      TransparentCopy(fCurrentDC, image.left, image.top, tileW, tileH, memory, 0, 0);
      release(memory, bitmap, previous);
    } else if (visible(image)) {
      win32::PlayEnhMetaFile(fCurrentDC, metafile, &image);
    }
  } else {
    win32::HRGN current = win32::CreateRectRgn(0, 0, 0, 0);
    const bool hasClip = current && win32::GetClipRgn(fCurrentDC, current) == 1;
    if (current) win32::DeleteObject(current);
    if (!hasClip || visible(image)) win32::PlayEnhMetaFile(fCurrentDC, metafile, &image);
  }
  if (clip) {
    win32::SelectClipRgn(fCurrentDC, saved);
    if (saved) win32::DeleteObject(saved);
    if (made) win32::DeleteObject(made);
  }
}

namespace {

uint32_t RasterOperationOfMode(sWORD mode) {
  switch (mode) {
    case 0: return win32::SRCCOPY;
    case 1: return win32::SRCPAINT;
    case 2: return win32::SRCINVERT;
    case 3: return win32::SRCERASE;
    case 4: return win32::NOTSRCCOPY;
    case 5: return win32::MERGEPAINT;
    case 7: return win32::NOTSRCERASE;
    case 9: return win32::SRCAND;
    default: return win32::SRCCOPY;  // modes without an operation of their own copy
  }
}

}  // namespace

void VPainter::CopyBitsToPainter(const VShape& source, VPainter& destination, const VShape& target, sWORD mode) {
  win32::HDC to = destination.GetDC();
  if (!to || !fCurrentDC) return;
  sLONG dx = 0, dy = 0;
  destination.GetOrigin(dx, dy);
  CopyBitsTo(to, source, paint::Add(target.GetLeft(), dx), paint::Add(target.GetTop(), dy), target, mode);
}

void VPainter::CopyBitsTo(win32::HDC to, const VShape& source, sLONG dx, sLONG dy, const VShape& target, sWORD mode) {
  const sLONG sx = paint::Add(source.GetLeft(), fOriginX), sy = paint::Add(source.GetTop(), fOriginY);
  const win32::COLORREF back = win32::SetBkColor(to, fCopyBackColor), text = win32::SetTextColor(to, fCopyForeColor);
  FlushGdi();
  const sLONG sw = source.GetWidth(), sh = source.GetHeight(), dw = target.GetWidth(), dh = target.GetHeight();
  if (mode == 10) {
    win32::BLENDFUNCTION blend;
    blend.SourceConstantAlpha = fCopyAlpha;
    AlphaCopy(to, dx, dy, dw, dh, fCurrentDC, sx, sy, sw, sh, blend);
  } else if (sw == dw && sh == dh) {
    win32::BitBlt(to, dx, dy, dw, dh, fCurrentDC, sx, sy, RasterOperationOfMode(mode));
  } else {
    const int stretch = win32::SetStretchBltMode(to, win32::COLORONCOLOR);
    win32::StretchBlt(to, dx, dy, dw, dh, fCurrentDC, sx, sy, sw, sh, RasterOperationOfMode(mode));
    win32::SetStretchBltMode(to, stretch);
  }
  FlushGdi();
  win32::SetBkColor(to, back);
  win32::SetTextColor(to, text);
}

void VPainter::CopyBitsToFrame(const VShape& source, VFrame& frame, const VShape& target, sWORD mode) {
  if (!fCurrentDC) return;
  VRegion visible;
  frame.GetVisibleRegion(visible);
  win32::HRGN clip = visible.GetHandle();
  win32::RECT box{0, 0, 0, 0};
  if (!clip || win32::GetRgnBox(clip, &box) == win32::NULLREGION) return;
  sLONG wx = 0, wy = 0;
  frame.GetWindowPosition(wx, wy);
  if (frame.IsScrolledView()) {
    sLONG scrollX = 0, scrollY = 0;
    frame.GetScrollPosition(scrollX, scrollY);
    wx -= scrollX;
    wy -= scrollY;
  }
  StPortSetter port(static_cast<vuzorere::GrafPtr>(frame.GetPort()));
  win32::HDC to = port.GetPortDC();
  if (!to) return;
  win32::HRGN saved = win32::CreateRectRgn(0, 0, 0, 0);
  const bool hadClip = saved && win32::GetClipRgn(to, saved) == 1;
  win32::SelectClipRgn(to, clip);
  CopyBitsTo(to, source, paint::Add(target.GetLeft(), wx), paint::Add(target.GetTop(), wy), target, mode);
  win32::SelectClipRgn(to, hadClip ? saved : nullptr);
  if (saved) win32::DeleteObject(saved);
}

void VPainter::FillRectTranslucent(sLONG x, sLONG y, sLONG width, sLONG height, uBYTE alpha, uLONG colorIndex) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || sLONG8(width) * height > kMaxPicturePixels) return;
  VOffscreenPainter layer(sWORD(width), sWORD(height), 32);
  layer.SetLook(GetLook());
  layer.SetFillColor(colorIndex);
  layer.SetCopyAlpha(alpha);
  layer.FillRect(0, 0, width, height);
  VRect area(0, 0, width, height), target(x, y, width, height);
  layer.CopyBitsToPainter(area, *this, target, 10);
}

void VPainter::FillRectTranslucentObject(const VShape& rect, uBYTE alpha, uLONG colorIndex) {
  FillRectTranslucent(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(), alpha, colorIndex);
}

}  // namespace oldbox
