#include "legacy/compat/VPictureQDBridge.h"

#include <cstdlib>
#include <cstring>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "legacy/toolbox/graphics/MacPackBits.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/graphics/VPictWriter.h"
#include "legacy/toolbox/streams/VStream.h"
#include "platform/pictor/VCairoGraphicContext.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_MacPicture.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/vuzorere/quickdraw/QDCairo.h"
#include "platform/vuzorere/quickdraw/QDPort.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::uBYTE;
using nexa::uLONG;
using nexa::uWORD;

void SwapPictHeader(std::vector<uBYTE>& pict) {
  for (size_t at = 0; at + 1 < pict.size() && at < 10; at += 2) std::swap(pict[at], pict[at + 1]);
}

bool VPictureQDBridge::CreatePictFromDibSection(const VDibSection& dib, std::vector<uBYTE>& outHandle) {
  oldbox::VPictBitmap bitmap;
  bitmap.width = bitmap.frameWidth = dib.bmWidth;
  bitmap.height = bitmap.frameHeight = std::abs(dib.bmHeight);
  bitmap.depth = dib.bmBitsPixel;
  bitmap.stride = dib.bmWidthBytes;
  bitmap.bits = dib.bmBits;
  bitmap.bottomUp = dib.biHeight > 0;
  bitmap.colors = dib.colors;
  bitmap.colorCount = dib.colorCount;
  bitmap.greyRamp = true;
  return oldbox::WritePictFromBitmap(bitmap, outHandle) == 0;
}

bool VPictureQDBridge::CreatePictFromBitmap(const nexa::VDrawSurface& bitmap, std::vector<uBYTE>& outHandle) {
  outHandle.clear();
  const uBYTE* pixels = bitmap.GetPixels();
  if (!pixels) return false;
  // Cairo keeps premultiplied pixels; the PICT gets them over white, as they show.
  const sLONG width = bitmap.GetPixelWidth(), height = bitmap.GetPixelHeight();
  std::vector<uBYTE> opaque(size_t(width) * size_t(height) * 4);
  for (sLONG y = 0; y < height; ++y) {
    const uBYTE* from = pixels + size_t(y) * size_t(bitmap.GetStride());
    uBYTE* to = opaque.data() + size_t(y) * size_t(width) * 4;
    for (sLONG x = 0; x < width; ++x) {
      const uBYTE alpha = from[4 * x + 3];
      for (int c = 0; c < 3; ++c) to[4 * x + c] = uBYTE(from[4 * x + c] + (255 - alpha));
      to[4 * x + 3] = 255;
    }
  }
  VDibSection dib;
  dib.bmWidth = dib.biWidth = width;
  dib.bmHeight = height;
  dib.biHeight = -height;  // top-down
  dib.bmWidthBytes = width * 4;
  dib.bmBitsPixel = dib.biBitCount = 32;
  dib.bmBits = opaque.data();
  return CreatePictFromDibSection(dib, outHandle);
}

// --- playing a PICT --------------------------------------------------------------------------

namespace {

// An opcode's data, every read checked against its length.
struct PictPlayData {
  const uBYTE* p;
  size_t size;
  bool Has(size_t at, size_t count) const { return at + count <= size; }
  sLONG Word(size_t at) const { return Has(at, 2) ? sLONG(nexa::sWORD(uWORD(p[at] << 8 | p[at + 1]))) : 0; }
  uLONG UWord(size_t at) const { return Has(at, 2) ? uLONG(p[at] << 8 | p[at + 1]) : 0; }
  sLONG Byte(size_t at) const { return Has(at, 1) ? sLONG(p[at]) : 0; }
  sLONG SignedByte(size_t at) const { return Has(at, 1) ? sLONG(nexa::sBYTE(p[at])) : 0; }
  vuzorere::QDRect Rect(size_t at) const {
    return vuzorere::QDRect{nexa::sWORD(Word(at)), nexa::sWORD(Word(at + 2)), nexa::sWORD(Word(at + 4)),
                            nexa::sWORD(Word(at + 6))};
  }
  vuzorere::QDPoint Point(size_t at) const { return vuzorere::QDPoint{nexa::sWORD(Word(at)), nexa::sWORD(Word(at + 2))}; }
  vuzorere::QDPattern Pattern(size_t at) const {
    vuzorere::QDPattern pattern;
    for (size_t i = 0; i < 8; ++i) pattern.rows[i] = uBYTE(Byte(at + i));
    return pattern;
  }
};

// The eight colours of the first QuickDraw (blackColor 33 ... yellowColor 69).
vuzorere::QDColor PictPlayOldColor(uLONG code) {
  switch (code) {
    case 30: return vuzorere::kColorWhite;
    case 69: return {0xFFFF, 0xFFFF, 0};
    case 137: return {0xFFFF, 0, 0xFFFF};
    case 205: return {0xFFFF, 0, 0};
    case 273: return {0, 0xFFFF, 0xFFFF};
    case 341: return {0, 0xFFFF, 0};
    case 409: return {0, 0, 0xFFFF};
    default: return vuzorere::kColorBlack;
  }
}

class PictPlayer {
 public:
  PictPlayer(cairo_t* cr, bool transparent) : fCairo(cr), fPort(cr), fTransparent(transparent) { fPort.PenNormal(); }

