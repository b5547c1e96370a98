#pragma once
// The Windows drawing services (GDI) that the legacy painters call, drawn by ourselves on the
// drawing layer's surfaces. A device context is a surface (a window's back buffer, a bitmap, a
// DIB section's bits) plus the device state: selected objects, colours, mix mode, background
// mode, text alignment, origins, clip, saved states.
//
// The pixel rules are GDI's, not Cairo's: nothing is antialiased (text neither), a rectangle
// covers left <= x < right and top <= y < bottom, a line leaves out its last pixel, and every
// pixel a shape covers is mixed with the pen or brush through the binary (ROP2) or ternary
// raster operation, on any bitmap depth (1, 8, 24, 32 bits). Fonts are Pango fonts sized in
// pixels; screen devices report 96 pixels per inch.
//
// Handles are pointers to objects of this layer; a handle that is not (or no longer) one of its
// live objects is refused (false, null or 0 and ERROR_INVALID_HANDLE), never followed. Objects
// are used on one thread at a time, as GDI's are.
#include <cstddef>
#include <cstdint>

#include "platform/win32/WinError.h"
#include "platform/win32/gdi/TextFormat.h"

typedef struct _cairo cairo_t;

namespace nexa {
class VDrawSurface;
class VRegion;
}  // namespace nexa

namespace win32 {

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using UINT = uint32_t;
using LONG = int32_t;
using COLORREF = uint32_t;
using WCHAR = char16_t;

struct GdiObject;
struct DeviceContext;
using HGDIOBJ = GdiObject*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPALETTE = HGDIOBJ;
using HENHMETAFILE = HGDIOBJ;
using HDC = DeviceContext*;

struct POINT {
  LONG x = 0, y = 0;
};
struct SIZE {
  LONG cx = 0, cy = 0;
};
struct RECT {
  LONG left = 0, top = 0, right = 0, bottom = 0;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Object types (GetObjectType, GetCurrentObject).
enum : UINT {
  OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7,
  OBJ_REGION = 8, OBJ_METAFILE = 9, OBJ_MEMDC = 10, OBJ_EXTPEN = 11, OBJ_ENHMETADC = 12, OBJ_ENHMETAFILE = 13,
};

// Pens.
enum : UINT {
  PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
  PS_INSIDEFRAME = 6, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF,
  PS_ENDCAP_ROUND = 0x0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
  PS_JOIN_ROUND = 0x0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
  PS_COSMETIC = 0x0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000,
};

// Brushes.
enum : UINT { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };

struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  uintptr_t lbHatch = 0;  // the hatch style, or the pattern bitmap (HBITMAP) of BS_PATTERN
};
struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  POINT lopnWidth;
  COLORREF lopnColor = 0;
};

// Stock objects.
enum : int {
  WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
  NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
  OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
  DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17,
};

// Mix modes of pens and brushes (SetROP2): the result of the pen P and the destination D.
enum : int {
  R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
  R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
  R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16,
};

// Raster operations of the copies: the ternary function of pattern, source and destination in
// bits 16 to 23.
enum : uint32_t {
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
  MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
  DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
};

enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };
enum : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

// Text alignment.
enum : UINT {
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256,
};
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_RTLREADING = 0x80 };

// Regions.
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// Flood fills.
enum : UINT { FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1 };

// Device capabilities.
enum : int {
  DRIVERVERSION = 0, TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
  BITSPIXEL = 12, PLANES = 14, NUMBRUSHES = 16, NUMPENS = 18, NUMFONTS = 22, NUMCOLORS = 24,
  RASTERCAPS = 38, ASPECTX = 40, ASPECTY = 42, ASPECTXY = 44, LOGPIXELSX = 88, LOGPIXELSY = 90,
  SIZEPALETTE = 104, NUMRESERVED = 106, COLORRES = 108, PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113, SHADEBLENDCAPS = 120,
};
enum : int { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5 };
enum : int { RC_BITBLT = 0x1, RC_PALETTE = 0x100, RC_STRETCHBLT = 0x800 };

// Fonts.
enum : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };
enum : BYTE { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2 };
enum : BYTE { TMPF_FIXED_PITCH = 0x1, TMPF_VECTOR = 0x2, TMPF_TRUETYPE = 0x4, TMPF_DEVICE = 0x8 };
constexpr int LF_FACESIZE = 32;

