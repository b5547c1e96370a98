// The objects of the GDI layer: the registry of live handles, pixel buffers, pens, brushes,
// bitmaps, regions, and the device contexts with their state.
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/win32/gdi/GdiPrivate.h"

namespace win32 {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// What each live address is: a device context or an object, so that one is never taken for the
// other.
enum class Kind : uint8_t { Object, DC };
std::unordered_map<const void*, Kind>& Registry() {
  static auto* s = new std::unordered_map<const void*, Kind>;
  return *s;
}

void Register(const void* p, Kind kind) {
  std::lock_guard lock(RegistryMutex());
  Registry()[p] = kind;
}
void Unregister(const void* p) {
  std::lock_guard lock(RegistryMutex());
  Registry().erase(p);
}
bool IsRegistered(const void* p, Kind kind) {
  std::lock_guard lock(RegistryMutex());
  const auto it = Registry().find(p);
  return it != Registry().end() && it->second == kind;
}

// A freed object's or DC's memory is kept back for a while, so that its address is not handed
// out again at once: a stale handle is refused until 256 more have been freed (then its address
// may be a new object's, as a reused handle value is on Windows).
constexpr size_t kQuarantine = 256;
void Quarantine(void* memory) {
  static auto* held = new std::deque<void*>;
  std::lock_guard lock(RegistryMutex());
  held->push_back(memory);
  if (held->size() > kQuarantine) {
    ::operator delete(held->front());
    held->pop_front();
  }
}

void FreeObject(GdiObject* object) {
  Unregister(object);
  object->~GdiObject();
  Quarantine(object);
}

// Rows of a bitmap, padded to a multiple of 'pad' bits; 0 when the size is not acceptable.
LONG StrideFor(LONG width, int bitsPerPixel, int pad) {
  const int64_t bits = int64_t(width) * bitsPerPixel;
  return LONG(((bits + pad - 1) / pad) * (pad / 8));
}

bool AcceptableBitmap(int64_t width, int64_t height) {
  return width > 0 && height > 0 && nexa::VDrawSurface::IsAcceptableSize(width, height);
}

Bitmap* NewBitmap(LONG width, LONG height, int bitsPerPixel, int pad, bool bottomUp) {
  if (!AcceptableBitmap(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* b = new Bitmap;
  PixelBuffer& p = b->pixels;
  p.width = width;
  p.height = height;
  p.bitsPerPixel = bitsPerPixel;
  p.stride = StrideFor(width, bitsPerPixel, pad);
  p.bottomUp = bottomUp;
  b->storage.assign(size_t(p.stride) * size_t(height), 0);
  p.bits = b->storage.data();
  if (bitsPerPixel == 1) {
    p.colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (bitsPerPixel == 8) {
    p.colors.resize(256);
    for (int i = 0; i < 256; ++i) p.colors[size_t(i)] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  }
  return b;
}

HGDIOBJ Stock(int index);

DeviceContext* NewDC() {
  auto* dc = new DeviceContext;
  Register(dc, Kind::DC);
  return dc;
}

void SelectInto(HGDIOBJ& slot, HGDIOBJ object) {
  if (slot == object) return;
  if (object) Selected(object);
  if (slot) Unselected(slot);
  slot = object;
}

void ReleaseState(DCState& s) {
  SelectInto(s.pen, nullptr);
  SelectInto(s.brush, nullptr);
  SelectInto(s.font, nullptr);
  SelectInto(s.bitmap, nullptr);
}

void RetainState(const DCState& s) {
  for (HGDIOBJ o : {s.pen, s.brush, s.font, s.bitmap})
    if (o) Selected(o);
}

}  // namespace

// ---- Registry.

bool IsLiveObject(const GdiObject* object) { return object && IsRegistered(object, Kind::Object); }
bool IsLiveDC(const DeviceContext* dc) { return dc && IsRegistered(dc, Kind::DC); }
void RegisterDC(DeviceContext* dc) { Register(dc, Kind::DC); }

HGDIOBJ RegisterObject(GdiObject* object) {
  if (object) Register(object, Kind::Object);
  return object;
}

void Selected(GdiObject* object) { ++object->selections; }

void Unselected(GdiObject* object) {
  if (--object->selections <= 0 && object->deletePending && !object->stock) FreeObject(object);
}

DeviceContext* LiveDC(HDC dc) {
  if (!IsLiveDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

Pen* CurrentPen(DeviceContext* dc) { return static_cast<Pen*>(dc->state.pen); }
Brush* CurrentBrush(DeviceContext* dc) { return static_cast<Brush*>(dc->state.brush); }
Font* CurrentFont(DeviceContext* dc) { return static_cast<Font*>(dc->state.font); }

// ---- Pixels.

int PixelBuffer::NearestIndex(COLORREF color) const {
  int best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < colors.size(); ++i) {
    const RGBQUAD& q = colors[i];
    const int dr = int(q.rgbRed) - GetRValue(color), dg = int(q.rgbGreen) - GetGValue(color);
    const int db = int(q.rgbBlue) - GetBValue(color);
    const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

COLORREF PixelBuffer::Get(LONG x, LONG y) const {
  const uint8_t* row = Row(y);
  switch (bitsPerPixel) {
    case 1: {
      const int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
      const RGBQUAD& q = colors[size_t(bit)];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 8: {
      const RGBQUAD& q = colors[row[x]];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 24: {
      const uint8_t* p = row + size_t(x) * 3;
      return RGB(p[2], p[1], p[0]);
    }
    default: {
      const uint8_t* p = row + size_t(x) * 4;
      return RGB(p[2], p[1], p[0]);
    }
  }
}

void PixelBuffer::Put(LONG x, LONG y, COLORREF color) {
  uint8_t* row = Row(y);
  switch (bitsPerPixel) {
    case 1: {
      const uint8_t mask = uint8_t(0x80 >> (x & 7));
      if (NearestIndex(color)) row[x >> 3] |= mask;
      else row[x >> 3] &= uint8_t(~mask);
      break;
    }
    case 8:
      row[x] = uint8_t(NearestIndex(color));
      break;
    case 24: {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = GetBValue(color), p[1] = GetGValue(color), p[2] = GetRValue(color);
      break;
    }
    default: {
      uint8_t* p = row + size_t(x) * 4;
      p[0] = GetBValue(color), p[1] = GetGValue(color), p[2] = GetRValue(color);
      p[3] = premultiplied ? 0xFF : 0;
      break;
    }
  }
}

uint32_t PixelBuffer::GetARGB(LONG x, LONG y) const {
  if (bitsPerPixel == 32) {
    const uint8_t* p = Row(y) + size_t(x) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  const COLORREF c = Get(x, y);
  return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

void PixelBuffer::PutARGB(LONG x, LONG y, uint32_t argb) {
  if (bitsPerPixel == 32) {
    uint8_t* p = Row(y) + size_t(x) * 4;
    p[0] = uint8_t(argb), p[1] = uint8_t(argb >> 8), p[2] = uint8_t(argb >> 16), p[3] = uint8_t(argb >> 24);
    return;
  }
  Put(x, y, RGB(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)));
}

COLORREF MixRop2(int rop2, COLORREF p, COLORREF d) {
  // The mix mode less one is the truth table of (pen, destination), bit (P * 2 + D).
  const int t = (rop2 - 1) & 0xF;
  COLORREF r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r & 0xFFFFFF;
}

COLORREF MixRop3(uint8_t t, COLORREF p, COLORREF s, COLORREF d) {
  // Bit (P * 4 + S * 2 + D) of the code tells the result.
  COLORREF r = 0;
  for (int i = 0; i < 8; ++i)
    if (t >> i & 1) r |= (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
  return r & 0xFFFFFF;
}

// ---- Device contexts.

PixelBuffer* DeviceContext::Target() {
  if (surface) return surfacePixels.bits ? &surfacePixels : nullptr;
  if (state.bitmap) return &static_cast<Bitmap*>(state.bitmap)->pixels;
  return nullptr;
}

nexa::VRegion DeviceContext::Drawable() {
  if (printer) {
    if (!printer->page) return {};
    nexa::VRegion r(0, 0, printer->pixels.cx, printer->pixels.cy);
    if (state.hasClip) r.Intersect(state.clip);
    return r;
  }
  PixelBuffer* t = Target();
  if (!t) return {};
  nexa::VRegion r(0, 0, t->width, t->height);
  if (state.hasClip) r.Intersect(state.clip);
  return r;
}

void DeviceContext::Touched() {
  if (surface) surface->MarkDirty();
}

HDC CreateSurfaceDC(nexa::VDrawSurface* surface, int dpi) {
  if (!surface || surface->GetKind() != nexa::VDrawSurface::kImage) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DeviceContext* dc = NewDC();
  dc->dpi = dpi > 0 ? dpi : 96;
  dc->surface = nexa::VRefPtr<nexa::VDrawSurface>(surface);
  PixelBuffer& p = dc->surfacePixels;
  p.width = surface->GetPixelWidth();
  p.height = surface->GetPixelHeight();
  p.stride = surface->GetStride();
  p.bitsPerPixel = 32;
  p.premultiplied = true;
  p.bits = surface->GetPixelsForWrite();
  SelectInto(dc->state.pen, Stock(BLACK_PEN));
  SelectInto(dc->state.brush, Stock(WHITE_BRUSH));
  SelectInto(dc->state.font, Stock(SYSTEM_FONT));
  return dc;
}

HDC CreatePrinterDC(int width, int height, int dpi, void (*gone)(HDC)) {
  if (width <= 0 || height <= 0 || width > kCoordLimit || height > kCoordLimit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DeviceContext* dc = NewDC();
  dc->dpi = dpi > 0 ? dpi : 600;
  dc->printer = std::make_unique<PrinterPage>();
  dc->printer->pixels = SIZE{width, height};
  dc->printer->gone = gone;
  dc->devicePixels = SIZE{width, height};
  dc->deviceBits = 24;
  SelectInto(dc->state.pen, Stock(BLACK_PEN));
  SelectInto(dc->state.brush, Stock(WHITE_BRUSH));
  SelectInto(dc->state.font, Stock(SYSTEM_FONT));
  return dc;
}

BOOL SetPrinterPage(HDC h, cairo_t* page) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !dc->printer) return false;
  dc->printer->page = page;
  return true;
}

bool IsPrinterDC(HDC h) {
  DeviceContext* dc = LiveDC(h);
  return dc && dc->printer;
}

HDC CreateCompatibleDC(HDC source) {
  if (source && !LiveDC(source)) return nullptr;
  DeviceContext* dc = NewDC();
  dc->type = OBJ_MEMDC;
  if (source) {
    const DeviceSize device = DeviceOf(source);
    dc->dpi = source->dpi;
    dc->devicePixels = device.pixels;
    dc->deviceBits = device.bits;
    dc->referenceMillimetres = device.millimetres;
  }
  static HBITMAP stockBitmap = [] {
    Bitmap* b = NewBitmap(1, 1, 1, 16, false);
    b->stock = true;
    return RegisterObject(b);
  }();
  SelectInto(dc->state.pen, Stock(BLACK_PEN));
  SelectInto(dc->state.brush, Stock(WHITE_BRUSH));
  SelectInto(dc->state.font, Stock(SYSTEM_FONT));
  SelectInto(dc->state.bitmap, stockBitmap);
  return dc;
}

BOOL DeleteDC(HDC h) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  Unregister(dc);
  if (dc->meta) MetaDestroy(dc);
  if (dc->printer && dc->printer->gone) dc->printer->gone(h);
  for (DCState& s : dc->saved) ReleaseState(s);
  ReleaseState(dc->state);
  dc->~DeviceContext();
  Quarantine(dc);
  return true;
}

nexa::VDrawSurface* GetSurfaceOfDC(HDC h) {
  DeviceContext* dc = LiveDC(h);
  return dc ? dc->surface.Get() : nullptr;
}

DeviceSize DeviceOf(DeviceContext* dc) {
  DeviceSize d;
  d.pixels = dc->devicePixels;
  d.bits = dc->deviceBits;
  d.millimetres = dc->referenceMillimetres;
  if (dc->meta) {
    int width = 0, height = 0;
    MetaDeviceSize(dc, width, height, d.millimetres);
    d.pixels = SIZE{width, height};
  } else if (dc->type != OBJ_MEMDC && dc->surface) {
    d.pixels = SIZE{dc->surfacePixels.width, dc->surfacePixels.height};
    d.bits = dc->surfacePixels.bitsPerPixel;
  }
  return d;
}

int GetDeviceCaps(HDC h, int index) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return 0;
  const DeviceSize device = DeviceOf(dc);
  const int width = device.pixels.cx, height = device.pixels.cy, bits = device.bits;
  const SIZE mm = device.millimetres;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return dc->printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE: return mm.cx > 0 ? mm.cx : int(int64_t(width) * 254 / (int64_t(dc->dpi) * 10));
    case VERTSIZE: return mm.cy > 0 ? mm.cy : int(int64_t(height) * 254 / (int64_t(dc->dpi) * 10));
    case HORZRES: return width;
    case VERTRES: return height;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMCOLORS: return bits <= 8 ? 1 << bits : -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case ASPECTX: case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return dc->dpi;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return dc->printer ? width : 0;
    case PHYSICALHEIGHT: return dc->printer ? height : 0;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    default: return 0;
  }
}

BOOL SetDeviceSizeMillimetres(HDC h, int width, int height) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  dc->referenceMillimetres = SIZE{width, height};
  return true;
}

int SaveDC(HDC h) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return 0;
  if (dc->meta) MetaRecord(dc, EMR_SAVEDC, {});
  dc->saved.push_back(dc->state);
  RetainState(dc->state);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC h, int level) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  const int count = int(dc->saved.size());
  const int target = level < 0 ? count + level + 1 : level;  // the level to restore, 1-based
  if (level == 0 || target < 1 || target > count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (dc->meta) MetaRecord(dc, EMR_RESTOREDC, {target - count - 1});
  while (int(dc->saved.size()) > target) {
    ReleaseState(dc->saved.back());
    dc->saved.pop_back();
  }
  DCState restored = std::move(dc->saved.back());
  dc->saved.pop_back();
  ReleaseState(dc->state);
  dc->state = std::move(restored);  // its selections were counted when it was saved
  return true;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !IsLiveObject(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  DCState& s = dc->state;
  HGDIOBJ old = nullptr;
  switch (object->type) {
    case OBJ_PEN: case OBJ_EXTPEN: old = s.pen; SelectInto(s.pen, object); break;
    case OBJ_BRUSH: old = s.brush; SelectInto(s.brush, object); break;
    case OBJ_FONT: old = s.font; SelectInto(s.font, object); break;
    case OBJ_BITMAP: {
      // Only a memory DC holds a bitmap, and one bitmap is in one DC at a time.
      if (dc->type != OBJ_MEMDC || (object->selections > 0 && !object->stock && s.bitmap != object)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      old = s.bitmap;
      SelectInto(s.bitmap, object);
      break;
    }
    case OBJ_REGION: {
      // The kind of the clip it makes, as a region answers.
      const int kind = SelectClipRgn(h, object);
      if (kind == RGN_ERROR) return nullptr;
      return reinterpret_cast<HGDIOBJ>(uintptr_t(kind));
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return nullptr;
  }
  if (dc->meta && old != object) MetaSelect(dc, object);
  // The old object stays alive while the caller holds its handle to select back.
  return old;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->state.bitmap;
    default: return nullptr;
  }
}

#define QZ_GDI_SETTER(Type, Name, field, invalid, record)                    \
  Type Set##Name(HDC h, Type value) {                                        \
    DeviceContext* dc = LiveDC(h);                                           \
    if (!dc) return invalid;                                                 \
    const Type old = Type(dc->state.field);                                  \
    dc->state.field = value;                                                 \
    if (dc->meta && old != value) MetaRecord(dc, record, {int32_t(value)});  \
    return old;                                                              \
  }                                                                          \
  Type Get##Name(HDC h) {                              \
    DeviceContext* dc = LiveDC(h);                     \
    return dc ? Type(dc->state.field) : invalid;       \
  }

QZ_GDI_SETTER(COLORREF, TextColor, textColor, CLR_INVALID, EMR_SETTEXTCOLOR)
QZ_GDI_SETTER(COLORREF, BkColor, bkColor, CLR_INVALID, EMR_SETBKCOLOR)
QZ_GDI_SETTER(UINT, TextAlign, textAlign, 0xFFFFFFFF, EMR_SETTEXTALIGN)
QZ_GDI_SETTER(int, MapMode, mapMode, 0, EMR_SETMAPMODE)
// Not a record of its own: the text records carry it.
QZ_GDI_SETTER(int, GraphicsMode, graphicsMode, 0, 0)
#undef QZ_GDI_SETTER

namespace {
int SetInRange(HDC h, int DCState::*field, int value, int low, int high, uint32_t record) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return 0;
  if (value < low || value > high) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int old = dc->state.*field;
  dc->state.*field = value;
  if (dc->meta && record && old != value) MetaRecord(dc, record, {value});
  return old;
}
int GetField(HDC h, int DCState::*field) {
  DeviceContext* dc = LiveDC(h);
  return dc ? dc->state.*field : 0;
}
BOOL SetPoint(HDC h, POINT DCState::*field, int x, int y, POINT* old, uint32_t record) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  if (old) *old = dc->state.*field;
  dc->state.*field = POINT{x, y};
  if (dc->meta) MetaRecord(dc, record, {x, y});
  return true;
}
BOOL GetPoint(HDC h, POINT DCState::*field, POINT* out) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !out) return false;
  *out = dc->state.*field;
  return true;
}
}  // namespace