  // Plays the opcodes; false when the picture ends before its end opcode or holds an opcode
  // whose length cannot be told (what came before is drawn).
  bool Play(const uBYTE* pict, size_t size) {
    if (size < 12) return false;
    fFrame = PictPlayData{pict, size}.Rect(2);
    sLONG version = 0;
    size_t at = 10;
    if (pict[10] == 0x11 && pict[11] == 0x01) {
      version = 1;
      at = 12;
    } else if (size >= 14 && pict[10] == 0x00 && pict[11] == 0x11 && pict[12] == 0x02 && pict[13] == 0xFF) {
      version = 2;
      at = 14;
    } else {
      return false;
    }
    oldbox::VPtrStream stream(pict, sLONG(std::min<size_t>(size, 0x7FFFFFFF)));
    stream.OpenReading();
    for (int count = 0; count < 1000000; ++count) {
      if (version == 2 && (at & 1)) ++at;
      const size_t width = version == 1 ? 1 : 2;
      if (at + width > size) break;
      const uWORD op = width == 1 ? pict[at] : uWORD(pict[at] << 8 | pict[at + 1]);
      if (op == 0x00FF) {
        stream.CloseReading();
        return true;
      }
      stream.SetPos(sLONG(at + width));
      const sLONG length = oldbox::GetPictOpcodeDataLength(&stream, nexa::sWORD(op), nexa::sWORD(version));
      if (length < 0 || at + width + size_t(length) > size) break;
      Opcode(op, PictPlayData{pict + at + width, size_t(length)}, version);
      at += width + size_t(length);
    }
    stream.CloseReading();
    return false;
  }

 private:
  // The verb of a shape opcode's low three bits: frame, paint, erase, invert, fill (the
  // port model's order); 5 to 7 are reserved and draw nothing.
  static bool VerbOf(uWORD op, vuzorere::QDVerb& verb) {
    if ((op & 0x07) > 4) return false;
    verb = vuzorere::QDVerb(op & 0x07);
    return true;
  }

  void Shape(uWORD op, const PictPlayData& d, size_t rectAt) {
    vuzorere::QDVerb verb;
    if (!VerbOf(op, verb)) return;
    if (rectAt == 0) fLast = d.Rect(0);
    switch (op & 0xF8) {
      case 0x30:
      case 0x38: fPort.DrawShape(vuzorere::QDShape::kRect, verb, fLast, 0, 0, fFill); break;
      case 0x40:
      case 0x48: fPort.DrawShape(vuzorere::QDShape::kRoundRect, verb, fLast, fOval.h, fOval.v, fFill); break;
      case 0x50:
      case 0x58: fPort.DrawShape(vuzorere::QDShape::kOval, verb, fLast, 0, 0, fFill); break;
      default: break;
    }
  }

  void Arc(uWORD op, const PictPlayData& d) {
    const bool same = op >= 0x68;
    vuzorere::QDVerb verb;
    if (!VerbOf(op, verb)) return;
    if (!same) fLast = d.Rect(0);
    const size_t at = same ? 0 : 8;
    const nexa::sWORD start = nexa::sWORD(d.Word(at)), arc = nexa::sWORD(d.Word(at + 2));
    fPort.DrawShape(vuzorere::QDShape::kArc, verb, fLast, start, arc, fFill);
  }

  void Text(const PictPlayData& d, size_t countAt) {
    const size_t count = size_t(d.Byte(countAt));
    if (!d.Has(countAt + 1, count)) return;
    fPort.MoveTo(fTextAt.h, fTextAt.v);
    fPort.DrawString(vuzorere::MacRomanToUTF8(d.p + countAt + 1, count));
  }