struct LOGFONTW {
  // Negative: the character (em) height in pixels; positive: the cell height (ascent + descent);
  // 0: a default size.
  LONG lfHeight = 0;
  LONG lfWidth = 0;
  LONG lfEscapement = 0;  // tenths of a degree, counter-clockwise
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0, lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  WCHAR lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRICW {
  LONG tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  LONG tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0, tmOverhang = 0;
  LONG tmDigitizedAspectX = 96, tmDigitizedAspectY = 96;
  WCHAR tmFirstChar = 0x20, tmLastChar = 0xFFFC, tmDefaultChar = 0x1F, tmBreakChar = 0x20;
  BYTE tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0, tmCharSet = 0;
};

// Bitmaps.
struct BITMAP {
  LONG bmType = 0, bmWidth = 0, bmHeight = 0, bmWidthBytes = 0;
  WORD bmPlanes = 1, bmBitsPixel = 0;
  void* bmBits = nullptr;
};
enum : UINT { BI_RGB = 0, BI_BITFIELDS = 3 };
enum : UINT { DIB_RGB_COLORS = 0 };
struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // positive: the rows bottom-up; negative: top-down
  WORD biPlanes = 1, biBitCount = 0;
  uint32_t biCompression = BI_RGB, biSizeImage = 0;
  LONG biXPelsPerMeter = 0, biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0, biClrImportant = 0;
};
struct RGBQUAD {
  BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
// The header and as many colour entries as the depth has (a caller allocates the room).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

enum : BYTE { AC_SRC_OVER = 0, AC_SRC_ALPHA = 1 };
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER, BlendFlags = 0, SourceConstantAlpha = 255, AlphaFormat = 0;
};

struct DRAWTEXTPARAMS {
  UINT cbSize = sizeof(DRAWTEXTPARAMS);
  int iTabLength = 8, iLeftMargin = 0, iRightMargin = 0;
  UINT uiLengthDrawn = 0;
};

// ---- Device contexts.
// A device context drawing on an image surface (retained): a window's back buffer or a page of
// pixels; dpi is what GetDeviceCaps reports (96 for screens). Null for a surface without pixels.
HDC CreateSurfaceDC(nexa::VDrawSurface* surface, int dpi = 96);
// A memory device context compatible with the device (or the screen when null), holding a 1x1
// monochrome bitmap until one is selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);
// The DC's pixels as a surface, when it draws on one (a surface DC; null otherwise).
nexa::VDrawSurface* GetSurfaceOfDC(HDC dc);
// A printer's device context: paper of width x height pixels at dpi, no unprintable margin. It
// draws on the page SetPrinterPage gives (a Cairo context whose user units are the device's
// pixels, not owned) and only measures between pages; gone is told when the DC is deleted.
HDC CreatePrinterDC(int width, int height, int dpi, void (*gone)(HDC) = nullptr);
// Null ends drawing on the page.
BOOL SetPrinterPage(HDC dc, cairo_t* page);
bool IsPrinterDC(HDC dc);

int SaveDC(HDC dc);
// A positive level restores that level (and drops the later ones); a negative one counts back
// from the last save.
BOOL RestoreDC(HDC dc, int level);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
int SetGraphicsMode(HDC dc, int mode);
int GetGraphicsMode(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* out);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GdiFlush();

// ---- Objects.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN ExtCreatePen(UINT style, UINT width, const LOGBRUSH* brush, UINT styleCount, const uint32_t* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The bitmap is copied: it may be deleted afterwards.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HGDIOBJ GetStockObject(int index);
// Stock objects stay; an object selected into a device context goes when it is deselected.
BOOL DeleteObject(HGDIOBJ object);
BOOL UnrealizeObject(HGDIOBJ object);
UINT GetObjectType(HGDIOBJ object);
// The object's description: a BITMAP, LOGPEN, LOGBRUSH or LOGFONTW; answers the bytes written
// (or needed, without a buffer), 0 on failure.
int GetObjectW(HGDIOBJ object, int size, void* out);

// Bitmaps. Monochrome and device bitmaps are top-down; bits of CreateBitmap are rows padded to
// 16 bits (monochrome: the leftmost pixel in the most significant bit, 1 white).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// 1, 8, 24 or 32 bits (BI_RGB), rows padded to 32 bits, bottom-up unless the height is negative;
// outBits receives the pixels, which the caller may read and write between drawings.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** outBits, void* section, uint32_t offset);
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// ---- Regions (device units). A region is pictor's VRegion.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// From a Windows RGNDATA block (32-byte header, then the rectangles); the transform must be null.
HRGN ExtCreateRegion(const void* transform, uint32_t size, const void* data);
// A new region holding a copy of the drawing layer's region.
HRGN CreateRegionFrom(const nexa::VRegion& region);
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* out);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// The RGNDATA block: the bytes it takes; with a buffer at least that large, also written.
uint32_t GetRegionData(HRGN region, uint32_t size, void* out);
// The region of the handle; null when it is not a region.
const nexa::VRegion* GetRegionOf(HRGN region);

// ---- Clipping (the clip region is in device units; the rectangles of Intersect and Exclude
// in logical units).
int SelectClipRgn(HDC dc, HRGN region);
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
// 1 and a copy in region when the DC has a clip region, 0 without one, -1 on error.
int GetClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, RECT* out);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---- Lines and shapes (logical units).
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL LineTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, POINT* out);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, UINT count);
BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
using LINEDDAPROC = void (*)(int x, int y, intptr_t data);
// Calls back each point of the line from (x1, y1) up to, not including, (x2, y2).
BOOL LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, intptr_t data);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Polygon(HDC dc, const POINT* points, int count);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// Regions here are in logical units, as GDI's drawing calls take them.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);

