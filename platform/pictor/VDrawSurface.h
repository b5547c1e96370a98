#pragma once
// The one native device of the program: every window's back buffer, offscreen world, legacy
// port, device context, bitmap context and print page is a draw surface, and every drawing
// reaches one through a graphic context (VGraphicContext::Create).
//
// An image surface holds premultiplied ARGB pixels, 32 bits each in the machine's byte order
// (on x86-64 the bytes of a pixel are blue, green, red, alpha), rows GetStride() bytes apart.
// Its resolution says how many pixels make an inch: 72 for windows and bitmaps (one drawing unit
// a pixel), a printer's for a page printed as pixels (a context on it scales by dpi / 72, so
// drawings stay in units of 1/72 inch). A PDF surface is a document of pages in points; its
// bytes go to their file when it is finished.
//
// How a window's back buffer is drawn (winsys and fenestra):
//   1. The window system keeps one image surface per window, the size of its content, 72 dpi.
//   2. To paint an update region, the toolkit makes a context on it (VGraphicContext::Create),
//      calls BeginUsingContext, clips to the region (ClipRegion), lets the views draw back to
//      front (each saving and restoring the context around itself), then EndUsingContext,
//      which flushes Cairo's drawing into the pixels.
//   3. It adds the region to the surface's damage (AddDamage).
//   4. Headless, that is all: tests read the pixels (GetPixel, tests' ExpectPixel and goldens).
//      The X11 backend takes the damage (TakeDamage) and copies each rectangle of GetPixels
//      to the window with XPutImage (a 24- or 32-bit TrueColor visual reads the same bytes), so
//      both backends show the same pixels. No drawing ever goes to X itself.
// Surfaces are used on the thread that made them.
#include <vector>

#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VObject.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VRegion.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace nexa {

class VDrawSurface : public VRefCountable {
 public:
  enum Kind { kImage, kPDF };

  // The largest image a surface holds: Cairo's limit on a side, and a pixel count that keeps
  // one surface under 256 MB.
  static constexpr sLONG kMaxSide = 32767;
  static constexpr sLONG8 kMaxPixels = 64LL * 1024 * 1024;
  static bool IsAcceptableSize(sLONG8 width, sLONG8 height);

  // A new image surface, transparent; null when the size is not acceptable (0 included) or
  // memory runs out.
  static VDrawSurface* Create(sLONG pixelWidth, sLONG pixelHeight, GReal dpi = 72, bool printing = false);
  // A surface over a Cairo surface made elsewhere in the layer (retained), 72 dpi.
  static VDrawSurface* Wrap(cairo_surface_t* surface, bool printing);
  // A copy of part of another image surface (pixels), or of all of it.
  static VDrawSurface* CreateCopy(const VDrawSurface& source, const VRegion* onlyPart = nullptr);
  // A PDF document with pages of the given size in points, printed; written to the file (atomically) by
  // Finish. An empty path keeps the bytes in memory (GetPDFData).
  static VDrawSurface* CreatePDF(const VFilePath& path, GReal pageWidth, GReal pageHeight);

  Kind GetKind() const { return fKind; }
  bool IsPrinting() const { return fPrinting; }
  void SetPrinting(bool printing) { fPrinting = printing; }
  GReal GetResolution() const { return fResolution; }
  // Size in pixels (a PDF page: in points).
  sLONG GetPixelWidth() const { return fPixelWidth; }
  sLONG GetPixelHeight() const { return fPixelHeight; }
  // Size in drawing units (1/72 inch).
  GReal GetWidth() const { return fPixelWidth * 72.0 / fResolution; }
  GReal GetHeight() const { return fPixelHeight * 72.0 / fResolution; }

  cairo_surface_t* GetCairoSurface() const { return fSurface; }
  // Fills its own size in the context with its pixels, top-left corner at the origin; the edges
  // spread past it, so that scaled drawing keeps them.
  void PaintAtOrigin(cairo_t* cr) const;

  // Image surfaces. Pixels are read after Cairo's pending drawing is flushed; a caller that
  // writes through GetPixelsForWrite calls MarkDirty afterwards.
  const uBYTE* GetPixels() const;
  uBYTE* GetPixelsForWrite();
  void MarkDirty();
  sLONG GetStride() const;
  // One pixel, not premultiplied; transparent black outside the surface.
  VColor GetPixelColor(sLONG x, sLONG y) const;
  void Clear(const VColor& color);  // every pixel (transparent clears to nothing)

  // PNG files (snapshots of windows, goldens of tests), written atomically.
  VError WritePNG(const VFilePath& path) const;
  static VDrawSurface* ReadPNG(const VFilePath& path, VError* outError = nullptr);
  // The pixels where some channel (not premultiplied) differs by more than tolerance; -1 when
  // the sizes differ. With outDiff, a new surface: differing pixels red, the others a faded copy
  // of a.
  static sLONG8 CountDifferentPixels(const VDrawSurface& a, const VDrawSurface& b, sLONG tolerance,
                                     VDrawSurface** outDiff = nullptr);

  // The parts drawn since the backend last took them.
  void AddDamage(const VRegion& region);
  void AddDamage(const VRect& rect) { AddDamage(VRegion(rect)); }
  void TakeDamage(VRegion& out);
  const VRegion& GetDamage() const { return fDamage; }

  // PDF surfaces.
  VError NextPage();  // ends the page being drawn and starts a new one
  VError Finish();    // ends the document and writes it; nothing may be drawn afterwards
  bool IsFinished() const { return fFinished; }
  sLONG GetPageCount() const { return fPageCount; }
  const std::vector<uBYTE>& GetPDFData() const { return fPDFData; }

 protected:
  ~VDrawSurface() override;

 private:
  VDrawSurface(Kind kind, cairo_surface_t* surface, sLONG width, sLONG height, GReal dpi, bool printing);

  Kind fKind;
  cairo_surface_t* fSurface;
  sLONG fPixelWidth, fPixelHeight;
  GReal fResolution;
  bool fPrinting;
  VRegion fDamage;
  // PDF
  VFilePath fPDFPath;
  std::vector<uBYTE> fPDFData;
  bool fFinished = false;
  sLONG fPageCount = 0;
};

}  // namespace nexa