int SetBkMode(HDC h, int mode) { return SetInRange(h, &DCState::bkMode, mode, TRANSPARENT, OPAQUE, EMR_SETBKMODE); }
int GetBkMode(HDC h) { return GetField(h, &DCState::bkMode); }
int SetROP2(HDC h, int mode) { return SetInRange(h, &DCState::rop2, mode, R2_BLACK, R2_WHITE, EMR_SETROP2); }
int GetROP2(HDC h) { return GetField(h, &DCState::rop2); }
int SetPolyFillMode(HDC h, int mode) { return SetInRange(h, &DCState::polyFillMode, mode, ALTERNATE, WINDING, EMR_SETPOLYFILLMODE); }
int GetPolyFillMode(HDC h) { return GetField(h, &DCState::polyFillMode); }
int SetStretchBltMode(HDC h, int mode) { return SetInRange(h, &DCState::stretchMode, mode, BLACKONWHITE, HALFTONE, EMR_SETSTRETCHBLTMODE); }
int SetTextCharacterExtra(HDC h, int extra) { return SetInRange(h, &DCState::charExtra, extra, -32768, 32767, 0); }

BOOL SetViewportOrgEx(HDC h, int x, int y, POINT* old) { return SetPoint(h, &DCState::viewportOrigin, x, y, old, EMR_SETVIEWPORTORGEX); }
BOOL GetViewportOrgEx(HDC h, POINT* out) { return GetPoint(h, &DCState::viewportOrigin, out); }
BOOL OffsetViewportOrgEx(HDC h, int dx, int dy, POINT* old) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return false;
  const POINT o = dc->state.viewportOrigin;
  return SetViewportOrgEx(h, ClampCoord(int64_t(o.x) + dx), ClampCoord(int64_t(o.y) + dy), old);
}
BOOL SetWindowOrgEx(HDC h, int x, int y, POINT* old) { return SetPoint(h, &DCState::windowOrigin, x, y, old, EMR_SETWINDOWORGEX); }
BOOL GetWindowOrgEx(HDC h, POINT* out) { return GetPoint(h, &DCState::windowOrigin, out); }
BOOL SetBrushOrgEx(HDC h, int x, int y, POINT* old) { return SetPoint(h, &DCState::brushOrigin, x, y, old, EMR_SETBRUSHORGEX); }
BOOL GdiFlush() { return true; }

