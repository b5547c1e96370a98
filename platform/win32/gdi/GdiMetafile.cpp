// Enhanced metafiles: a metafile device context records what is drawn on it as EMF records
// (the header, state and object records, shapes, regions, text, copies as device-independent
// bitmaps, the end record); a metafile keeps its bytes as they were recorded or given, and is
// played on any device context, scaled from its frame into a rectangle. Records the player does
// not know are skipped; every length read is checked against the bytes there are.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/win32/gdi/GdiPrivate.h"

namespace win32 {

namespace {

// ---- Little-endian bytes.

struct Writer {
  std::vector<uint8_t> b;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void U16(uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  void I16(int16_t v) { U16(uint16_t(v)); }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Bytes(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  void Pad4() {
    while (b.size() % 4) b.push_back(0);
  }
  void Rect(const RECT& r) { I32(r.left), I32(r.top), I32(r.right), I32(r.bottom); }
  void SetU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
};

struct Reader {
  const uint8_t* p;
  size_t size;
  bool ok = true;
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint32_t U32(size_t at) {
    if (!Has(at, 4)) {
      ok = false;
      return 0;
    }
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
  }
  int32_t I32(size_t at) { return int32_t(U32(at)); }
  uint16_t U16(size_t at) {
    if (!Has(at, 2)) {
      ok = false;
      return 0;
    }
    return uint16_t(p[at] | p[at + 1] << 8);
  }
  int16_t I16(size_t at) { return int16_t(U16(at)); }
  float F32(size_t at) {
    const uint32_t v = U32(at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  RECT Rect(size_t at) { return RECT{I32(at), I32(at + 4), I32(at + 8), I32(at + 12)}; }
};

constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kHeaderSize = 108;
constexpr uint32_t kStockFlag = 0x80000000;

// ---- Device-independent bitmaps of records.

// A bitmap's pixels as a DIB: a monochrome one as 1 bit with its two colours, others as 32 bits
// (alpha kept), bottom-up, rows padded to 32 bits.
void EncodeDIB(const PixelBuffer& p, std::vector<uint8_t>& bmi, std::vector<uint8_t>& bits) {
  const bool mono = p.IsMonochrome();
  const int depth = mono ? 1 : 32;
  const uint32_t stride = uint32_t(((int64_t(p.width) * depth + 31) / 32) * 4);
  Writer h;
  h.U32(40), h.I32(p.width), h.I32(p.height), h.U16(1), h.U16(uint16_t(depth)), h.U32(BI_RGB);
  h.U32(stride * uint32_t(p.height)), h.I32(0), h.I32(0), h.U32(mono ? 2 : 0), h.U32(0);
  if (mono)
    for (const RGBQUAD& q : p.colors) h.b.insert(h.b.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  bmi = std::move(h.b);
  bits.assign(size_t(stride) * size_t(p.height), 0);
  for (LONG y = 0; y < p.height; ++y) {
    uint8_t* row = bits.data() + size_t(p.height - 1 - y) * stride;
    if (mono) {
      std::memcpy(row, p.Row(y), size_t((p.width + 7) / 8));
    } else {
      for (LONG x = 0; x < p.width; ++x) {
        const uint32_t v = p.GetARGB(x, y);
        row[x * 4] = uint8_t(v), row[x * 4 + 1] = uint8_t(v >> 8), row[x * 4 + 2] = uint8_t(v >> 16);
        row[x * 4 + 3] = p.bitsPerPixel == 32 && !p.premultiplied ? uint8_t(v >> 24) : 0;
      }
    }
  }
}

// A DIB of a record as a bitmap (1, 4, 8, 24 or 32 bits, BI_RGB); null when its header, colour
// table or bits do not fit the bytes given.
Bitmap* DecodeDIB(Reader& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) {
  if (cbBmi < 40 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return nullptr;
  const uint32_t headerSize = r.U32(offBmi);
  const int32_t width = r.I32(offBmi + 4), height = r.I32(offBmi + 8);
  const uint16_t depth = r.U16(offBmi + 14);
  const uint32_t compression = r.U32(offBmi + 16), used = r.U32(offBmi + 32);
  if (headerSize < 40 || headerSize > cbBmi || width <= 0 || height == 0 || height == INT32_MIN ||
      compression != BI_RGB || (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32))
    return nullptr;
  const int64_t h = height < 0 ? -int64_t(height) : height;
  if (!nexa::VDrawSurface::IsAcceptableSize(width, h)) return nullptr;
  const uint32_t entries = depth <= 8 ? (used && used <= (1u << depth) ? used : (1u << depth)) : 0;
  if (uint64_t(headerSize) + uint64_t(entries) * 4 > cbBmi) return nullptr;
  const uint64_t stride = ((uint64_t(width) * depth + 31) / 32) * 4;
  if (stride * uint64_t(h) > cbBits) return nullptr;
  auto* b = new Bitmap;
  PixelBuffer& p = b->pixels;
  p.width = width, p.height = LONG(h);
  p.bitsPerPixel = depth == 1 ? 1 : 32;
  p.stride = depth == 1 ? LONG(stride) : width * 4;
  b->storage.assign(size_t(p.stride) * size_t(h), 0);
  p.bits = b->storage.data();
  std::vector<RGBQUAD> table(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t at = offBmi + headerSize + i * 4;
    table[i] = RGBQUAD{r.p[at], r.p[at + 1], r.p[at + 2], 0};
  }
  if (depth == 1) {
    table.resize(2);
    p.colors = table;
  }
  for (int64_t y = 0; y < h; ++y) {
    const uint8_t* row = r.p + offBits + size_t(height > 0 ? h - 1 - y : y) * size_t(stride);
    uint8_t* out = b->storage.data() + size_t(y) * size_t(p.stride);
    if (depth == 1) {
      std::memcpy(out, row, size_t((width + 7) / 8));
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      uint8_t blue, green, red, alpha = 0;
      if (depth == 32) {
        blue = row[x * 4], green = row[x * 4 + 1], red = row[x * 4 + 2], alpha = row[x * 4 + 3];
      } else if (depth == 24) {
        blue = row[x * 3], green = row[x * 3 + 1], red = row[x * 3 + 2];
      } else {
        const uint32_t index = depth == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        const RGBQUAD q = index < table.size() ? table[index] : RGBQUAD{};
        blue = q.rgbBlue, green = q.rgbGreen, red = q.rgbRed;
      }
      out[x * 4] = blue, out[x * 4 + 1] = green, out[x * 4 + 2] = red, out[x * 4 + 3] = alpha;
    }
  }
  return b;
}

}  // namespace

HBRUSH CreatePatternBrushFromDIB(const uint8_t* dib, uint32_t cbBmi, uint32_t cbBits) {
  Reader r{dib, size_t(cbBmi) + cbBits};
  Bitmap* bitmap = DecodeDIB(r, 0, cbBmi, cbBmi, cbBits);
  if (!bitmap) return nullptr;
  HBITMAP handle = RegisterObject(bitmap);
  HBRUSH brush = CreatePatternBrush(handle);
  DeleteObject(handle);
  return brush;
}

BOOL StretchDIBitsFrom(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const uint8_t* dib,
                       uint32_t cbBmi, uint32_t cbBits, uint32_t rop, const BLENDFUNCTION* blend,
                       const COLORREF* transparent) {
  Reader r{dib, size_t(cbBmi) + cbBits};
  Bitmap* bitmap = DecodeDIB(r, 0, cbBmi, cbBmi, cbBits);
  if (!bitmap) return false;
  HBITMAP handle = RegisterObject(bitmap);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, handle);
  BOOL done;
  if (blend) done = AlphaBlend(dc, x, y, w, h, source, sx, sy, sw, sh, *blend);
  else if (transparent) done = TransparentBlt(dc, x, y, w, h, source, sx, sy, sw, sh, *transparent);
  else done = StretchBlt(dc, x, y, w, h, source, sx, sy, sw, sh, rop);
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(handle);
  return done;
}

// ---- Recording.

struct EnhMetaFile : GdiObject {
  EnhMetaFile() : GdiObject(OBJ_ENHMETAFILE) {}
  std::vector<uint8_t> bytes;
};

struct MetaRecorder {
  Writer records;
  uint32_t count = 1;  // the header
  std::vector<HGDIOBJ> handles{nullptr};  // index 0 is the metafile itself
  bool frameGiven = false;
  RECT frame;
  bool drawn = false;
  RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};  // inclusive, device units
  std::u16string description;
  SIZE devicePixels, deviceMillimetres;
  std::string file;

  void Emit(uint32_t type, const Writer& body) {
    records.U32(type);
    records.U32(uint32_t(8 + body.b.size()));
    records.Bytes(body.b.data(), body.b.size());
    ++count;
  }
  void Emit(uint32_t type) { Emit(type, Writer()); }
  void AddBounds(int64_t l, int64_t t, int64_t r, int64_t b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    drawn = true;
    bounds.left = std::min<LONG>(bounds.left, ClampCoord(l));
    bounds.top = std::min<LONG>(bounds.top, ClampCoord(t));
    bounds.right = std::max<LONG>(bounds.right, ClampCoord(r));
    bounds.bottom = std::max<LONG>(bounds.bottom, ClampCoord(b));
  }
};

namespace {

std::mutex& RecordersMutex() {
  static std::mutex m;
  return m;
}
std::vector<DeviceContext*>& Recorders() {
  static auto* v = new std::vector<DeviceContext*>;
  return *v;
}

void WriteLogFont(Writer& w, const LOGFONTW& lf) {
  w.I32(lf.lfHeight), w.I32(lf.lfWidth), w.I32(lf.lfEscapement), w.I32(lf.lfOrientation), w.I32(lf.lfWeight);
  w.b.insert(w.b.end(), {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                         lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily});
  for (int i = 0; i < LF_FACESIZE; ++i) w.U16(uint16_t(lf.lfFaceName[i]));
}

LOGFONTW ReadLogFont(Reader& r, size_t at) {
  LOGFONTW lf;
  lf.lfHeight = r.I32(at), lf.lfWidth = r.I32(at + 4), lf.lfEscapement = r.I32(at + 8);
  lf.lfOrientation = r.I32(at + 12), lf.lfWeight = r.I32(at + 16);
  if (r.Has(at + 20, 8)) {
    const uint8_t* b = r.p + at + 20;
    lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
    lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
  }
  for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = WCHAR(r.U16(at + 28 + size_t(i) * 2));
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return lf;
}

// The create record of an object into the handle table's slot.
void EmitCreate(MetaRecorder& m, HGDIOBJ object, uint32_t slot) {
  Writer w;
  w.U32(slot);
  switch (object->type) {
    case OBJ_PEN: {
      const Pen* p = static_cast<Pen*>(object);
      w.U32(p->style), w.I32(p->width), w.I32(0), w.U32(p->color);
      m.Emit(EMR_CREATEPEN, w);
      return;
    }
    case OBJ_EXTPEN: {
      const Pen* p = static_cast<Pen*>(object);
      std::vector<uint8_t> bmi, bits;
      if (p->brush.pattern) EncodeDIB(p->brush.pattern->pixels, bmi, bits);
      const uint32_t fixed = 8 + 4 + 16 + 24;
      w.U32(bmi.empty() ? 0 : fixed), w.U32(uint32_t(bmi.size()));
      w.U32(bmi.empty() ? 0 : fixed + uint32_t(bmi.size())), w.U32(uint32_t(bits.size()));
      w.U32(p->style), w.U32(uint32_t(p->width)), w.U32(p->brush.style), w.U32(p->color), w.U32(uint32_t(p->brush.hatch));
      w.U32(0);
      w.Bytes(bmi.data(), bmi.size()), w.Bytes(bits.data(), bits.size());
      m.Emit(EMR_EXTCREATEPEN, w);
      return;
    }
    case OBJ_BRUSH: {
      const Brush* b = static_cast<Brush*>(object);
      if (b->style == BS_PATTERN && b->pattern) {
        std::vector<uint8_t> bmi, bits;
        EncodeDIB(b->pattern->pixels, bmi, bits);
        const uint32_t fixed = 8 + 4 + 20;
        w.U32(DIB_RGB_COLORS), w.U32(fixed), w.U32(uint32_t(bmi.size()));
        w.U32(fixed + uint32_t(bmi.size())), w.U32(uint32_t(bits.size()));
        w.Bytes(bmi.data(), bmi.size()), w.Bytes(bits.data(), bits.size());
        m.Emit(b->pattern->pixels.IsMonochrome() ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT, w);
        return;
      }
      w.U32(b->style), w.U32(b->color), w.U32(uint32_t(b->hatch));
      m.Emit(EMR_CREATEBRUSHINDIRECT, w);
      return;
    }
    case OBJ_FONT:
      WriteLogFont(w, static_cast<Font*>(object)->log);
      m.Emit(EMR_EXTCREATEFONTINDIRECTW, w);
      return;
    default: return;
  }
}

}  // namespace

void MetaDeviceSize(DeviceContext* dc, int& width, int& height, SIZE& millimetres) {
  width = dc->meta->devicePixels.cx, height = dc->meta->devicePixels.cy;
  millimetres = dc->meta->deviceMillimetres;
}

void MetaRecord(DeviceContext* dc, uint32_t type, std::initializer_list<int32_t> values) {
  Writer w;
  for (int32_t v : values) w.I32(v);
  dc->meta->Emit(type, w);
}

void MetaBounds(DeviceContext* dc, int64_t l, int64_t t, int64_t r, int64_t b) {
  dc->meta->AddBounds(l + dc->OffsetX(), t + dc->OffsetY(), r + dc->OffsetX(), b + dc->OffsetY());
}

namespace {
// The object's index in the recording's table: a stock object's own, or a slot (the object
// created there first when it is not in the table yet).
uint32_t TableIndex(MetaRecorder& m, HGDIOBJ object) {
  if (object->stock) return kStockFlag | uint32_t(object->stockIndex);
  auto it = std::find(m.handles.begin() + 1, m.handles.end(), object);
  if (it == m.handles.end()) {
    it = std::find(m.handles.begin() + 1, m.handles.end(), nullptr);
    if (it == m.handles.end()) it = m.handles.insert(m.handles.end(), nullptr);
    *it = object;
    EmitCreate(m, object, uint32_t(it - m.handles.begin()));
  }
  return uint32_t(it - m.handles.begin());
}
}  // namespace

void MetaSelect(DeviceContext* dc, HGDIOBJ object) {
  MetaRecorder& m = *dc->meta;
  const uint32_t index = TableIndex(m, object);
  Writer w;
  w.U32(index);
  m.Emit(EMR_SELECTOBJECT, w);
}

void MetaForget(GdiObject* object) {
  std::lock_guard lock(RecordersMutex());
  for (DeviceContext* dc : Recorders()) {
    MetaRecorder& m = *dc->meta;
    for (size_t i = 1; i < m.handles.size(); ++i)
      if (m.handles[i] == object) {
        Writer w;
        w.U32(uint32_t(i));
        m.Emit(EMR_DELETEOBJECT, w);
        m.handles[i] = nullptr;
      }
  }
}

void MetaPoints(DeviceContext* dc, uint32_t type16, uint32_t type32, const POINT* points, int count) {
  Writer w;
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  bool small = true;
  for (int i = 0; i < count; ++i) {
    box.left = std::min(box.left, points[i].x), box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x), box.bottom = std::max(box.bottom, points[i].y);
    small = small && points[i].x >= INT16_MIN && points[i].x <= INT16_MAX && points[i].y >= INT16_MIN &&
            points[i].y <= INT16_MAX;
  }
  if (count == 0) box = RECT{};
  MetaBounds(dc, box.left, box.top, box.right, box.bottom);
  w.Rect(box);
  w.U32(uint32_t(count));
  for (int i = 0; i < count; ++i) {
    if (small) w.I16(int16_t(points[i].x)), w.I16(int16_t(points[i].y));
    else w.I32(points[i].x), w.I32(points[i].y);
  }
  w.Pad4();
  dc->meta->Emit(small ? type16 : type32, w);
}

// Regions of records are in device units.
void MetaRegion(DeviceContext* dc, uint32_t type, const nexa::VRegion& region, HGDIOBJ brush, int width, int height,
                int mode) {
  std::vector<uint8_t> data;
  region.ToRegionData(data);
  Writer w;
  if (type == EMR_EXTSELECTCLIPRGN) {
    w.U32(uint32_t(data.size())), w.U32(uint32_t(mode));
  } else {
    const nexa::VRect& b = region.GetBounds();
    const RECT box{LONG(b.GetLeft()), LONG(b.GetTop()), LONG(b.GetRight()) - 1, LONG(b.GetBottom()) - 1};
    if (!region.IsEmpty()) dc->meta->AddBounds(box.left, box.top, box.right, box.bottom);
    w.Rect(box);
    w.U32(uint32_t(data.size()));
    if (brush) {
      w.U32(TableIndex(*dc->meta, brush));
      if (type == EMR_FRAMERGN) w.I32(width), w.I32(height);
    }
  }
  w.Bytes(data.data(), data.size());
  dc->meta->Emit(type, w);
}

void MetaText(DeviceContext* dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
              const int* dx, int64_t width, int64_t height) {
  Writer w;
  MetaBounds(dc, x, y, x + width, y + height);
  w.Rect(RECT{x, y, ClampCoord(x + width), ClampCoord(y + height)});
  w.U32(uint32_t(dc->state.graphicsMode)), w.F32(1), w.F32(1);
  const uint32_t fixed = 8 + 16 + 12 + 40;
  const uint32_t stringBytes = (count * 2 + 3) & ~3u;
  w.I32(x), w.I32(y), w.U32(count), w.U32(fixed), w.U32(options);
  w.Rect(rect ? *rect : RECT{});
  w.U32(fixed + stringBytes);
  for (UINT i = 0; i < count; ++i) w.U16(uint16_t(text[i]));
  w.Pad4();
  for (UINT i = 0; i < count; ++i) w.I32(dx[i]);
  dc->meta->Emit(EMR_EXTTEXTOUTW, w);
}

// A copy into the metafile: the source's pixels as a DIB, or no bitmap for a copy without one.
void MetaCopy(DeviceContext* dc, uint32_t type, int x, int y, int w, int h, DeviceContext* source, int sx, int sy,
              int sw, int sh, uint32_t rop) {
  std::vector<uint8_t> bmi, bits;
  if (source && source->Target()) {
    // Only the source's rectangle goes into the record.
    const PixelBuffer* st = source->Target();
    int64_t l = source->DX(sx), t = source->DY(sy), r = l + sw, b = t + sh;
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    l = std::max<int64_t>(l, 0), t = std::max<int64_t>(t, 0);
    r = std::min<int64_t>(r, st->width), b = std::min<int64_t>(b, st->height);
    if (r > l && b > t) {
      PixelBuffer part = *st;
      part.width = LONG(r - l), part.height = LONG(b - t);
      std::vector<uint8_t> copy(size_t(part.width) * size_t(part.height) * 4);
      PixelBuffer flat;
      flat.width = part.width, flat.height = part.height, flat.stride = part.width * 4, flat.bits = copy.data();
      flat.premultiplied = st->premultiplied;
      for (LONG j = 0; j < part.height; ++j)
        for (LONG i = 0; i < part.width; ++i) flat.PutARGB(i, j, st->GetARGB(LONG(l) + i, LONG(t) + j));
      if (st->IsMonochrome()) {
        flat.premultiplied = true;  // written opaque: a monochrome source has no alpha
      }
      EncodeDIB(flat, bmi, bits);
    }
    sx = 0, sy = 0;
  }
  Writer wr;
  MetaBounds(dc, x, y, int64_t(x) + w - (w > 0), int64_t(y) + h - (h > 0));
  const RECT box{x, y, ClampCoord(int64_t(x) + w - 1), ClampCoord(int64_t(y) + h - 1)};
  wr.Rect(box);
  if (type == EMR_STRETCHDIBITS) {
    const uint32_t fixed = 8 + 16 + 56;
    wr.I32(x), wr.I32(y), wr.I32(sx), wr.I32(sy), wr.I32(sw), wr.I32(sh);
    wr.U32(bmi.empty() ? 0 : fixed), wr.U32(uint32_t(bmi.size()));
    wr.U32(bmi.empty() ? 0 : fixed + uint32_t(bmi.size())), wr.U32(uint32_t(bits.size()));
    wr.U32(DIB_RGB_COLORS), wr.U32(rop), wr.I32(w), wr.I32(h);
  } else {
    // EMR_BITBLT, EMR_ALPHABLEND, EMR_TRANSPARENTBLT share their layout; the last two add the
    // source's size.
    const bool sized = type != EMR_BITBLT;
    const uint32_t fixed = 8 + 16 + 28 + 24 + 24 + (sized ? 8 : 0);
    wr.I32(x), wr.I32(y), wr.I32(w), wr.I32(h), wr.U32(rop), wr.I32(sx), wr.I32(sy);
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) wr.F32(f);
    wr.U32(source ? source->state.bkColor : 0), wr.U32(DIB_RGB_COLORS);
    wr.U32(bmi.empty() ? 0 : fixed), wr.U32(uint32_t(bmi.size()));
    wr.U32(bmi.empty() ? 0 : fixed + uint32_t(bmi.size())), wr.U32(uint32_t(bits.size()));
    if (sized) wr.I32(sw), wr.I32(sh);
  }
  wr.Bytes(bmi.data(), bmi.size());
  wr.Bytes(bits.data(), bits.size());
  dc->meta->Emit(type, wr);
}

HDC CreateEnhMetaFileW(HDC reference, const WCHAR* file, const RECT* frame, const WCHAR* description) {
  DeviceContext* ref = reference ? LiveDC(reference) : nullptr;
  if (reference && !ref) return nullptr;
  auto* dc = new DeviceContext;
  dc->type = OBJ_ENHMETADC;
  auto* m = new MetaRecorder;
  dc->meta = m;
  // The reference device: its pixels and size, or a 96-dpi screen of 1920 x 1080.
  dc->dpi = ref ? ref->dpi : 96;
  const DeviceSize device = ref ? DeviceOf(ref) : DeviceSize{SIZE{1920, 1080}, 32, SIZE{}};
  m->devicePixels = device.pixels;
  dc->devicePixels = device.pixels;
  dc->deviceBits = device.bits;
  if (device.millimetres.cx > 0 && device.millimetres.cy > 0) m->deviceMillimetres = device.millimetres;
  else
    m->deviceMillimetres = SIZE{LONG(std::lround(m->devicePixels.cx * 25.4 / dc->dpi)),
                                LONG(std::lround(m->devicePixels.cy * 25.4 / dc->dpi))};
  if (frame) m->frameGiven = true, m->frame = *frame;
  if (description) {
    // Two texts, each ended by a zero, and a final zero.
    int zeros = 0;
    for (size_t i = 0; zeros < 2 && i < (1u << 16); ++i) {
      m->description += description[i];
      zeros += description[i] == 0;
    }
    m->description += u'\0';
  }
  if (file) {
    for (size_t i = 0; file[i] && i < 4096; ++i) {
      const char16_t c = file[i];
      if (c < 0x80) m->file += char(c);
      else if (c < 0x800) m->file += char(0xC0 | (c >> 6)), m->file += char(0x80 | (c & 0x3F));
      else m->file += char(0xE0 | (c >> 12)), m->file += char(0x80 | ((c >> 6) & 0x3F)), m->file += char(0x80 | (c & 0x3F));
    }
  }
  RegisterDC(dc);
  std::lock_guard lock(RecordersMutex());
  Recorders().push_back(dc);
  return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC h) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !dc->meta) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  MetaRecorder& m = *dc->meta;
  {
    Writer eof;
    eof.U32(0), eof.U32(16), eof.U32(20);  // no palette; the size of this record
    m.Emit(EMR_EOF, eof);
  }
  // The header, now that the sizes are known.
  RECT bounds = m.drawn ? m.bounds : RECT{0, 0, -1, -1};
  RECT frame = m.frame;
  if (!m.frameGiven) {
    // The bounds in hundredths of a millimetre of the reference device.
    // In floating point: pixels times hundredths of millimetres can pass 64 bits.
    auto hundredths = [](int64_t v, LONG millimetres, LONG pixels) {
      const double h = std::floor(double(v) * millimetres * 100 / std::max<LONG>(pixels, 1));
      return LONG(std::clamp(h, double(INT32_MIN), double(INT32_MAX)));
    };
    auto hx = [&](int64_t v) { return hundredths(v, m.deviceMillimetres.cx, m.devicePixels.cx); };
    auto hy = [&](int64_t v) { return hundredths(v, m.deviceMillimetres.cy, m.devicePixels.cy); };
    frame = m.drawn ? RECT{hx(bounds.left), hy(bounds.top), hx(int64_t(bounds.right) + 1), hy(int64_t(bounds.bottom) + 1)}
                    : RECT{0, 0, 0, 0};
  }
  Writer head;
  const uint32_t descriptionBytes = uint32_t(m.description.size() * 2);
  const uint32_t headerSize = kHeaderSize + ((descriptionBytes + 3) & ~3u);
  head.U32(EMR_HEADER), head.U32(headerSize);
  head.Rect(bounds), head.Rect(frame);
  head.U32(kEmfSignature), head.U32(0x10000);
  head.U32(uint32_t(headerSize + m.records.b.size())), head.U32(m.count);
  head.U16(uint16_t(std::min<size_t>(m.handles.size(), 0xFFFF))), head.U16(0);
  head.U32(uint32_t(m.description.size())), head.U32(descriptionBytes ? kHeaderSize : 0);
  head.U32(0);
  head.I32(m.devicePixels.cx), head.I32(m.devicePixels.cy);
  head.I32(m.deviceMillimetres.cx), head.I32(m.deviceMillimetres.cy);
  head.U32(0), head.U32(0), head.U32(0);
  head.I32(m.deviceMillimetres.cx * 1000), head.I32(m.deviceMillimetres.cy * 1000);
  for (char16_t c : m.description) head.U16(uint16_t(c));
  head.Pad4();
  auto* file = new EnhMetaFile;
  file->bytes = std::move(head.b);
  file->bytes.insert(file->bytes.end(), m.records.b.begin(), m.records.b.end());
  const std::string path = m.file;
  {
    std::lock_guard lock(RecordersMutex());
    auto& all = Recorders();
    all.erase(std::remove(all.begin(), all.end(), dc), all.end());
  }
  DeleteDC(h);
  if (!path.empty()) {
    // Written whole to a temporary file first, so that a failure leaves what was there.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    const bool written = f && std::fwrite(file->bytes.data(), 1, file->bytes.size(), f) == file->bytes.size();
    const bool closed = f && std::fclose(f) == 0;
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
      std::remove(temp.c_str());
      SetLastErrorFromErrno();
      delete file;
      return nullptr;
    }
  }
  return RegisterObject(file);
}