  void Opcode(uWORD op, const PictPlayData& d, sLONG version) {
    switch (op) {
      case 0x0001: {  // the clip region's bounds
        const vuzorere::QDRect clip = d.Rect(2);
        fPort.ClipRect(clip);
        return;
      }
      case 0x0003: fPort.TextFont(nexa::sWORD(d.Word(0))); return;
      case 0x0004: fPort.TextFace(uBYTE(d.Byte(0))); return;
      case 0x0007: fPort.PenSize(nexa::sWORD(d.Word(2)), nexa::sWORD(d.Word(0))); return;
      case 0x0008: fPort.PenMode(uBYTE(d.Word(0))); return;
      case 0x0009: fPort.PenPat(d.Pattern(0)); return;
      case 0x000A: fFill = d.Pattern(0); return;
      case 0x000B: fOval = d.Point(0); return;
      case 0x000D: fPort.TextSize(nexa::sWORD(d.Word(0))); return;
      case 0x000E: fPort.RGBForeColor(PictPlayOldColor(uLONG(d.Word(0)) << 16 | d.UWord(2))); return;
      case 0x000F: fPort.RGBBackColor(PictPlayOldColor(uLONG(d.Word(0)) << 16 | d.UWord(2))); return;
      case 0x001A: fPort.RGBForeColor({uWORD(d.UWord(0)), uWORD(d.UWord(2)), uWORD(d.UWord(4))}); return;
      case 0x001B: fPort.RGBBackColor({uWORD(d.UWord(0)), uWORD(d.UWord(2)), uWORD(d.UWord(4))}); return;
      case 0x0020: {
        const vuzorere::QDPoint from = d.Point(0), to = d.Point(4);
        fPort.MoveTo(from.h, from.v);
        fPort.LineTo(to.h, to.v);
        return;
      }
      case 0x0021: {
        const vuzorere::QDPoint to = d.Point(0);
        fPort.LineTo(to.h, to.v);
        return;
      }
      case 0x0022: {
        const vuzorere::QDPoint from = d.Point(0);
        fPort.MoveTo(from.h, from.v);
        fPort.Line(nexa::sWORD(d.SignedByte(4)), nexa::sWORD(d.SignedByte(5)));
        return;
      }
      case 0x0023: fPort.Line(nexa::sWORD(d.SignedByte(0)), nexa::sWORD(d.SignedByte(1))); return;
      case 0x0028:
        fTextAt = d.Point(0);
        Text(d, 4);
        return;
      case 0x0029:
        fTextAt.h = vuzorere::QDClamp16(sLONG(fTextAt.h) + d.Byte(0));
        Text(d, 1);
        return;
      case 0x002A:
        fTextAt.v = vuzorere::QDClamp16(sLONG(fTextAt.v) + d.Byte(0));
        Text(d, 1);
        return;
      case 0x002B:
        fTextAt.h = vuzorere::QDClamp16(sLONG(fTextAt.h) + d.Byte(0));
        fTextAt.v = vuzorere::QDClamp16(sLONG(fTextAt.v) + d.Byte(1));
        Text(d, 2);
        return;
      case 0x00A0: fPort.PicComment(nexa::sWORD(d.Word(0))); return;
      case 0x00A1: fPort.PicComment(nexa::sWORD(d.Word(0))); return;
      case 0x0090:
      case 0x0091:
      case 0x0098:
      case 0x0099: Bits(op, d, version); return;
      case 0x009A:
      case 0x009B: DirectBits(op, d); return;
      default: break;
    }
    if (op >= 0x0030 && op <= 0x005F) Shape(op, d, (op & 0x08) ? 1 : 0);
    else if (op >= 0x0060 && op <= 0x006F) Arc(op, d);
    else if ((op >= 0x0070 && op <= 0x0074) || (op >= 0x0080 && op <= 0x0084)) Outline(op, d);
  }

  // Polygons by their corners, regions by their bounds.
  void Outline(uWORD op, const PictPlayData& d) {
    vuzorere::QDVerb verb;
    if (!VerbOf(op, verb)) return;
    if (op >= 0x0080) {
      fPort.DrawRgn(verb, {d.Rect(2)}, fFill);
      return;
    }
    std::vector<vuzorere::QDPoint> points;
    for (size_t at = 10; d.Has(at, 4); at += 4) points.push_back(d.Point(at));
    if (points.size() < 2) return;
    fPort.DrawPoly(verb, points, fFill);
  }