// ---- Copies.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, uint32_t rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, uint32_t rop);
// Nearest pixel; a negative width or height mirrors.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                uint32_t rop);
// A packed bitmap's pixels (1, 8, 24 or 32 bits, uncompressed; the header's height tells the
// rows' order) copied to the device: all of it at (x, y) unscaled, or its (sx, sy, sw, sh) part
// stretched to (x, y, width, height) by the device's stretch mode. Bits shorter than the header
// says are refused. The lines copied, or 0.
int SetDIBitsToDevice(HDC dc, int x, int y, const void* bits, size_t bitsSize, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int sw, int sh, const void* bits,
                  size_t bitsSize, const BITMAPINFO* info, UINT usage, uint32_t rop);
// The source's pixels of the transparent colour are left out.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                    UINT transparent);
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw, int sh,
                BLENDFUNCTION blend);

// ---- Fonts and text.
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* out);
int GetTextFaceW(HDC dc, int count, WCHAR* out);
BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* out);
// How many characters fit in maxExtent (with outFit), the width after each character (outDx),
// and the extent of the whole text.
BOOL GetTextExtentExPointW(HDC dc, const WCHAR* text, int count, int maxExtent, int* outFit, int* outDx, SIZE* out);
BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, int* out);
// dx: the advance after each character, or null for the font's own.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count, const int* dx);
BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count);
// A count of -1 takes the text up to its terminator. Answers the height of the text (0 on
// failure); with DT_CALCRECT only measures, setting the right and bottom of the rectangle.
int DrawTextExW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params);


// ---- Enhanced metafiles.
// Record types.
enum : uint32_t {
  EMR_HEADER = 1, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYLINETO = 6, EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13, EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27,
  EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_EXTFLOODFILL = 53, EMR_LINETO = 54,
  EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64, EMR_ABORTPATH = 68, EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72,
  EMR_INVERTRGN = 73, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
  EMR_POLYLINETO16 = 89, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
  EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116,
};

struct ENHMETAHEADER {
  uint32_t iType = 0, nSize = 0;
  RECT rclBounds;  // device pixels, inclusive
  RECT rclFrame;   // hundredths of a millimetre
  uint32_t dSignature = 0, nVersion = 0, nBytes = 0, nRecords = 0;
  WORD nHandles = 0, sReserved = 0;
  uint32_t nDescription = 0, offDescription = 0, nPalEntries = 0;
  SIZE szlDevice, szlMillimeters, szlMicrometers;
};

// A device context that records. The reference device gives the resolution and size recorded
// (a 96-dpi screen of 1920 x 1080 without one); the frame, in hundredths of a millimetre, is the
// picture's (without one, the bounds of what was drawn). A file name writes the metafile there
// when it is closed. The description is two texts, each ended by a zero.
HDC CreateEnhMetaFileW(HDC reference, const WCHAR* file, const RECT* frame, const WCHAR* description);
// Ends the recording: the DC is gone, the metafile made (null when its file cannot be written).
HENHMETAFILE CloseEnhMetaFile(HDC dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// The bytes are checked (header, records chained to the end record) and kept as they are.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* out);
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* out);
// A copy in memory; a file name is refused.
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE metafile, const WCHAR* file);
// Draws the metafile with its frame scaled into the rectangle (logical units); records not known
// here are skipped. The DC's state is as it was afterwards.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL GdiComment(HDC dc, UINT size, const BYTE* data);
// ---- Windows metafiles (16-bit records).
struct METAFILEPICT {
  LONG mm = MM_ANISOTROPIC;
  LONG xExt = 0, yExt = 0;  // hundredths of a millimetre with MM_ANISOTROPIC
  void* hMF = nullptr;
};
// The enhanced metafile as a Windows metafile (a memory metafile, version 3). Regions become
// rectangles and clip regions other than rectangles are left out.
UINT GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* out, int mapMode, HDC reference);
// An enhanced metafile of a Windows metafile's records (a placeable header is skipped); the
// picture's extent, when it has one, is the frame.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference, const METAFILEPICT* picture);
// Plays a Windows metafile's records on a DC; those not known here are skipped.
BOOL PlayWinMetaFileBits(HDC dc, UINT size, const BYTE* data);
// A Windows metafile in memory: its bits as they are once their header is checked (a memory or
// disk metafile of version 1 or 3, no longer than the bits; a placeable header is no part of it).
using HMETAFILE = HGDIOBJ;
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// The bits into `out` (their size without a buffer); 0 for a buffer too small.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* out);
BOOL DeleteMetaFile(HMETAFILE metafile);

// The physical size a device reports (HORZSIZE, VERTSIZE) and a metafile recorded on it keeps;
// by default its pixels at its resolution.
BOOL SetDeviceSizeMillimetres(HDC dc, int width, int height);

}  // namespace win32
