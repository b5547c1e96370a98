#pragma once
// Inside the GDI layer only: its objects, device contexts and pixel access.
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VRegion.h"
#include "platform/win32/gdi/Gdi.h"

typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace win32 {

// Pixel coordinates are kept well inside 32 bits so that edges subtract safely.
constexpr int64_t kCoordLimit = 1 << 28;
inline LONG ClampCoord(int64_t v) {
  return LONG(v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v);
}
// An offset that moves any coordinate past the limits, kept inside 32 bits.
inline LONG ClampOffset(int64_t v) {
  return LONG(v < -4 * kCoordLimit ? -4 * kCoordLimit : v > 4 * kCoordLimit ? 4 * kCoordLimit : v);
}

// The pixels of [l, r) x [t, b), the edges ordered first when 'order'; nothing when inverted
// otherwise.
inline nexa::VRegion EdgesRegion(int64_t l, int64_t t, int64_t r, int64_t b, bool order) {
  if (order && l > r) std::swap(l, r);
  if (order && t > b) std::swap(t, b);
  if (r <= l || b <= t) return {};
  const LONG L = ClampCoord(l), T = ClampCoord(t);
  return nexa::VRegion(L, T, ClampCoord(r) - L, ClampCoord(b) - T);
}
inline nexa::VRect EdgesRect(int64_t l, int64_t t, int64_t r, int64_t b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return nexa::VRect::FromEdges(ClampCoord(l), ClampCoord(t), ClampCoord(r), ClampCoord(b));
}

// The pixels of a bitmap or a surface, whatever their depth. Colours are COLORREFs.
struct PixelBuffer {
  LONG width = 0, height = 0;
  int bitsPerPixel = 32;
  LONG stride = 0;          // bytes from one row to the next in memory
  bool bottomUp = false;    // row 0 is the last one in memory
  bool premultiplied = false;  // a drawing-layer surface: written opaque
  uint8_t* bits = nullptr;
  std::vector<RGBQUAD> colors;  // 1 and 8 bits

  uint8_t* Row(LONG y) const { return bits + size_t(bottomUp ? height - 1 - y : y) * size_t(stride); }
  bool Contains(LONG x, LONG y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  COLORREF Get(LONG x, LONG y) const;
  void Put(LONG x, LONG y, COLORREF color);
  // The 32-bit value a pixel holds with its alpha (0xAARRGGBB), for blending.
  uint32_t GetARGB(LONG x, LONG y) const;
  void PutARGB(LONG x, LONG y, uint32_t argb);
  // The colour table entry nearest the colour.
  int NearestIndex(COLORREF color) const;
  bool IsMonochrome() const { return bitsPerPixel == 1; }
};

struct GdiObject {
  explicit GdiObject(UINT t) : type(t) {}
  virtual ~GdiObject() = default;
  UINT type;
  bool stock = false;
  int stockIndex = -1;
  bool deletePending = false;  // deleted while selected: goes at its last deselection
  int selections = 0;
};

struct Bitmap : GdiObject {
  Bitmap() : GdiObject(OBJ_BITMAP) {}
  PixelBuffer pixels;
  std::vector<uint8_t> storage;
  bool dibSection = false;
};

struct Brush : GdiObject {
  Brush() : GdiObject(OBJ_BRUSH) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Bitmap> pattern;  // BS_PATTERN: a private copy
};

struct Pen : GdiObject {
  explicit Pen(UINT t) : GdiObject(t) {}
  UINT style = PS_SOLID;  // with the end cap, join and type bits
  int width = 1;
  COLORREF color = 0;
  Brush brush;  // a geometric pen's brush
};

struct Font : GdiObject {
  Font() : GdiObject(OBJ_FONT) {}
  ~Font() override;
  LOGFONTW log;
  // Read through FontDescription, which sizes a font asked by its cell height on its first use:
  // fonts made and never drawn with (the stock ones) cost no font lookup.
  PangoFontDescription* description = nullptr;
  double pixelSize = 0;  // the em in pixels
  bool sized = false;
  TEXTMETRICW metrics;
  bool measured = false;
};

struct Region : GdiObject {
  Region() : GdiObject(OBJ_REGION) {}
  nexa::VRegion region;
};

struct Palette : GdiObject {
  Palette() : GdiObject(OBJ_PAL) {}
};

// Every live object and device context, so that a stale handle is refused.
bool IsLiveObject(const GdiObject* object);
bool IsLiveDC(const DeviceContext* dc);
template <class T>
T* LiveObject(HGDIOBJ h, UINT type) {
  if (!h || !IsLiveObject(h) || (h->type != type && !(type == OBJ_PEN && h->type == OBJ_EXTPEN))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<T*>(h);
}
HGDIOBJ RegisterObject(GdiObject* object);
// A metafile object's bits into a caller's buffer (their size without one); 0 for a buffer too
// small.
UINT CopyMetafileBits(const std::vector<uint8_t>& bytes, UINT size, void* out);
// The description at the font's size.
PangoFontDescription* FontDescription(Font* font);
void Unselected(GdiObject* object);
void Selected(GdiObject* object);

struct DCState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  COLORREF textColor = 0, bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, polyFillMode = ALTERNATE, stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT, graphicsMode = GM_COMPATIBLE, charExtra = 0;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT viewportOrigin, windowOrigin, brushOrigin, position;
  bool hasClip = false;
  nexa::VRegion clip;  // device units
};

struct PathFigure {
  std::vector<POINT> points;  // device units
  bool closed = false;
};

struct MetaRecorder;
struct DeviceContext;

// A printer's device context: its pages are vector drawings (a PDF page's context, in device
// pixels) while one is begun; without a page it only measures. What the pixel rules paint is
// painted there as whole-pixel rectangles, mixed against white paper; text stays text.
struct PrinterPage {
  SIZE pixels;                 // the paper, device pixels
  cairo_t* page = nullptr;     // the page being drawn, not owned; null between pages
  void (*gone)(DeviceContext*) = nullptr;  // told when the DC is deleted
};

struct DeviceContext {
  UINT type = OBJ_DC;
  int dpi = 96;
  // A memory DC answers for the device it was made compatible with, not for its bitmap.
  SIZE devicePixels{1920, 1080};
  int deviceBits = 32;
  SIZE referenceMillimetres;  // set by SetDeviceSizeMillimetres
  MetaRecorder* meta = nullptr;  // a metafile DC: what is drawn is recorded
  std::unique_ptr<PrinterPage> printer;  // a printer DC
  nexa::VRefPtr<nexa::VDrawSurface> surface;  // a surface DC
  PixelBuffer surfacePixels;
  DCState state;
  std::vector<DCState> saved;
  bool inPath = false;
  bool pathEnded = false;  // a path was ended and not used yet: what the path calls draw
  std::vector<PathFigure> path;

  // The pixels drawn on: the surface's or the selected bitmap's; null without any.
  PixelBuffer* Target();
  // Logical to device.
  LONG DX(int64_t x) const { return ClampCoord(x - state.windowOrigin.x + state.viewportOrigin.x); }
  LONG DY(int64_t y) const { return ClampCoord(y - state.windowOrigin.y + state.viewportOrigin.y); }
  int64_t OffsetX() const { return int64_t(state.viewportOrigin.x) - state.windowOrigin.x; }
  int64_t OffsetY() const { return int64_t(state.viewportOrigin.y) - state.windowOrigin.y; }
  // Where drawing may reach: the target's bounds within the clip, device units.
  nexa::VRegion Drawable();
  // Called after pixels changed.
  void Touched();
};

// The device a DC answers for: a surface's pixels, the device a memory DC was made compatible
// with, a metafile's reference device. Millimetres of 0 follow from the pixels at the DC's dpi.
struct DeviceSize {
  SIZE pixels;
  int bits = 32;
  SIZE millimetres;
};
DeviceSize DeviceOf(DeviceContext* dc);

DeviceContext* LiveDC(HDC dc);
void RegisterDC(DeviceContext* dc);
Pen* CurrentPen(DeviceContext* dc);
Brush* CurrentBrush(DeviceContext* dc);
Font* CurrentFont(DeviceContext* dc);

// The binary and ternary raster operations on whole colours, bit by bit.
COLORREF MixRop2(int rop2, COLORREF pen, COLORREF dest);
COLORREF MixRop3(uint8_t rop3, COLORREF pattern, COLORREF source, COLORREF dest);

// A brush's colour at a device pixel; false where a hatch's gaps are transparent.
bool BrushColorAt(const DeviceContext* dc, const Brush& brush, LONG x, LONG y, COLORREF& out);
// Paints the pixels of the region (device units) with the brush through the mix mode.
void PaintRegion(DeviceContext* dc, const nexa::VRegion& region, const Brush& brush, int rop2);
// The same through a ternary raster operation with no source (PatBlt, FillRect).
void PaintRegionRop3(DeviceContext* dc, const nexa::VRegion& region, const Brush* brush, uint8_t rop3);

// Recording into a metafile DC (dc->meta set); coordinates are logical unless said otherwise.
void MetaRecord(DeviceContext* dc, uint32_t type, std::initializer_list<int32_t> values);
// Widens the recorded bounds by a logical rectangle (inclusive).
void MetaBounds(DeviceContext* dc, int64_t l, int64_t t, int64_t r, int64_t b);
void MetaSelect(DeviceContext* dc, HGDIOBJ object);
// An object deleted: every recording that has it in its table deletes it there.
void MetaForget(GdiObject* object);
void MetaPoints(DeviceContext* dc, uint32_t type16, uint32_t type32, const POINT* points, int count);
// Regions in device units; brush records for fills and frames.
void MetaRegion(DeviceContext* dc, uint32_t type, const nexa::VRegion& region, HGDIOBJ brush, int width, int height,
                int mode);
void MetaText(DeviceContext* dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
              const int* dx, int64_t width, int64_t height);
void MetaCopy(DeviceContext* dc, uint32_t type, int x, int y, int w, int h, DeviceContext* source, int sx, int sy,
              int sw, int sh, uint32_t rop);
// The reference device's pixels and millimetres that a metafile DC reports.
void MetaDeviceSize(DeviceContext* dc, int& width, int& height, SIZE& millimetres);
// A device-independent bitmap given as its header (with colours) then its bits, checked against
// the sizes: as a pattern brush, or copied onto a DC (blended or with a transparent colour when
// given).
HBRUSH CreatePatternBrushFromDIB(const uint8_t* dib, uint32_t cbBmi, uint32_t cbBits);
BOOL StretchDIBitsFrom(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const uint8_t* dib,
                       uint32_t cbBmi, uint32_t cbBits, uint32_t rop, const BLENDFUNCTION* blend = nullptr,
                       const COLORREF* transparent = nullptr);
// A metafile DC going without being closed.
void MetaDestroy(DeviceContext* dc);

// Drawing on a printer DC's page (dc->printer->page set); regions are visible device pixels.
inline cairo_t* PrinterPageOf(const DeviceContext* dc) { return dc->printer ? dc->printer->page : nullptr; }
void PrinterPaintRegion(DeviceContext* dc, const nexa::VRegion& visible, const Brush& brush, int rop2);
// Pixels one at a time, joined into rectangles where they touch along a row or a column.
class PrinterPixels {
 public:
  explicit PrinterPixels(DeviceContext* dc) : fDC(dc) {}
  ~PrinterPixels() { Flush(); }
  PrinterPixels(const PrinterPixels&) = delete;
  PrinterPixels& operator=(const PrinterPixels&) = delete;
  void Put(LONG x, LONG y, COLORREF color);
  void Flush();

 private:
  DeviceContext* fDC;
  bool fOpen = false;
  COLORREF fColor = 0;
  LONG fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
};
// An image of width x height pixels (0xAARRGGBB, not premultiplied) placed at (left, top), seen
// through the visible region.
void PrinterImage(DeviceContext* dc, const nexa::VRegion& visible, LONG left, LONG top, LONG width, LONG height,
                  const uint32_t* argb);
// A layout shown as in the pixel rules' text drawing: its top-left corner at offset from the
// origin, turned by angle about the origin.
void PrinterText(DeviceContext* dc, PangoLayout* layout, double originX, double originY, double offsetX,
                 double offsetY, double angle, const nexa::VRegion& visible, COLORREF color);
// What a mix gives over white paper; false when nothing is painted.
bool PrinterMix(int rop2, COLORREF pen, COLORREF& out);

}  // namespace win32