  // Indexed bit and pixel images, packed or not; a region's mask is drawn by its bounds.
  void Bits(uWORD op, const PictPlayData& d, sLONG version) {
    const uLONG rowWord = d.UWord(0);
    const bool pixMap = (rowWord & 0x8000) != 0 && version == 2;
    const sLONG rowBytes = sLONG(rowWord & (pixMap ? 0x3FFF : 0x7FFF));
    const vuzorere::QDRect bounds = d.Rect(2);
    size_t at = 10;
    sLONG depth = 1;
    std::vector<vuzorere::QDColor> table{vuzorere::kColorWhite, vuzorere::kColorBlack};
    if (pixMap) {
      depth = d.Word(2 + 8 + 18);
      at = 46;
      const sLONG highest = d.Word(at + 6);
      if (highest < 0 || highest > 255) return;
      table.assign(size_t(highest) + 1, vuzorere::kColorBlack);
      for (sLONG i = 0; i <= highest; ++i) {
        const size_t e = at + 8 + size_t(i) * 8;
        const uLONG index = d.UWord(e) & 0xFF;
        if (index < table.size()) table[index] = {uWORD(d.UWord(e + 2)), uWORD(d.UWord(e + 4)), uWORD(d.UWord(e + 6))};
      }
      at += 8 + size_t(highest + 1) * 8;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return;
    const vuzorere::QDRect source = d.Rect(at), destination = d.Rect(at + 8);
    at += 18;
    if (op == 0x0091 || op == 0x0099) at += size_t(std::max<sLONG>(d.UWord(at), 0));
    const sLONG width = bounds.Width(), height = bounds.Height();
    if (width <= 0 || height <= 0 || rowBytes <= 0 || sLONG8(width) * depth > sLONG8(rowBytes) * 8) return;
    if (!PixelsFit(d, width, height)) return;
    std::vector<uLONG> pixels(size_t(width) * size_t(height));
    std::vector<uBYTE> row(static_cast<size_t>(rowBytes));
    const bool packed = (op == 0x0098 || op == 0x0099) && rowBytes >= 8;
    for (sLONG y = 0; y < height; ++y) {
      if (!ReadRow(d, at, row, packed, rowBytes)) return;
      for (sLONG x = 0; x < width; ++x) {
        const sLONG bit = x * depth;
        const uLONG index = (row[size_t(bit / 8)] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        const vuzorere::QDColor c = index < table.size() ? table[index] : vuzorere::kColorBlack;
        pixels[size_t(y) * size_t(width) + size_t(x)] = PixelOf(c.red >> 8, c.green >> 8, c.blue >> 8);
      }
    }
    Blit(pixels, width, height, bounds, source, destination);
  }

  void DirectBits(uWORD op, const PictPlayData& d) {
    const sLONG rowBytes = sLONG(d.UWord(4) & 0x3FFF);
    const vuzorere::QDRect bounds = d.Rect(6);
    const uLONG packType = d.UWord(16);
    const sLONG pixelSize = d.Word(4 + 28);
    const sLONG components = d.Word(4 + 30);
    size_t at = 4 + 46;
    const vuzorere::QDRect source = d.Rect(at), destination = d.Rect(at + 8);
    at += 18;
    if (op == 0x009B) at += size_t(std::max<sLONG>(d.UWord(at), 0));
    const sLONG width = bounds.Width(), height = bounds.Height();
    if (width <= 0 || height <= 0 || (pixelSize != 16 && pixelSize != 32) || !PixelsFit(d, width, height)) return;
    std::vector<uLONG> pixels(size_t(width) * size_t(height));
    if (pixelSize == 16) {
      if (rowBytes < width * 2) return;
      std::vector<uBYTE> row(static_cast<size_t>(rowBytes));
      for (sLONG y = 0; y < height; ++y) {
        if (!ReadRow(d, at, row, packType != 1 && rowBytes >= 8, rowBytes)) return;
        for (sLONG x = 0; x < width; ++x) {
          const uLONG v = uLONG(row[2 * x] << 8 | row[2 * x + 1]);
          pixels[size_t(y) * size_t(width) + size_t(x)] =
              PixelOf((v >> 10 & 31) * 255 / 31, (v >> 5 & 31) * 255 / 31, (v & 31) * 255 / 31);
        }
      }
    } else {
      const sLONG planes = packType == 4 ? (components == 4 ? 4 : 3) : 4;
      const sLONG bytes = packType == 4 ? width * planes : rowBytes;
      if (packType != 1 && packType != 4) return;
      if (packType == 1 && rowBytes < width * 4) return;
      std::vector<uBYTE> row(static_cast<size_t>(bytes));
      for (sLONG y = 0; y < height; ++y) {
        if (!ReadRow(d, at, row, packType == 4 && rowBytes >= 8, rowBytes)) return;
        for (sLONG x = 0; x < width; ++x) {
          uLONG r, g, b;
          if (packType == 4) {
            const size_t skip = planes == 4 ? size_t(width) : 0;
            r = row[skip + size_t(x)];
            g = row[skip + size_t(width + x)];
            b = row[skip + size_t(2 * width + x)];
          } else {
            r = row[size_t(4 * x + 1)];
            g = row[size_t(4 * x + 2)];
            b = row[size_t(4 * x + 3)];
          }
          pixels[size_t(y) * size_t(width) + size_t(x)] = PixelOf(r, g, b);
        }
      }
    }
    Blit(pixels, width, height, bounds, source, destination);
  }

  // An image no larger than its data can make (PackBits spreads two bytes over at most 128
  // pixels): a lying bounds rectangle costs nothing.
  static bool PixelsFit(const PictPlayData& d, sLONG width, sLONG height) {
    return nexa::VDrawSurface::IsAcceptableSize(width, height) && sLONG8(width) * height <= sLONG8(d.size) * 128;
  }

  // One row into `row`: unpacked, or packed behind its count (16 bits for rows over 250 bytes).
  static bool ReadRow(const PictPlayData& d, size_t& at, std::vector<uBYTE>& row, bool packed, sLONG rowBytes) {
    if (!packed) {
      if (!d.Has(at, row.size())) return false;
      std::memcpy(row.data(), d.p + at, row.size());
      at += row.size();
      return true;
    }
    const size_t counter = rowBytes > 250 ? 2 : 1;
    if (!d.Has(at, counter)) return false;
    const size_t count = counter == 2 ? d.UWord(at) : size_t(d.Byte(at));
    at += counter;
    if (!d.Has(at, count) || MacPackBitsDecode(d.p + at, count, row.data(), row.size()) < 0) return false;
    at += count;
    return true;
  }

  uLONG PixelOf(uLONG r, uLONG g, uLONG b) const {
    // Transparent drawing leaves the background colour's pixels out (white, as the bridge sets it).
    if (fTransparent && r == 255 && g == 255 && b == 255) return 0;
    return 0xFF000000u | r << 16 | g << 8 | b;
  }

  void Blit(std::vector<uLONG>& pixels, sLONG width, sLONG height, const vuzorere::QDRect& bounds,
            const vuzorere::QDRect& source, const vuzorere::QDRect& destination) {
    if (source.IsEmpty() || destination.IsEmpty()) return;
    cairo_surface_t* image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                 CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      return;
    }
    cairo_save(fCairo);
    const vuzorere::QDRect clip = fPort.GetClip();
    if (!clip.IsEmpty()) {
      cairo_rectangle(fCairo, clip.left, clip.top, clip.Width(), clip.Height());
      cairo_clip(fCairo);
    }
    cairo_rectangle(fCairo, destination.left, destination.top, destination.Width(), destination.Height());
    cairo_clip(fCairo);
    cairo_translate(fCairo, destination.left, destination.top);
    cairo_scale(fCairo, double(destination.Width()) / source.Width(), double(destination.Height()) / source.Height());
    cairo_set_source_surface(fCairo, image, double(bounds.left) - source.left, double(bounds.top) - source.top);
    cairo_pattern_set_filter(cairo_get_source(fCairo), CAIRO_FILTER_NEAREST);
    cairo_paint(fCairo);
    cairo_restore(fCairo);
    cairo_surface_destroy(image);
  }

  cairo_t* fCairo;
  vuzorere::QDPort fPort;
  bool fTransparent;
  vuzorere::QDRect fFrame, fLast;
  vuzorere::QDPattern fFill = vuzorere::kPatternBlack;
  vuzorere::QDPoint fOval;
  vuzorere::QDPoint fTextAt;

 public:
  const vuzorere::QDRect& GetFrame() const { return fFrame; }
};

VPictureQDBridge* gPictureQDBridge = nullptr;
std::atomic<uLONG> gPictPlayCount{0};

}  // namespace

nexa::VError VPictureQDBridge::DrawPict(nexa::VGraphicContext& context, const uBYTE* pict, nexa::VSize size,
                                        const nexa::VRect& rect, bool transparent, bool tile) {
  auto* cairoContext = dynamic_cast<nexa::VCairoGraphicContext*>(&context);
  cairo_t* cr = cairoContext ? cairoContext->GetCairo() : nullptr;
  if (!cr || !pict || size < 12) return nexa::VE_INVALID_PARAMETER;
  const PictPlayData header{pict, size};
  const vuzorere::QDRect frame = header.Rect(2);
  if (frame.IsEmpty()) return nexa::VE_INVALID_PARAMETER;
  // Nothing shows in an empty rectangle (and a tile of it would have no extents).
  if (rect.IsEmpty()) return nexa::VE_OK;
  cairo_save(cr);
  cairo_rectangle(cr, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight());
  cairo_clip(cr);
  bool whole = true;
  const auto playAt = [&](cairo_t* target, double x, double y, double w, double h) {
    cairo_save(target);
    cairo_translate(target, x, y);
    cairo_scale(target, w / frame.Width(), h / frame.Height());
    cairo_translate(target, -frame.left, -frame.top);
    PictPlayer player(target, transparent);
    gPictPlayCount.fetch_add(1, std::memory_order_relaxed);
    whole = player.Play(pict, size) && whole;
    cairo_restore(target);
  };
  const double columns = rect.GetWidth() / frame.Width(), rows = rect.GetHeight() / frame.Height();
  if (!tile || (columns <= 1 && rows <= 1)) {
    playAt(cr, rect.GetLeft(), rect.GetTop(), tile ? frame.Width() : rect.GetWidth(),
           tile ? frame.Height() : rect.GetHeight());
  } else {
    // Played once into a recording of one tile, which is repeated: replayed at the target's own
    // resolution (a printer's, a scaled context's), not as pixels of one unit. A tile no larger
    // than what the field shows of it (a picture wider than the field is one column).
    const double tileWidth = std::min<double>(frame.Width(), std::ceil(rect.GetWidth()));
    const double tileHeight = std::min<double>(frame.Height(), std::ceil(rect.GetHeight()));
    const cairo_rectangle_t extents{0, 0, tileWidth, tileHeight};
    cairo_surface_t* tileSurface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    if (cairo_surface_status(tileSurface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(tileSurface);
      cairo_restore(cr);
      return nexa::VE_MEMORY_FULL;
    }
    cairo_t* tileCairo = cairo_create(tileSurface);
    playAt(tileCairo, 0, 0, frame.Width(), frame.Height());
    cairo_destroy(tileCairo);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tileSurface);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -rect.GetLeft(), -rect.GetTop());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tileSurface);
  }
  cairo_restore(cr);
  return whole ? nexa::VE_OK : nexa::VE_STREAM_BAD_DATA;
}