// ---- Pens and brushes.

namespace {

Brush* NewBrush(UINT style, COLORREF color, int hatch) {
  auto* b = new Brush;
  b->style = style;
  b->color = color & 0xFFFFFF;
  b->hatch = hatch;
  return b;
}

std::shared_ptr<Bitmap> CopyBitmap(const Bitmap& source) {
  auto copy = std::make_shared<Bitmap>();
  copy->pixels = source.pixels;
  const size_t bytes = size_t(source.pixels.stride) * size_t(source.pixels.height);
  copy->storage.assign(source.pixels.bits, source.pixels.bits + bytes);
  copy->pixels.bits = copy->storage.data();
  return copy;
}

HGDIOBJ Stock(int index) {
  static HGDIOBJ objects[DEFAULT_GUI_FONT + 1] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    auto brush = [](int i, UINT style, COLORREF c) {
      Brush* b = NewBrush(style, c, 0);
      b->stock = true;
      b->stockIndex = i;
      objects[i] = RegisterObject(b);
    };
    brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
    brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
    brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
    brush(NULL_BRUSH, BS_NULL, 0);
    auto pen = [](int i, UINT style, COLORREF c) {
      auto* p = new Pen(OBJ_PEN);
      p->style = style;
      p->color = c;
      p->brush.color = c;
      p->stock = true;
      p->stockIndex = i;
      objects[i] = RegisterObject(p);
    };
    pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
    pen(BLACK_PEN, PS_SOLID, 0);
    pen(NULL_PEN, PS_NULL, 0);
    auto font = [](int i, const char16_t* face, LONG height, LONG weight) {
      LOGFONTW lf;
      lf.lfHeight = height;
      lf.lfWeight = weight;
      for (int k = 0; face[k] && k < LF_FACESIZE - 1; ++k) lf.lfFaceName[k] = face[k];
      HFONT f = CreateFontIndirectW(&lf);
      f->stock = true;
      f->stockIndex = i;
      objects[i] = f;
    };
    font(SYSTEM_FONT, u"System", 16, FW_BOLD);
    font(DEVICE_DEFAULT_FONT, u"System", 16, FW_BOLD);
    font(ANSI_VAR_FONT, u"MS Sans Serif", 13, FW_NORMAL);
    font(DEFAULT_GUI_FONT, u"MS Shell Dlg", -11, FW_NORMAL);
    font(OEM_FIXED_FONT, u"Courier New", 12, FW_NORMAL);
    font(ANSI_FIXED_FONT, u"Courier New", 12, FW_NORMAL);
    font(SYSTEM_FIXED_FONT, u"Courier New", 15, FW_NORMAL);
    auto* palette = new Palette;
    palette->stock = true;
    palette->stockIndex = DEFAULT_PALETTE;
    objects[DEFAULT_PALETTE] = RegisterObject(palette);
  });
  return index >= 0 && index <= DEFAULT_GUI_FONT ? objects[index] : nullptr;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
  HGDIOBJ o = Stock(index);
  if (!o) SetLastError(ERROR_INVALID_PARAMETER);
  return o;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < 0 || (style & PS_STYLE_MASK) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Pen(OBJ_PEN);
  p->style = UINT(style);
  p->width = std::max(width, 0);
  p->color = color & 0xFFFFFF;
  p->brush.color = p->color;
  return RegisterObject(p);
}