void MetaDestroy(DeviceContext* dc) {
  {
    std::lock_guard lock(RecordersMutex());
    auto& all = Recorders();
    all.erase(std::remove(all.begin(), all.end(), dc), all.end());
  }
  delete dc->meta;
  dc->meta = nullptr;
}

// ---- Metafiles.

namespace {

EnhMetaFile* LiveMetafile(HENHMETAFILE h) { return LiveObject<EnhMetaFile>(h, OBJ_ENHMETAFILE); }

// Whether the bytes are a metafile whose records chain to the end record within them.
bool ValidMetafile(const uint8_t* data, size_t size) {
  Reader r{data, size};
  if (size < 88 || r.U32(0) != EMR_HEADER || r.U32(40) != kEmfSignature) return false;
  const uint32_t total = r.U32(48);
  if (total > size) return false;
  size_t at = 0;
  while (at < total) {
    const uint32_t recordSize = r.U32(at + 4);
    if (recordSize < 8 || recordSize % 4 || !r.Has(at, recordSize) || recordSize > total - at) return false;
    if (r.U32(at) == EMR_EOF) return true;
    at += recordSize;
  }
  return false;
}

}  // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (!data || !ValidMetafile(data, size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* file = new EnhMetaFile;
  file->bytes.assign(data, data + size);
  return RegisterObject(file);
}

