#pragma once
// A painter's realised font: its family, pixel size and face, its vertical metrics once measured,
// and the advance widths of the characters measured so far, so that laying out text asks GDI for
// each character once per scale factor.
#include <memory>
#include <vector>

#include "legacy/toolbox/core/VObject.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

struct VFontRecord;

class VFontBuffer : public VObject {
 public:
  // The painter the buffer measures for: it brings its font handle up to date for a factor
  // before a character is measured.
  class Measurer {
   public:
    virtual ~Measurer() = default;
    virtual void UpdateFontHandle(double factor) = 0;
  };

  // The character set is the family's (2: the Windows symbol set).
  VFontBuffer(uLONG painterId, const VFontRecord* record, sWORD pixelSize, uWORD faceBits, uBYTE charSet = 0);
  ~VFontBuffer() override;

  // The current tick count, kept as the last use.
  sLONG Touch();
  // The advance of the character at the factor: measured with GetTextExtentPoint32W on the
  // device context the first time (the painter's font brought up to date first), then read
  // back. Widths of 65535 pixels and more keep their low 16 bits. 0 when no room can be had.
  uWORD GetCharWidth(UniChar c, Measurer* painter, win32::HDC dc, double factor);
  void GetCharWidths(const UniChar* characters, sLONG* outWidths, sLONG count, Measurer* painter, win32::HDC dc);

  sLONG GetLastUse() const { return fLastUse; }
  const VFontRecord* GetFontRecord() const { return fRecord; }
  sWORD GetPixelSize() const { return fPixelSize; }
  uWORD GetFaceBits() const { return fFaceBits; }
  bool IsSymbolFont() const { return fSymbol; }
  uLONG GetPainterId() const { return fPainterId; }
  // -1 until the painter has measured them.
  sWORD GetAscent() const { return fAscent; }
  sWORD GetDescent() const { return fDescent; }
  sWORD GetLeading() const { return fLeading; }
  void SetMetrics(sWORD ascent, sWORD descent, sWORD leading) { fAscent = ascent, fDescent = descent, fLeading = leading; }
  // The pages of 256 characters made so far, for every factor.
  sLONG CountPages() const;

 private:
  struct Page {
    uWORD widths[256] = {};
    uBYTE measured[32] = {};  // one bit per character
  };
  // The widths measured at one factor.
  struct Table {
    double factor = 1.0;
    std::unique_ptr<Page> pages[256];
  };

  sLONG fLastUse = 0;
  const VFontRecord* fRecord = nullptr;
  sWORD fPixelSize = 0;
  uWORD fFaceBits = 0;
  sWORD fAscent = -1, fDescent = -1, fLeading = -1;
  bool fSymbol = false;
  uLONG fPainterId = 0;
  std::vector<std::unique_ptr<Table>> fTables;
};

}  // namespace oldbox