HPEN ExtCreatePen(UINT style, UINT width, const LOGBRUSH* brush, UINT styleCount, const uint32_t* styles) {
  (void)styles;
  if (!brush || styleCount != 0 || width > 1u << 20) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* p = new Pen(OBJ_EXTPEN);
  p->style = style;
  p->width = int(width);
  p->color = brush->lbColor & 0xFFFFFF;
  p->brush.style = brush->lbStyle;
  p->brush.color = p->color;
  if (brush->lbStyle == BS_HATCHED) p->brush.hatch = int(brush->lbHatch);
  if (brush->lbStyle == BS_NULL) p->style = (p->style & ~PS_STYLE_MASK) | PS_NULL;
  if (brush->lbStyle == BS_PATTERN) {
    auto* bitmap = LiveObject<Bitmap>(reinterpret_cast<HGDIOBJ>(brush->lbHatch), OBJ_BITMAP);
    if (!bitmap) {
      delete p;
      return nullptr;
    }
    p->brush.pattern = CopyBitmap(*bitmap);
  }
  return RegisterObject(p);
}

HBRUSH CreateSolidBrush(COLORREF color) { return RegisterObject(NewBrush(BS_SOLID, color, 0)); }

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return RegisterObject(NewBrush(BS_HATCHED, color, hatch));
}