UINT CopyMetafileBits(const std::vector<uint8_t>& bytes, UINT size, void* out) {
  if (!out) return UINT(bytes.size());
  if (size < bytes.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(out, bytes.data(), bytes.size());
  return UINT(bytes.size());
}

UINT GetEnhMetaFileBits(HENHMETAFILE h, UINT size, BYTE* out) {
  EnhMetaFile* f = LiveMetafile(h);
  return f ? CopyMetafileBits(f->bytes, size, out) : 0;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE h, UINT size, ENHMETAHEADER* out) {
  EnhMetaFile* f = LiveMetafile(h);
  if (!f) return 0;
  if (!out) return UINT(sizeof(ENHMETAHEADER));
  Reader r{f->bytes.data(), f->bytes.size()};
  ENHMETAHEADER hd;
  hd.iType = r.U32(0), hd.nSize = r.U32(4);
  hd.rclBounds = r.Rect(8), hd.rclFrame = r.Rect(24);
  hd.dSignature = r.U32(40), hd.nVersion = r.U32(44), hd.nBytes = r.U32(48), hd.nRecords = r.U32(52);
  hd.nHandles = r.U16(56), hd.nDescription = r.U32(60), hd.offDescription = r.U32(64), hd.nPalEntries = r.U32(68);
  hd.szlDevice = SIZE{r.I32(72), r.I32(76)}, hd.szlMillimeters = SIZE{r.I32(80), r.I32(84)};
  if (hd.nSize >= kHeaderSize) hd.szlMicrometers = SIZE{r.I32(100), r.I32(104)};
  const UINT n = std::min<UINT>(size, UINT(sizeof hd));
  std::memcpy(out, &hd, n);
  return n;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE h) {
  if (!LiveMetafile(h)) return false;
  return DeleteObject(h);
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE h, const WCHAR* file) {
  EnhMetaFile* f = LiveMetafile(h);
  if (!f || file) {
    SetLastError(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* copy = new EnhMetaFile;
  copy->bytes = f->bytes;
  return RegisterObject(copy);
}

BOOL GdiComment(HDC h, UINT size, const BYTE* data) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || (!data && size) || size > (1u << 24)) return false;
  if (!dc->meta) return true;
  Writer w;
  w.U32(size);
  w.Bytes(data, size);
  w.Pad4();
  dc->meta->Emit(EMR_GDICOMMENT, w);
  return true;
}

// ---- Playing.

namespace {

struct Player {
  HDC dc = nullptr;
  DeviceContext* target = nullptr;
  Reader r{nullptr, 0};
  double sx = 1, sy = 1, tx = 0, ty = 0;
  POINT baseViewport;
  std::vector<HGDIOBJ> table;
  int saveDepth = 0;
  bool hadClip = false;
  nexa::VRegion baseClip;
  POINT viewport{0, 0}, window{0, 0};

  LONG X(int64_t v) const { return ClampCoord(std::llround(double(v) * sx)); }
  LONG Y(int64_t v) const { return ClampCoord(std::llround(double(v) * sy)); }
  LONG W(int64_t v) const { return X(v); }
  LONG H(int64_t v) const { return Y(v); }
  // A device position of the recording on the target's device.
  LONG DevX(int64_t v) const { return ClampCoord(std::llround(double(v) * sx + tx) + baseViewport.x); }
  LONG DevY(int64_t v) const { return ClampCoord(std::llround(double(v) * sy + ty) + baseViewport.y); }

  void Origins() {
    SetViewportOrgEx(dc, DevX(viewport.x), DevY(viewport.y), nullptr);
    SetWindowOrgEx(dc, X(window.x), Y(window.y), nullptr);
  }

  // A region of the recording (device units), on the target's device.
  nexa::VRegion DeviceRegion(size_t at, uint32_t size) {
    nexa::VRegion region;
    if (!r.Has(at, size) || !region.FromRegionData(r.p + at, size)) return {};
    std::vector<nexa::VRect> rects;
    region.GetRects(rects);
    nexa::VRegion out;
    for (const nexa::VRect& q : rects)
      out.Union(EdgesRegion(DevX(int64_t(q.GetLeft())), DevY(int64_t(q.GetTop())), DevX(int64_t(q.GetRight())),
                            DevY(int64_t(q.GetBottom())), true));
    return out;
  }

  // A region of the recording in the target's logical units.
  HRGN LogicalRegion(size_t at, uint32_t size) {
    nexa::VRegion device = DeviceRegion(at, size);
    device.Offset(-LONG(target->OffsetX()), -LONG(target->OffsetY()));
    return CreateRegionFrom(device);
  }

  HGDIOBJ Object(uint32_t index) {
    if (index & kStockFlag) return GetStockObject(int(index & ~kStockFlag));
    return index < table.size() ? table[index] : nullptr;
  }
  void Store(uint32_t index, HGDIOBJ object) {
    if (!object) return;
    if (index == 0 || index >= table.size()) {
      DeleteObject(object);
      return;
    }
    Forget(index);
    table[index] = object;
  }
  void Forget(uint32_t index) {
    if (index >= table.size() || !table[index]) return;
    HGDIOBJ o = table[index];
    // A deleted object that is selected gives way to the default one.
    if (GetCurrentObject(dc, OBJ_PEN) == o) SelectObject(dc, GetStockObject(BLACK_PEN));
    if (GetCurrentObject(dc, OBJ_BRUSH) == o) SelectObject(dc, GetStockObject(WHITE_BRUSH));
    if (GetCurrentObject(dc, OBJ_FONT) == o) SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(o);
    table[index] = nullptr;
  }

  std::vector<POINT> Points(size_t at, uint32_t count, bool small, size_t end) {
    std::vector<POINT> out;
    const size_t each = small ? 4 : 8;
    if (count > (end - std::min(end, at)) / each) return out;
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t p = at + i * each;
      const int64_t x = small ? r.I16(p) : r.I32(p), y = small ? r.I16(p + 2) : r.I32(p + 4);
      out.push_back(POINT{X(x), Y(y)});
    }
    return out;
  }

  void Copy(uint32_t type, size_t at, uint32_t size) {
    int32_t x, y, w, h, sx0, sy0, sw, sh;
    uint32_t rop, offBmi, cbBmi, offBits, cbBits;
    if (type == EMR_STRETCHDIBITS) {
      if (size < 80) return;
      x = r.I32(at + 24), y = r.I32(at + 28), sx0 = r.I32(at + 32), sy0 = r.I32(at + 36);
      sw = r.I32(at + 40), sh = r.I32(at + 44), offBmi = r.U32(at + 48), cbBmi = r.U32(at + 52);
      offBits = r.U32(at + 56), cbBits = r.U32(at + 60), rop = r.U32(at + 68), w = r.I32(at + 72), h = r.I32(at + 76);
    } else {
      const bool sized = type != EMR_BITBLT;
      if (size < (sized ? 108u : 100u)) return;
      x = r.I32(at + 24), y = r.I32(at + 28), w = r.I32(at + 32), h = r.I32(at + 36), rop = r.U32(at + 40);
      sx0 = r.I32(at + 44), sy0 = r.I32(at + 48);
      offBmi = r.U32(at + 84), cbBmi = r.U32(at + 88), offBits = r.U32(at + 92), cbBits = r.U32(at + 96);
      sw = sized ? r.I32(at + 100) : w, sh = sized ? r.I32(at + 104) : h;
    }
    const LONG dx = X(x), dy = Y(y), dw = W(int64_t(x) + w) - dx, dh = H(int64_t(y) + h) - dy;
    if (cbBmi == 0) {
      if (type == EMR_BITBLT) PatBlt(dc, dx, dy, dw, dh, rop);
      return;
    }
    // Offsets count from the record's start and stay inside it.
    if (offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) return;
    // The bitmap's header and bits side by side, as the copy takes them.
    std::vector<uint8_t> dib(r.p + at + offBmi, r.p + at + offBmi + cbBmi);
    dib.insert(dib.end(), r.p + at + offBits, r.p + at + offBits + cbBits);
    BLENDFUNCTION blend;
    blend.BlendOp = uint8_t(rop), blend.BlendFlags = uint8_t(rop >> 8);
    blend.SourceConstantAlpha = uint8_t(rop >> 16), blend.AlphaFormat = uint8_t(rop >> 24);
    const COLORREF transparent = rop;
    StretchDIBitsFrom(dc, dx, dy, dw, dh, sx0, sy0, sw, sh, dib.data(), cbBmi, cbBits, rop,
                      type == EMR_ALPHABLEND ? &blend : nullptr, type == EMR_TRANSPARENTBLT ? &transparent : nullptr);
  }

  HGDIOBJ CreateBrushFromDIB(size_t at, uint32_t size) {
    if (size < 32) return nullptr;
    const uint32_t offBmi = r.U32(at + 16), cbBmi = r.U32(at + 20), offBits = r.U32(at + 24), cbBits = r.U32(at + 28);
    if (offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) return nullptr;
    std::vector<uint8_t> dib(r.p + at + offBmi, r.p + at + offBmi + cbBmi);
    dib.insert(dib.end(), r.p + at + offBits, r.p + at + offBits + cbBits);
    return CreatePatternBrushFromDIB(dib.data(), cbBmi, cbBits);
  }

  HGDIOBJ CreateExtPen(size_t at, uint32_t size) {
    if (size < 52) return nullptr;
    LOGBRUSH lb;
    lb.lbStyle = r.U32(at + 36), lb.lbColor = r.U32(at + 40), lb.lbHatch = r.U32(at + 44);
    HBITMAP pattern = nullptr;
    if (lb.lbStyle == BS_PATTERN) {
      Reader inner{r.p + at, size};
      Bitmap* bitmap = DecodeDIB(inner, r.U32(at + 12), r.U32(at + 16), r.U32(at + 20), r.U32(at + 24));
      if (!bitmap) return nullptr;
      pattern = RegisterObject(bitmap);
      lb.lbHatch = uintptr_t(pattern);
    } else if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) {
      lb.lbStyle = BS_SOLID;
    }
    const uint32_t width = uint32_t(std::clamp<LONG>(W(r.U32(at + 32) & 0x7FFFFFFF), 0, 1 << 16));
    HPEN pen = ExtCreatePen(r.U32(at + 28), width, &lb, 0, nullptr);
    if (pattern) DeleteObject(pattern);
    return pen;
  }

  void Text(size_t at, uint32_t size) {
    if (size < 76) return;
    const int32_t x = r.I32(at + 36), y = r.I32(at + 40);
    const uint32_t count = r.U32(at + 44), offString = r.U32(at + 48), options = r.U32(at + 52);
    const RECT rect = r.Rect(at + 56);
    const uint32_t offDx = r.U32(at + 72);
    if (count > (1u << 20) || offString > size || uint64_t(count) * 2 > size - offString) return;
    std::vector<WCHAR> text(count);
    for (uint32_t i = 0; i < count; ++i) text[i] = WCHAR(r.U16(at + offString + i * 2));
    std::vector<int> dx;
    if (offDx && offDx <= size && uint64_t(count) * 4 <= size - offDx) {
      dx.resize(count);
      for (uint32_t i = 0; i < count; ++i) dx[i] = W(r.I32(at + offDx + i * 4));
    }
    RECT scaled{X(rect.left), Y(rect.top), X(rect.right), Y(rect.bottom)};
    const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
    ExtTextOutW(dc, X(x), Y(y), options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &scaled : nullptr, text.data(), count,
                dx.empty() ? nullptr : dx.data());
  }

  void Record(uint32_t type, size_t at, uint32_t size) {
    const size_t end = at + size;
    auto u = [&](size_t off) { return off + 4 <= size ? r.U32(at + off) : 0u; };
    auto i = [&](size_t off) { return int32_t(u(off)); };
    switch (type) {
      case EMR_SETTEXTCOLOR: SetTextColor(dc, u(8)); break;
      case EMR_SETBKCOLOR: SetBkColor(dc, u(8)); break;
      case EMR_SETBKMODE: SetBkMode(dc, i(8)); break;
      case EMR_SETROP2: SetROP2(dc, i(8)); break;
      case EMR_SETPOLYFILLMODE: SetPolyFillMode(dc, i(8)); break;
      case EMR_SETTEXTALIGN: SetTextAlign(dc, u(8)); break;
      case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(dc, i(8)); break;
      case EMR_SETVIEWPORTORGEX: viewport = POINT{i(8), i(12)}, Origins(); break;
      case EMR_SETWINDOWORGEX: window = POINT{i(8), i(12)}, Origins(); break;
      case EMR_SAVEDC:
        SaveDC(dc);
        ++saveDepth;
        break;
      case EMR_RESTOREDC: {
        // Never below the state the player started from.
        const int32_t relative = i(8);
        if (relative < 0 && -int64_t(relative) <= saveDepth && RestoreDC(dc, relative)) saveDepth += relative;
        break;
      }
      case EMR_MOVETOEX: MoveToEx(dc, X(i(8)), Y(i(12)), nullptr); break;
      case EMR_LINETO: LineTo(dc, X(i(8)), Y(i(12))); break;
      case EMR_SETPIXELV: SetPixelV(dc, X(i(8)), Y(i(12)), u(16)); break;
      case EMR_RECTANGLE: Rectangle(dc, X(i(8)), Y(i(12)), X(i(16)), Y(i(20))); break;
      case EMR_ELLIPSE: Ellipse(dc, X(i(8)), Y(i(12)), X(i(16)), Y(i(20))); break;
      case EMR_ROUNDRECT: RoundRect(dc, X(i(8)), Y(i(12)), X(i(16)), Y(i(20)), W(i(24)), H(i(28))); break;
      case EMR_POLYGON16: case EMR_POLYGON: case EMR_POLYLINE16: case EMR_POLYLINE: case EMR_POLYLINETO16: {
        const bool small = type == EMR_POLYGON16 || type == EMR_POLYLINE16 || type == EMR_POLYLINETO16;
        const std::vector<POINT> pts = Points(at + 28, u(24), small, end);
        if (pts.empty()) break;
        if (type == EMR_POLYGON16 || type == EMR_POLYGON) Polygon(dc, pts.data(), int(pts.size()));
        else if (type == EMR_POLYLINETO16) PolylineTo(dc, pts.data(), UINT(pts.size()));
        else if (pts.size() >= 2) Polyline(dc, pts.data(), int(pts.size()));
        break;
      }
      case EMR_BEGINPATH: BeginPath(dc); break;
      case EMR_ENDPATH: EndPath(dc); break;
      case EMR_CLOSEFIGURE: CloseFigure(dc); break;
      case EMR_ABORTPATH: AbortPath(dc); break;
      case EMR_STROKEPATH: StrokePath(dc); break;
      case EMR_FILLPATH: FillPath(dc); break;
      case EMR_STROKEANDFILLPATH: StrokeAndFillPath(dc); break;
      case EMR_CREATEPEN: {
        const LONG width = std::min<LONG>(W(i(16)), 1 << 16);
        const uint32_t style = u(12);
        Store(u(8), CreatePen((style & PS_STYLE_MASK) <= PS_INSIDEFRAME ? int(style & PS_STYLE_MASK) : int(PS_SOLID),
                              width, u(24)));
        break;
      }
      case EMR_EXTCREATEPEN: Store(u(8), CreateExtPen(at, size)); break;
      case EMR_CREATEBRUSHINDIRECT: {
        LOGBRUSH lb;
        lb.lbStyle = u(12), lb.lbColor = u(16), lb.lbHatch = u(20);
        if (lb.lbStyle == BS_PATTERN) break;  // a pattern comes with its bitmap, in its own record
        Store(u(8), CreateBrushIndirect(&lb));
        break;
      }
      case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: Store(u(8), CreateBrushFromDIB(at, size)); break;
      case EMR_EXTCREATEFONTINDIRECTW: {
        if (size < 12 + 92) break;
        LOGFONTW lf = ReadLogFont(r, at + 12);
        lf.lfHeight = ClampCoord(std::llround(double(lf.lfHeight) * sy));
        lf.lfWidth = ClampCoord(std::llround(double(lf.lfWidth) * sx));
        Store(u(8), CreateFontIndirectW(&lf));
        break;
      }
      case EMR_SELECTOBJECT:
        if (HGDIOBJ o = Object(u(8))) SelectObject(dc, o);
        break;
      case EMR_DELETEOBJECT: Forget(u(8)); break;
      case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_INVERTRGN: case EMR_PAINTRGN: {
        const uint32_t cb = u(24);
        const bool brushed = type == EMR_FILLRGN || type == EMR_FRAMERGN;
        const size_t dataAt = 28 + (brushed ? 4 : 0) + (type == EMR_FRAMERGN ? 8 : 0);
        if (dataAt > size || cb > size - dataAt) break;
        HRGN region = LogicalRegion(at + dataAt, cb);
        HGDIOBJ brush = brushed ? Object(u(28)) : nullptr;
        if (type == EMR_FILLRGN && brush) FillRgn(dc, region, brush);
        else if (type == EMR_FRAMERGN && brush) FrameRgn(dc, region, brush, std::max<LONG>(W(i(32)), 1), std::max<LONG>(H(i(36)), 1));
        else if (type == EMR_INVERTRGN) InvertRgn(dc, region);
        else if (type == EMR_PAINTRGN) PaintRgn(dc, region);
        DeleteObject(region);
        break;
      }
      case EMR_EXTSELECTCLIPRGN: {
        const uint32_t cb = u(8);
        const int mode = i(12);
        if (cb > size - std::min<uint32_t>(size, 16)) break;
        DeviceContext* t = target;
        if (cb == 0 && mode == RGN_COPY) {
          t->state.hasClip = hadClip;
          t->state.clip = baseClip;
          break;
        }
        nexa::VRegion region = DeviceRegion(at + 16, cb);
        HRGN h = CreateRegionFrom(region);
        ExtSelectClipRgn(dc, h, mode);
        DeleteObject(h);
        if (hadClip) t->state.clip.Intersect(baseClip);
        break;
      }
      case EMR_INTERSECTCLIPRECT: IntersectClipRect(dc, X(i(8)), Y(i(12)), X(i(16)), Y(i(20))); break;
      case EMR_EXCLUDECLIPRECT: ExcludeClipRect(dc, X(i(8)), Y(i(12)), X(i(16)), Y(i(20))); break;
      case EMR_EXTTEXTOUTW: Text(at, size); break;
      case EMR_BITBLT: case EMR_STRETCHDIBITS: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT: Copy(type, at, size); break;
      default: break;  // not known here: skipped
    }
  }
};

}  // namespace

