// Windows metafiles (16-bit records) to and from enhanced metafiles: an enhanced metafile's
// records written as their 16-bit counterparts, and a Windows metafile played record by record
// onto a device context, which makes the enhanced metafile when that DC records. Regions become
// rectangles, 32-bit copies 16-bit device-independent bitmaps; clip regions other than a
// rectangle and records without a counterpart are left out.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/gdi/GdiPrivate.h"

namespace win32 {

namespace {

enum : uint16_t {
  META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107,
  META_RESTOREDC = 0x0127, META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E,
  META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0, META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325, META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F, META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D, META_EXTTEXTOUT = 0x0A32, META_STRETCHDIB = 0x0F43,
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

struct Bytes {
  const uint8_t* p;
  size_t size;
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint32_t U32(size_t at) const {
    if (!Has(at, 4)) return 0;
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
  }
  uint16_t U16(size_t at) const { return Has(at, 2) ? uint16_t(p[at] | p[at + 1] << 8) : 0; }
  int16_t I16(size_t at) const { return int16_t(U16(at)); }
};

int16_t Short(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

// ---- Writing 16-bit records.

struct WmfWriter {
  std::vector<uint8_t> b;
  uint32_t maxRecord = 0;
  std::vector<bool> used;  // the 16-bit object table
  std::vector<int> emfToWmf;  // slot of each enhanced metafile handle, -1 when none
  int stockSlots[DEFAULT_GUI_FONT + 1];
  int brushSlot = -1;  // the brush selected now

  WmfWriter() { std::fill(std::begin(stockSlots), std::end(stockSlots), -1); }

  void Record(uint16_t function, const std::vector<uint16_t>& words) {
    const uint32_t size = uint32_t(3 + words.size());
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(size >> (8 * i)));
    b.push_back(uint8_t(function)), b.push_back(uint8_t(function >> 8));
    for (uint16_t w : words) b.push_back(uint8_t(w)), b.push_back(uint8_t(w >> 8));
    maxRecord = std::max(maxRecord, size);
  }
  int NewSlot() {
    for (size_t i = 0; i < used.size(); ++i)
      if (!used[i]) {
        used[i] = true;
        return int(i);
      }
    used.push_back(true);
    return int(used.size() - 1);
  }
  void FreeSlot(int slot) {
    if (slot >= 0 && size_t(slot) < used.size()) used[size_t(slot)] = false;
  }
  static void Colour(std::vector<uint16_t>& w, COLORREF c) { w.push_back(uint16_t(c)), w.push_back(uint16_t(c >> 16)); }

  // The 16-bit object that stands for a stock object, made once.
  int Stock(int index) {
    if (index < 0 || index > DEFAULT_GUI_FONT) return -1;
    if (stockSlots[index] >= 0) return stockSlots[index];
    HGDIOBJ o = GetStockObject(index);
    if (!o) return -1;
    std::vector<uint16_t> w;
    switch (o->type) {
      case OBJ_PEN: {
        const Pen* p = static_cast<Pen*>(o);
        w = {uint16_t(p->style & PS_STYLE_MASK), uint16_t(p->width), 0};
        Colour(w, p->color);
        Record(META_CREATEPENINDIRECT, w);
        break;
      }
      case OBJ_BRUSH: {
        const Brush* br = static_cast<Brush*>(o);
        w = {uint16_t(br->style)};
        Colour(w, br->color);
        w.push_back(0);
        Record(META_CREATEBRUSHINDIRECT, w);
        break;
      }
      case OBJ_FONT: Font16(static_cast<Font*>(o)->log); break;
      default: return -1;
    }
    return stockSlots[index] = NewSlot();
  }
  void Font16(const LOGFONTW& lf) {
    std::vector<uint16_t> w = {uint16_t(Short(lf.lfHeight)), uint16_t(Short(lf.lfWidth)),
                               uint16_t(Short(lf.lfEscapement)), uint16_t(Short(lf.lfOrientation)),
                               uint16_t(Short(lf.lfWeight))};
    w.push_back(uint16_t(lf.lfItalic | lf.lfUnderline << 8));
    w.push_back(uint16_t(lf.lfStrikeOut | lf.lfCharSet << 8));
    w.push_back(uint16_t(lf.lfOutPrecision | lf.lfClipPrecision << 8));
    w.push_back(uint16_t(lf.lfQuality | lf.lfPitchAndFamily << 8));
    char face[32] = {};
    for (int i = 0; i < 31 && lf.lfFaceName[i]; ++i) face[i] = lf.lfFaceName[i] < 256 ? char(lf.lfFaceName[i]) : '?';
    for (int i = 0; i < 32; i += 2) w.push_back(uint16_t(uint8_t(face[i]) | uint8_t(face[i + 1]) << 8));
    Record(META_CREATEFONTINDIRECT, w);
  }
};

// The bytes of a DIB's header and colours where a record holds one, or 0 when they do not fit.
uint64_t DibInfoSize(const Bytes& b, size_t dib, size_t dibSize) {
  const uint32_t headerSize = b.U32(dib);
  const uint16_t depth = b.U16(dib + 14);
  const uint32_t used = b.U32(dib + 32);
  const uint32_t colours = depth <= 8 ? (used && used <= (1u << depth) ? used : (1u << depth)) : 0;
  const uint64_t cbBmi = uint64_t(headerSize) + uint64_t(colours) * 4;
  return headerSize < 40 || cbBmi > dibSize ? 0 : cbBmi;
}

// A DIB of an enhanced record as 16-bit words (the header, its colours and bits, padded).
void PushBytes(std::vector<uint16_t>& w, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i += 2) w.push_back(uint16_t(p[i] | (i + 1 < n ? p[i + 1] << 8 : 0)));
}

}  // namespace

UINT GetWinMetaFileBits(HENHMETAFILE h, UINT size, BYTE* out, int mapMode, HDC reference) {
  (void)reference;
  std::vector<uint8_t> emf(GetEnhMetaFileBits(h, 0, nullptr));
  if (emf.empty() || GetEnhMetaFileBits(h, UINT(emf.size()), emf.data()) != emf.size()) return 0;
  const Bytes e{emf.data(), emf.size()};
  WmfWriter w;
  const uint32_t handles = e.U16(56);
  w.emfToWmf.assign(std::max<uint32_t>(handles, 1), -1);
  if (mapMode > 0) w.Record(META_SETMAPMODE, {uint16_t(mapMode)});
  auto slot = [&](uint32_t index) -> int {
    if (index & 0x80000000) return w.Stock(int(index & 0x7FFFFFFF));
    return index < w.emfToWmf.size() ? w.emfToWmf[index] : -1;
  };
  auto store = [&](uint32_t index) {
    if (index == 0 || index >= w.emfToWmf.size()) return -1;
    if (w.emfToWmf[index] >= 0) {
      w.Record(META_DELETEOBJECT, {uint16_t(w.emfToWmf[index])});
      w.FreeSlot(w.emfToWmf[index]);
    }
    return w.emfToWmf[index] = w.NewSlot();
  };
  size_t at = 0;
  while (at + 8 <= e.size) {
    const uint32_t type = e.U32(at), rs = e.U32(at + 4);
    if (rs < 8 || rs > e.size - at) break;
    auto I = [&](size_t off) { return off + 4 <= rs ? int32_t(e.U32(at + off)) : 0; };
    auto S = [&](size_t off) { return uint16_t(Short(I(off))); };
    std::vector<uint16_t> words;
    switch (type) {
      case EMR_SETBKCOLOR: WmfWriter::Colour(words, uint32_t(I(8))), w.Record(META_SETBKCOLOR, words); break;
      case EMR_SETTEXTCOLOR: WmfWriter::Colour(words, uint32_t(I(8))), w.Record(META_SETTEXTCOLOR, words); break;
      case EMR_SETBKMODE: w.Record(META_SETBKMODE, {S(8)}); break;
      case EMR_SETROP2: w.Record(META_SETROP2, {S(8)}); break;
      case EMR_SETPOLYFILLMODE: w.Record(META_SETPOLYFILLMODE, {S(8)}); break;
      case EMR_SETSTRETCHBLTMODE: w.Record(META_SETSTRETCHBLTMODE, {S(8)}); break;
      case EMR_SETTEXTALIGN: w.Record(META_SETTEXTALIGN, {S(8)}); break;
      case EMR_SETVIEWPORTORGEX: w.Record(META_SETVIEWPORTORG, {S(12), S(8)}); break;
      case EMR_SETWINDOWORGEX: w.Record(META_SETWINDOWORG, {S(12), S(8)}); break;
      case EMR_SAVEDC: w.Record(META_SAVEDC, {}); break;
      case EMR_RESTOREDC: w.Record(META_RESTOREDC, {S(8)}); break;
      case EMR_MOVETOEX: w.Record(META_MOVETO, {S(12), S(8)}); break;
      case EMR_LINETO: w.Record(META_LINETO, {S(12), S(8)}); break;
      case EMR_SETPIXELV:
        WmfWriter::Colour(words, uint32_t(I(16)));
        words.push_back(S(12)), words.push_back(S(8));
        w.Record(META_SETPIXEL, words);
        break;
      case EMR_RECTANGLE: w.Record(META_RECTANGLE, {S(20), S(16), S(12), S(8)}); break;
      case EMR_ELLIPSE: w.Record(META_ELLIPSE, {S(20), S(16), S(12), S(8)}); break;
      case EMR_ROUNDRECT: w.Record(META_ROUNDRECT, {S(28), S(24), S(20), S(16), S(12), S(8)}); break;
      case EMR_INTERSECTCLIPRECT: w.Record(META_INTERSECTCLIPRECT, {S(20), S(16), S(12), S(8)}); break;
      case EMR_EXCLUDECLIPRECT: w.Record(META_EXCLUDECLIPRECT, {S(20), S(16), S(12), S(8)}); break;
      case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYGON: case EMR_POLYLINE: {
        const bool small = type == EMR_POLYGON16 || type == EMR_POLYLINE16;
        const uint32_t count = uint32_t(I(24));
        const size_t each = small ? 4 : 8;
        if (count > 0x7FF0 || count * each > rs - std::min<size_t>(rs, 28)) break;
        words.push_back(uint16_t(count));
        for (uint32_t i = 0; i < count; ++i) {
          const size_t p = at + 28 + i * each;
          words.push_back(small ? e.U16(p) : uint16_t(Short(int32_t(e.U32(p)))));
          words.push_back(small ? e.U16(p + 2) : uint16_t(Short(int32_t(e.U32(p + 4)))));
        }
        w.Record(type == EMR_POLYGON16 || type == EMR_POLYGON ? META_POLYGON : META_POLYLINE, words);
        break;
      }
      case EMR_CREATEPEN: case EMR_EXTCREATEPEN: {
        const bool ext = type == EMR_EXTCREATEPEN;
        if (rs < (ext ? 52u : 28u)) break;
        const uint32_t style = uint32_t(I(ext ? 28 : 12)) & PS_STYLE_MASK;
        words = {uint16_t(style), S(ext ? 32 : 16), 0};
        WmfWriter::Colour(words, uint32_t(I(ext ? 40 : 24)));
        const uint32_t index = uint32_t(I(8));
        if (store(index) < 0) break;
        w.Record(META_CREATEPENINDIRECT, words);
        break;
      }
      case EMR_CREATEBRUSHINDIRECT: {
        words = {S(12)};
        WmfWriter::Colour(words, uint32_t(I(16)));
        words.push_back(S(20));
        if (store(uint32_t(I(8))) < 0) break;
        w.Record(META_CREATEBRUSHINDIRECT, words);
        break;
      }
      case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: {
        const uint32_t offBmi = uint32_t(I(16)), cbBmi = uint32_t(I(20)), offBits = uint32_t(I(24)), cbBits = uint32_t(I(28));
        if (offBmi > rs || cbBmi > rs - offBmi || offBits > rs || cbBits > rs - offBits || cbBmi + cbBits > 0xFFF0 * 2) break;
        words = {5 /* BS_DIBPATTERN */, DIB_RGB_COLORS};
        std::vector<uint8_t> dib(emf.begin() + long(at + offBmi), emf.begin() + long(at + offBmi + cbBmi));
        dib.insert(dib.end(), emf.begin() + long(at + offBits), emf.begin() + long(at + offBits + cbBits));
        PushBytes(words, dib.data(), dib.size());
        if (store(uint32_t(I(8))) < 0) break;
        w.Record(META_DIBCREATEPATTERNBRUSH, words);
        break;
      }
      case EMR_EXTCREATEFONTINDIRECTW: {
        if (rs < 12 + 92) break;
        LOGFONTW lf;
        lf.lfHeight = I(12), lf.lfWidth = I(16), lf.lfEscapement = I(20), lf.lfOrientation = I(24), lf.lfWeight = I(28);
        const uint8_t* b = emf.data() + at + 32;
        lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
        lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
        for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = WCHAR(e.U16(at + 40 + size_t(i) * 2));
        lf.lfFaceName[LF_FACESIZE - 1] = 0;
        if (store(uint32_t(I(8))) < 0) break;
        w.Font16(lf);
        break;
      }
      case EMR_SELECTOBJECT: {
        const uint32_t index = uint32_t(I(8));
        const int s = slot(index);
        if (s < 0) break;
        w.Record(META_SELECTOBJECT, {uint16_t(s)});
        HGDIOBJ stock = (index & 0x80000000) ? GetStockObject(int(index & 0x7FFFFFFF)) : nullptr;
        const bool brush = stock ? stock->type == OBJ_BRUSH : true;
        // Only brushes matter for the region fills below; a pen or font slot is told apart by
        // never being the brush slot.
        if (brush && (!stock || stock->type == OBJ_BRUSH)) w.brushSlot = s;
        break;
      }
      case EMR_DELETEOBJECT: {
        const uint32_t index = uint32_t(I(8));
        if (index == 0 || index >= w.emfToWmf.size() || w.emfToWmf[index] < 0) break;
        w.Record(META_DELETEOBJECT, {uint16_t(w.emfToWmf[index])});
        w.FreeSlot(w.emfToWmf[index]);
        w.emfToWmf[index] = -1;
        break;
      }
      case EMR_FILLRGN: case EMR_PAINTRGN: case EMR_INVERTRGN: {
        const bool brushed = type == EMR_FILLRGN;
        const uint32_t cb = uint32_t(I(24));
        const size_t dataAt = brushed ? 32 : 28;
        nexa::VRegion region;
        if (dataAt > rs || cb > rs - dataAt || !region.FromRegionData(emf.data() + at + dataAt, cb)) break;
        const int brush = brushed ? slot(uint32_t(I(28))) : -1;
        const int previous = w.brushSlot;
        if (brush >= 0) w.Record(META_SELECTOBJECT, {uint16_t(brush)});
        std::vector<nexa::VRect> rects;
        region.GetRects(rects);
        const uint32_t rop = type == EMR_INVERTRGN ? DSTINVERT : PATCOPY;
        for (const nexa::VRect& q : rects)
          w.Record(META_PATBLT, {uint16_t(rop), uint16_t(rop >> 16), uint16_t(Short(int64_t(q.GetHeight()))),
                                 uint16_t(Short(int64_t(q.GetWidth()))), uint16_t(Short(int64_t(q.GetTop()))),
                                 uint16_t(Short(int64_t(q.GetLeft())))});
        if (brush >= 0 && previous >= 0) w.Record(META_SELECTOBJECT, {uint16_t(previous)});
        break;
      }
      case EMR_EXTTEXTOUTW: {
        if (rs < 76) break;
        const uint32_t count = uint32_t(I(44)), offString = uint32_t(I(48)), options = uint32_t(I(52));
        const uint32_t offDx = uint32_t(I(72));
        if (count > 0x3FF0 || offString > rs || count * 2 > rs - offString) break;
        const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        words = {S(40), S(36), uint16_t(count), uint16_t(options & (ETO_OPAQUE | ETO_CLIPPED))};
        if (hasRect) words.insert(words.end(), {S(56), S(60), S(64), S(68)});
        std::vector<uint8_t> text;
        for (uint32_t i = 0; i < count; ++i) {
          const uint16_t c = e.U16(at + offString + i * 2);
          text.push_back(c < 256 ? uint8_t(c) : uint8_t('?'));
        }
        if (text.size() % 2) text.push_back(0);
        PushBytes(words, text.data(), text.size());
        if (offDx && offDx <= rs && count * 4 <= rs - offDx)
          for (uint32_t i = 0; i < count; ++i) words.push_back(uint16_t(Short(int32_t(e.U32(at + offDx + i * 4)))));
        w.Record(META_EXTTEXTOUT, words);
        break;
      }
      case EMR_BITBLT: case EMR_STRETCHDIBITS: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT: {
        int32_t x, y, dw, dh, sx, sy, sw, sh;
        uint32_t rop, offBmi, cbBmi, offBits, cbBits;
        if (type == EMR_STRETCHDIBITS) {
          if (rs < 80) break;
          x = I(24), y = I(28), sx = I(32), sy = I(36), sw = I(40), sh = I(44);
          offBmi = uint32_t(I(48)), cbBmi = uint32_t(I(52)), offBits = uint32_t(I(56)), cbBits = uint32_t(I(60));
          rop = uint32_t(I(68)), dw = I(72), dh = I(76);
        } else {
          const bool sized = type != EMR_BITBLT;
          if (rs < (sized ? 108u : 100u)) break;
          x = I(24), y = I(28), dw = I(32), dh = I(36), rop = uint32_t(I(40)), sx = I(44), sy = I(48);
          offBmi = uint32_t(I(84)), cbBmi = uint32_t(I(88)), offBits = uint32_t(I(92)), cbBits = uint32_t(I(96));
          sw = sized ? I(100) : dw, sh = sized ? I(104) : dh;
          if (type != EMR_BITBLT) rop = SRCCOPY;
        }
        if (cbBmi == 0) {
          w.Record(META_PATBLT, {uint16_t(rop), uint16_t(rop >> 16), uint16_t(Short(dh)), uint16_t(Short(dw)),
                                 uint16_t(Short(y)), uint16_t(Short(x))});
          break;
        }
        if (offBmi > rs || cbBmi > rs - offBmi || offBits > rs || cbBits > rs - offBits) break;
        words = {uint16_t(rop), uint16_t(rop >> 16), DIB_RGB_COLORS, uint16_t(Short(sh)), uint16_t(Short(sw)),
                 uint16_t(Short(sy)), uint16_t(Short(sx)), uint16_t(Short(dh)), uint16_t(Short(dw)),
                 uint16_t(Short(y)), uint16_t(Short(x))};
        std::vector<uint8_t> dib(emf.begin() + long(at + offBmi), emf.begin() + long(at + offBmi + cbBmi));
        dib.insert(dib.end(), emf.begin() + long(at + offBits), emf.begin() + long(at + offBits + cbBits));
        PushBytes(words, dib.data(), dib.size());
        w.Record(META_STRETCHDIB, words);
        break;
      }
      default: break;
    }
    if (type == EMR_EOF) break;
    at += rs;
  }
  w.Record(META_EOF, {});
  // The header: memory metafile, 9 words, version 3.
  std::vector<uint8_t> wmf;
  auto u16 = [&](uint16_t v) { wmf.push_back(uint8_t(v)), wmf.push_back(uint8_t(v >> 8)); };
  const uint32_t words = uint32_t(9 + w.b.size() / 2);
  u16(1), u16(9), u16(0x0300), u16(uint16_t(words)), u16(uint16_t(words >> 16));
  u16(uint16_t(std::min<size_t>(w.used.size(), 0xFFFF))), u16(uint16_t(w.maxRecord)), u16(uint16_t(w.maxRecord >> 16));
  u16(0);
  wmf.insert(wmf.end(), w.b.begin(), w.b.end());
  if (!out) return UINT(wmf.size());
  if (size < wmf.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(out, wmf.data(), wmf.size());
  return UINT(wmf.size());
}

// ---- Playing 16-bit records.

BOOL PlayWinMetaFileBits(HDC dc, UINT size, const BYTE* data) {
  if (!LiveDC(dc) || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Bytes b{data, size};
  size_t at = 0;
  if (b.U32(0) == kPlaceableKey) at = 22;
  if (!b.Has(at, 18) || b.U16(at + 2) != 9) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const uint16_t objects = b.U16(at + 12);
  std::vector<HGDIOBJ> table(objects, nullptr);
  auto place = [&](HGDIOBJ o) {
    if (!o) return;
    for (HGDIOBJ& slot : table)
      if (!slot) {
        slot = o;
        return;
      }
    DeleteObject(o);  // no room: the table is as large as the header says
  };
  const int saved = SaveDC(dc);
  at += 18;
  while (at + 6 <= size) {
    const uint32_t words = b.U32(at);
    const uint16_t function = b.U16(at + 4);
    if (words < 3 || uint64_t(words) * 2 > size - at) break;
    if (function == META_EOF) break;
    const size_t p = at + 6, n = size_t(words - 3);  // parameters, in words
    auto W = [&](size_t i) { return i < n ? b.I16(p + i * 2) : int16_t(0); };
    auto U = [&](size_t i) { return i < n ? b.U16(p + i * 2) : uint16_t(0); };
    auto C = [&](size_t i) { return COLORREF(U(i)) | COLORREF(U(i + 1)) << 16; };
    switch (function) {
      case META_SETBKCOLOR: SetBkColor(dc, C(0)); break;
      case META_SETTEXTCOLOR: SetTextColor(dc, C(0)); break;
      case META_SETBKMODE: SetBkMode(dc, W(0)); break;
      case META_SETROP2: SetROP2(dc, W(0)); break;
      case META_SETPOLYFILLMODE: SetPolyFillMode(dc, W(0)); break;
      case META_SETSTRETCHBLTMODE: SetStretchBltMode(dc, W(0)); break;
      case META_SETTEXTALIGN: SetTextAlign(dc, U(0)); break;
      case META_SETVIEWPORTORG: SetViewportOrgEx(dc, W(1), W(0), nullptr); break;
      case META_SETWINDOWORG: SetWindowOrgEx(dc, W(1), W(0), nullptr); break;
      case META_SAVEDC: SaveDC(dc); break;
      case META_RESTOREDC:
        if (W(0) < 0 && int(dc->saved.size()) + W(0) >= saved) RestoreDC(dc, W(0));
        break;
      case META_MOVETO: MoveToEx(dc, W(1), W(0), nullptr); break;
      case META_LINETO: LineTo(dc, W(1), W(0)); break;
      case META_SETPIXEL: SetPixelV(dc, W(3), W(2), C(0)); break;
      case META_RECTANGLE: Rectangle(dc, W(3), W(2), W(1), W(0)); break;
      case META_ELLIPSE: Ellipse(dc, W(3), W(2), W(1), W(0)); break;
      case META_ROUNDRECT: RoundRect(dc, W(5), W(4), W(3), W(2), W(1), W(0)); break;
      case META_INTERSECTCLIPRECT: IntersectClipRect(dc, W(3), W(2), W(1), W(0)); break;
      case META_EXCLUDECLIPRECT: ExcludeClipRect(dc, W(3), W(2), W(1), W(0)); break;
      case META_POLYGON: case META_POLYLINE: {
        const size_t count = size_t(std::max<int16_t>(W(0), 0));
        if (count * 2 + 1 > n) break;
        std::vector<POINT> pts(count);
        for (size_t i = 0; i < count; ++i) pts[i] = POINT{W(1 + i * 2), W(2 + i * 2)};
        if (function == META_POLYGON) Polygon(dc, pts.data(), int(count));
        else if (count >= 2) Polyline(dc, pts.data(), int(count));
        break;
      }
      case META_CREATEPENINDIRECT: place(CreatePen(std::min<int>(U(0) & PS_STYLE_MASK, PS_INSIDEFRAME), W(1), C(3))); break;
      case META_CREATEBRUSHINDIRECT: {
        LOGBRUSH lb;
        lb.lbStyle = U(0), lb.lbColor = C(1), lb.lbHatch = U(3);
        place(lb.lbStyle == BS_PATTERN ? nullptr : CreateBrushIndirect(&lb));
        break;
      }
      case META_DIBCREATEPATTERNBRUSH: {
        // The DIB follows the style and usage words.
        if (n < 2 + 20) break;
        const size_t dib = p + 4, dibSize = n * 2 - 4;
        const uint64_t cbBmi = DibInfoSize(b, dib, dibSize);
        if (!cbBmi) break;
        std::vector<uint8_t> record(data + dib, data + dib + dibSize);
        place(CreatePatternBrushFromDIB(record.data(), uint32_t(cbBmi), uint32_t(dibSize - cbBmi)));
        break;
      }
      case META_CREATEFONTINDIRECT: {
        if (n < 9) break;
        LOGFONTW lf;
        lf.lfHeight = W(0), lf.lfWidth = W(1), lf.lfEscapement = W(2), lf.lfOrientation = W(3), lf.lfWeight = W(4);
        lf.lfItalic = uint8_t(U(5)), lf.lfUnderline = uint8_t(U(5) >> 8), lf.lfStrikeOut = uint8_t(U(6));
        lf.lfCharSet = uint8_t(U(6) >> 8), lf.lfOutPrecision = uint8_t(U(7)), lf.lfClipPrecision = uint8_t(U(7) >> 8);
        lf.lfQuality = uint8_t(U(8)), lf.lfPitchAndFamily = uint8_t(U(8) >> 8);
        for (size_t i = 0; i < 31 && 9 + i / 2 < n; ++i) {
          const uint8_t c = uint8_t(U(9 + i / 2) >> ((i % 2) * 8));
          if (!c) break;
          lf.lfFaceName[i] = c;
        }
        place(CreateFontIndirectW(&lf));
        break;
      }
      case META_SELECTOBJECT:
        if (U(0) < table.size() && table[U(0)]) SelectObject(dc, table[U(0)]);
        break;
      case META_DELETEOBJECT:
        if (U(0) < table.size() && table[U(0)]) {
          HGDIOBJ o = table[U(0)];
          if (GetCurrentObject(dc, OBJ_PEN) == o) SelectObject(dc, GetStockObject(BLACK_PEN));
          if (GetCurrentObject(dc, OBJ_BRUSH) == o) SelectObject(dc, GetStockObject(WHITE_BRUSH));
          if (GetCurrentObject(dc, OBJ_FONT) == o) SelectObject(dc, GetStockObject(SYSTEM_FONT));
          DeleteObject(o);
          table[U(0)] = nullptr;
        }
        break;
      case META_PATBLT: PatBlt(dc, W(5), W(4), W(3), W(2), C(0)); break;
      case META_EXTTEXTOUT: {
        const int16_t count = std::max<int16_t>(W(2), 0);
        const UINT options = U(3);
        size_t next = 4;
        RECT rect{};
        const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) rect = RECT{W(4), W(5), W(6), W(7)}, next = 8;
        const size_t textWords = (size_t(count) + 1) / 2;
        if (next + textWords > n) break;
        std::vector<WCHAR> text(count > 0 ? size_t(count) : 0);
        for (int16_t i = 0; i < count; ++i) text[size_t(i)] = WCHAR(uint8_t(U(next + size_t(i) / 2) >> ((i % 2) * 8)));
        next += textWords;
        std::vector<int> dx;
        if (next + size_t(count) <= n) {
          dx.resize(size_t(count));
          for (int16_t i = 0; i < count; ++i) dx[size_t(i)] = W(next + size_t(i));
        }
        ExtTextOutW(dc, W(1), W(0), options, hasRect ? &rect : nullptr, text.data(), UINT(count),
                    dx.empty() ? nullptr : dx.data());
        break;
      }
      case META_STRETCHDIB: {
        if (n < 11 + 20) break;
        const uint32_t rop = C(0);
        const size_t dib = p + 22, dibSize = n * 2 - 22;
        const uint64_t cbBmi = DibInfoSize(b, dib, dibSize);
        if (!cbBmi) break;
        StretchDIBitsFrom(dc, W(10), W(9), W(8), W(7), W(6), W(5), W(4), W(3), data + dib, uint32_t(cbBmi),
                          uint32_t(dibSize - cbBmi), rop);
        break;
      }
      default: break;  // not known here: skipped
    }
    at += size_t(words) * 2;
  }
  RestoreDC(dc, saved);
  for (HGDIOBJ o : table)
    if (o) DeleteObject(o);
  return true;
}

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference, const METAFILEPICT* picture) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The picture's size gives the frame (hundredths of a millimetre) when it has one.
  RECT frame{};
  const bool framed = picture && picture->xExt > 0 && picture->yExt > 0;
  if (framed) frame = RECT{0, 0, picture->xExt, picture->yExt};
  HDC dc = CreateEnhMetaFileW(reference, nullptr, framed ? &frame : nullptr, nullptr);
  if (!dc) return nullptr;
  if (!PlayWinMetaFileBits(dc, size, data)) {
    DeleteDC(dc);
    return nullptr;
  }
  return CloseEnhMetaFile(dc);
}

namespace {

struct WinMetaFile : GdiObject {
  WinMetaFile() : GdiObject(OBJ_METAFILE) {}
  std::vector<uint8_t> bytes;
};

}  // namespace

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
  const Bytes b{data, data ? size : 0};
  const uint16_t type = b.U16(0), version = b.U16(4);
  if (!b.Has(0, 18) || (type != 1 && type != 2) || b.U16(2) != 9 || (version != 0x100 && version != 0x300) ||
      uint64_t(b.U32(6)) * 2 > size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* file = new WinMetaFile;
  file->bytes.assign(data, data + size);
  return RegisterObject(file);
}

UINT GetMetaFileBitsEx(HMETAFILE h, UINT size, void* out) {
  auto* file = LiveObject<WinMetaFile>(h, OBJ_METAFILE);
  return file ? CopyMetafileBits(file->bytes, size, out) : 0;
}

BOOL DeleteMetaFile(HMETAFILE h) { return LiveObject<WinMetaFile>(h, OBJ_METAFILE) && DeleteObject(h); }

}  // namespace win32