HBRUSH CreatePatternBrush(HBITMAP h) {
  auto* bitmap = LiveObject<Bitmap>(h, OBJ_BITMAP);
  if (!bitmap) return nullptr;
  Brush* b = NewBrush(BS_PATTERN, 0, 0);
  b->pattern = CopyBitmap(*bitmap);
  return RegisterObject(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: return GetStockObject(NULL_BRUSH);
    case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!IsLiveObject(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (object->stock) return true;
  MetaForget(object);
  if (object->selections > 0) {
    object->deletePending = true;
    return true;
  }
  FreeObject(object);
  return true;
}

BOOL UnrealizeObject(HGDIOBJ object) { return IsLiveObject(object); }

UINT GetObjectType(HGDIOBJ object) {
  if (IsLiveObject(object)) return object->type;
  if (IsLiveDC(reinterpret_cast<const DeviceContext*>(object)))
    return reinterpret_cast<const DeviceContext*>(object)->type;
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  if (!IsLiveObject(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto give = [&](const auto& value) -> int {
    if (!out) return int(sizeof value);
    if (size < int(sizeof value)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::memcpy(out, &value, sizeof value);
    return int(sizeof value);
  };
  switch (object->type) {
    case OBJ_BITMAP: {
      const PixelBuffer& p = static_cast<Bitmap*>(object)->pixels;
      BITMAP b;
      b.bmWidth = p.width;
      b.bmHeight = p.height;
      b.bmWidthBytes = p.stride;
      b.bmBitsPixel = WORD(p.bitsPerPixel);
      b.bmBits = static_cast<Bitmap*>(object)->dibSection ? p.bits : nullptr;
      return give(b);
    }
    case OBJ_PEN: case OBJ_EXTPEN: {
      const Pen* p = static_cast<Pen*>(object);
      LOGPEN l;
      l.lopnStyle = p->style;
      l.lopnWidth.x = p->width;
      l.lopnColor = p->color;
      return give(l);
    }
    case OBJ_BRUSH: {
      const Brush* b = static_cast<Brush*>(object);
      LOGBRUSH l;
      l.lbStyle = b->style;
      l.lbColor = b->color;
      l.lbHatch = uintptr_t(b->hatch);
      return give(l);
    }
    case OBJ_FONT: return give(static_cast<Font*>(object)->log);
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

// ---- Bitmaps.

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* b = NewBitmap(width, height, int(bitsPerPixel), 16, false);
  if (!b) return nullptr;
  if (bits) std::memcpy(b->storage.data(), bits, b->storage.size());
  return RegisterObject(b);
}

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return nullptr;
  const PixelBuffer* t = dc->Target();
  const int depth = t && t->IsMonochrome() && !dc->surface ? 1 : 32;
  Bitmap* b = NewBitmap(width, height, depth, depth == 1 ? 16 : 32, false);
  return b ? RegisterObject(b) : nullptr;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** outBits, void* section, uint32_t offset) {
  (void)dc, (void)offset;
  if (outBits) *outBits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& hd = info->bmiHeader;
  const int depth = hd.biBitCount;
  if (hd.biSize < sizeof(BITMAPINFOHEADER) || hd.biPlanes != 1 || hd.biCompression != BI_RGB ||
      (depth != 1 && depth != 8 && depth != 24 && depth != 32) || hd.biHeight == INT32_MIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* b = NewBitmap(hd.biWidth, hd.biHeight < 0 ? -hd.biHeight : hd.biHeight, depth, 32, hd.biHeight > 0);
  if (!b) return nullptr;
  b->dibSection = true;
  if (depth <= 8) {
    const uint32_t entries = 1u << depth;
    const uint32_t given = hd.biClrUsed && hd.biClrUsed <= entries ? hd.biClrUsed : entries;
    b->pixels.colors.assign(info->bmiColors, info->bmiColors + given);
    b->pixels.colors.resize(entries);
  }
  if (outBits) *outBits = b->pixels.bits;
  return RegisterObject(b);
}

int GetDIBits(HDC dc, HBITMAP h, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  (void)dc;
  auto* b = LiveObject<Bitmap>(h, OBJ_BITMAP);
  if (!b || !info || usage != DIB_RGB_COLORS) return 0;
  const PixelBuffer& p = b->pixels;
  BITMAPINFOHEADER& hd = info->bmiHeader;
  if (!bits) {
    hd.biWidth = p.width;
    hd.biHeight = p.height;
    hd.biBitCount = WORD(p.bitsPerPixel);
    hd.biSizeImage = uint32_t(StrideFor(p.width, p.bitsPerPixel, 32)) * uint32_t(p.height);
    return p.height;
  }
  // 32-bit rows, bottom-up unless the caller asks for top-down with a negative height.
  if (hd.biBitCount != 32 || hd.biWidth != p.width || start >= UINT(p.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool topDown = hd.biHeight < 0;
  const UINT count = std::min<UINT>(lines, UINT(p.height) - start);
  auto* out = static_cast<uint8_t*>(bits);
  for (UINT i = 0; i < count; ++i) {
    const LONG row = topDown ? LONG(start + i) : p.height - 1 - LONG(start + i);
    uint8_t* o = out + size_t(i) * size_t(p.width) * 4;
    for (LONG x = 0; x < p.width; ++x) {
      const COLORREF c = p.Get(x, row);
      o[x * 4] = GetBValue(c), o[x * 4 + 1] = GetGValue(c), o[x * 4 + 2] = GetRValue(c), o[x * 4 + 3] = 0;
    }
  }
  return int(count);
}

// ---- Regions.

namespace {

Region* NewRegion(nexa::VRegion&& r) {
  auto* g = new Region;
  g->region = std::move(r);
  return g;
}

int RegionType(const nexa::VRegion& r) {
  return r.IsEmpty() ? NULLREGION : r.CountRects() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return RegisterObject(NewRegion(EdgesRegion(left, top, right, bottom, true)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return RegisterObject(NewRegion(nexa::VRegion::FromOval(EdgesRect(left, top, right, bottom))));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return RegisterObject(NewRegion(
      nexa::VRegion::FromRoundRect(EdgesRect(left, top, right, bottom), std::abs(ellipseWidth), std::abs(ellipseHeight))));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if ((!points && count > 0) || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  nexa::VPolygon polygon;
  for (int i = 0; i < count; ++i) polygon.AddPoint(points[i].x, points[i].y);
  return RegisterObject(NewRegion(nexa::VRegion::FromPolygon(polygon, fillMode == ALTERNATE)));
}

HRGN ExtCreateRegion(const void* transform, uint32_t size, const void* data) {
  nexa::VRegion r;
  if (transform || !data || !r.FromRegionData(data, size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return RegisterObject(NewRegion(std::move(r)));
}

HRGN CreateRegionFrom(const nexa::VRegion& region) { return RegisterObject(NewRegion(nexa::VRegion(region))); }

const nexa::VRegion* GetRegionOf(HRGN h) {
  auto* r = LiveObject<Region>(h, OBJ_REGION);
  return r ? &r->region : nullptr;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto* d = LiveObject<Region>(dest, OBJ_REGION);
  auto* ra = LiveObject<Region>(a, OBJ_REGION);
  auto* rb = mode == RGN_COPY ? nullptr : LiveObject<Region>(b, OBJ_REGION);
  if (!d || !ra || (mode != RGN_COPY && !rb) || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  nexa::VRegion result = ra->region;
  switch (mode) {
    case RGN_AND: result.Intersect(rb->region); break;
    case RGN_OR: result.Union(rb->region); break;
    case RGN_XOR: result.Xor(rb->region); break;
    case RGN_DIFF: result.Subtract(rb->region); break;
    default: break;
  }
  d->region = std::move(result);
  return RegionType(d->region);
}

namespace {
// Whether the region moved stays within the coordinates regions hold (no edge is then cut).
bool FitsMoved(const nexa::VRegion& r, int dx, int dy) {
  if (r.IsEmpty()) return true;
  const nexa::VRect& b = r.GetBounds();
  const double limit = double(kCoordLimit);
  return b.GetLeft() + dx >= -limit && b.GetRight() + dx <= limit && b.GetTop() + dy >= -limit &&
         b.GetBottom() + dy <= limit;
}
}  // namespace

int OffsetRgn(HRGN h, int dx, int dy) {
  auto* r = LiveObject<Region>(h, OBJ_REGION);
  if (!r) return RGN_ERROR;
  // A move past the limits is refused with the region as it was, so that it can be moved back.
  if (!FitsMoved(r->region, dx, dy)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  r->region.Offset(dx, dy);
  return RegionType(r->region);
}

int GetRgnBox(HRGN h, RECT* out) {
  auto* r = LiveObject<Region>(h, OBJ_REGION);
  if (!r || !out) return RGN_ERROR;
  const nexa::VRect& b = r->region.GetBounds();
  *out = RECT{LONG(b.GetLeft()), LONG(b.GetTop()), LONG(b.GetRight()), LONG(b.GetBottom())};
  return RegionType(r->region);
}

BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  auto* r = LiveObject<Region>(h, OBJ_REGION);
  if (!r) return false;
  r->region = EdgesRegion(left, top, right, bottom, true);
  return true;
}

BOOL PtInRegion(HRGN h, int x, int y) {
  auto* r = LiveObject<Region>(h, OBJ_REGION);
  return r && r->region.Contains(nexa::VPoint(x + 0.5, y + 0.5));
}

BOOL RectInRegion(HRGN h, const RECT* rect) {
  auto* r = LiveObject<Region>(h, OBJ_REGION);
  if (!r || !rect) return false;
  return r->region.Overlaps(EdgesRect(rect->left, rect->top, rect->right, rect->bottom));
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto* ra = LiveObject<Region>(a, OBJ_REGION);
  auto* rb = LiveObject<Region>(b, OBJ_REGION);
  return ra && rb && ra->region == rb->region;
}

uint32_t GetRegionData(HRGN h, uint32_t size, void* out) {
  auto* r = LiveObject<Region>(h, OBJ_REGION);
  if (!r) return 0;
  std::vector<uint8_t> data;
  r->region.ToRegionData(data);
  if (out) {
    if (size < data.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::memcpy(out, data.data(), data.size());
  }
  return uint32_t(data.size());
}

// ---- Clipping.

int SelectClipRgn(HDC h, HRGN region) { return ExtSelectClipRgn(h, region, RGN_COPY); }

int ExtSelectClipRgn(HDC h, HRGN region, int mode) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return RGN_ERROR;
  DCState& s = dc->state;
  if (dc->meta && (region ? IsLiveObject(region) && region->type == OBJ_REGION : mode == RGN_COPY))
    MetaRegion(dc, EMR_EXTSELECTCLIPRGN, region ? static_cast<Region*>(region)->region : nexa::VRegion(), nullptr, 0,
               0, mode);
  if (!region) {
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return RGN_ERROR;
    }
    s.hasClip = false;
    s.clip.SetEmpty();
    return SIMPLEREGION;
  }
  auto* r = LiveObject<Region>(region, OBJ_REGION);
  if (!r || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  // Without a clip the DC clips to its whole surface.
  nexa::VRegion current = s.hasClip ? s.clip : nexa::VRegion(-kCoordLimit, -kCoordLimit, 2 * kCoordLimit, 2 * kCoordLimit);
  switch (mode) {
    case RGN_AND: current.Intersect(r->region); break;
    case RGN_OR: current.Union(r->region); break;
    case RGN_XOR: current.Xor(r->region); break;
    case RGN_DIFF: current.Subtract(r->region); break;
    default: current = r->region; break;
  }
  s.clip = std::move(current);
  s.hasClip = true;
  return RegionType(s.clip);
}

int GetClipRgn(HDC h, HRGN region) {
  DeviceContext* dc = LiveDC(h);
  auto* r = LiveObject<Region>(region, OBJ_REGION);
  if (!dc || !r) return -1;
  if (!dc->state.hasClip) return 0;
  r->region = dc->state.clip;
  return 1;
}

namespace {
int ClipWithRect(HDC h, int left, int top, int right, int bottom, int mode) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return RGN_ERROR;
  if (dc->meta) MetaRecord(dc, mode == RGN_AND ? EMR_INTERSECTCLIPRECT : EMR_EXCLUDECLIPRECT, {left, top, right, bottom});
  Region rect;
  rect.region = EdgesRegion(dc->DX(left), dc->DY(top), dc->DX(right), dc->DY(bottom), true);
  DCState& s = dc->state;
  if (!s.hasClip) {
    const PixelBuffer* t = dc->Target();
    s.clip = t ? nexa::VRegion(0, 0, t->width, t->height) : nexa::VRegion();
    s.hasClip = true;
  }
  if (mode == RGN_AND) s.clip.Intersect(rect.region);
  else s.clip.Subtract(rect.region);
  return RegionType(s.clip);
}
}  // namespace

int IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
  return ClipWithRect(h, left, top, right, bottom, RGN_AND);
}
int ExcludeClipRect(HDC h, int left, int top, int right, int bottom) {
  return ClipWithRect(h, left, top, right, bottom, RGN_DIFF);
}

int OffsetClipRgn(HDC h, int dx, int dy) {
  DeviceContext* dc = LiveDC(h);
  if (!dc) return RGN_ERROR;
  if (dc->meta) MetaRecord(dc, EMR_OFFSETCLIPRGN, {dx, dy});
  if (!dc->state.hasClip) return SIMPLEREGION;
  // The DC's own clip may reach the limits (a clip made from "no clip"): it is cut there.
  dc->state.clip.Offset(dx, dy);
  return RegionType(dc->state.clip);
}

int GetClipBox(HDC h, RECT* out) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !out) return RGN_ERROR;
  const nexa::VRegion r = dc->Drawable();
  const nexa::VRect& b = r.GetBounds();
  const int64_t ox = dc->OffsetX(), oy = dc->OffsetY();
  *out = RECT{ClampCoord(int64_t(b.GetLeft()) - ox), ClampCoord(int64_t(b.GetTop()) - oy),
              ClampCoord(int64_t(b.GetRight()) - ox), ClampCoord(int64_t(b.GetBottom()) - oy)};
  if (r.IsEmpty()) *out = RECT{};
  return RegionType(r);
}

BOOL PtVisible(HDC h, int x, int y) {
  DeviceContext* dc = LiveDC(h);
  return dc && dc->Drawable().Contains(nexa::VPoint(dc->DX(x) + 0.5, dc->DY(y) + 0.5));
}

BOOL RectVisible(HDC h, const RECT* rect) {
  DeviceContext* dc = LiveDC(h);
  if (!dc || !rect) return false;
  return dc->Drawable().Overlaps(EdgesRect(dc->DX(rect->left), dc->DY(rect->top), dc->DX(rect->right), dc->DY(rect->bottom)));
}

}  // namespace win32