bool VPictureQDBridge::CreatePictFromPictureData(const nexa::VPictureData& data,
                                                 const nexa::VPictureDrawSettings_Base* settings,
                                                 std::vector<uBYTE>& outPict) {
  outPict.clear();
  const bool transformed = settings && !settings->GetPictureMatrix().IsIdentity();
  if (data.GetKind() == nexa::VPictureData::kMacPicture && !transformed && data.GetDataProvider()) {
    const nexa::VPictureDataProvider* provider = data.GetDataProvider();
    const sLONG start = nexa::VPictureData_MacPicture::FindPictStart(provider->GetDataPtr(), provider->GetDataSize());
    if (start < 0) return false;
    outPict.assign(provider->GetDataPtr() + start, provider->GetDataPtr() + provider->GetDataSize());
    return true;
  }
  nexa::VRefPtr<nexa::VDrawSurface> pixels = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(data.CreateBitmap(settings));
  if (!pixels || !CreatePictFromBitmap(*pixels, outPict)) return false;
  SwapPictHeader(outPict);  // the picture library keeps PICTs big-endian
  return true;
}

uLONG VPictureQDBridge::GetPlayCount() { return gPictPlayCount.load(std::memory_order_relaxed); }

void InstallPictureQDBridge() {
  if (gPictureQDBridge) return;
  gPictureQDBridge = new VPictureQDBridge;
  nexa::VPicture::InitQDBridge(gPictureQDBridge);
}