BOOL PlayEnhMetaFile(HDC h, HENHMETAFILE hm, const RECT* rect) {
  DeviceContext* dc = LiveDC(h);
  EnhMetaFile* f = LiveMetafile(hm);
  if (!dc || !f || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Reader header{f->bytes.data(), f->bytes.size()};
  const RECT frame = header.Rect(24);
  const SIZE pixels{header.I32(72), header.I32(76)}, mm{header.I32(80), header.I32(84)};
  const uint32_t total = std::min<uint32_t>(header.U32(48), uint32_t(f->bytes.size()));
  const uint32_t handles = header.U16(56);
  if (pixels.cx <= 0 || pixels.cy <= 0 || mm.cx <= 0 || mm.cy <= 0) return false;
  Player p;
  p.dc = h;
  p.target = dc;
  p.r = Reader{f->bytes.data(), total};
  // The frame (hundredths of a millimetre) in the recording's pixels, mapped onto the rectangle.
  const double fl = double(frame.left) * pixels.cx / (mm.cx * 100.0), ft = double(frame.top) * pixels.cy / (mm.cy * 100.0);
  const double fr = double(frame.right) * pixels.cx / (mm.cx * 100.0), fb = double(frame.bottom) * pixels.cy / (mm.cy * 100.0);
  const double fw = fr - fl, fh = fb - ft;
  const int64_t rw = int64_t(rect->right) - rect->left, rh = int64_t(rect->bottom) - rect->top;
  p.sx = fw > 0 ? double(rw) / fw : 1;
  p.sy = fh > 0 ? double(rh) / fh : 1;
  p.tx = double(rect->left) - fl * p.sx;
  p.ty = double(rect->top) - ft * p.sy;
  // The rectangle is in the target's logical units: its device place includes the origins.
  p.baseViewport = POINT{ClampCoord(dc->OffsetX()), ClampCoord(dc->OffsetY())};
  p.table.assign(std::max<uint32_t>(handles, 1), nullptr);
  p.hadClip = dc->state.hasClip;
  p.baseClip = dc->state.clip;
  SaveDC(h);
  p.Origins();
  size_t at = 0;
  while (at + 8 <= total) {
    const uint32_t type = p.r.U32(at), size = p.r.U32(at + 4);
    if (size < 8 || size % 4 || size > total - at) break;
    if (type == EMR_EOF) break;
    if (type != EMR_HEADER) p.Record(type, at, size);
    at += size;
  }
  while (p.saveDepth-- > 0) RestoreDC(h, -1);
  RestoreDC(h, -1);
  for (uint32_t i = 0; i < p.table.size(); ++i)
    if (p.table[i]) DeleteObject(p.table[i]);
  return true;
}

}  // namespace win32
