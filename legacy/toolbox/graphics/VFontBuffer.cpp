#include "legacy/toolbox/graphics/VFontBuffer.h"

#include <new>

#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

VFontBuffer::VFontBuffer(uLONG painterId, const VFontRecord* record, sWORD pixelSize, uWORD faceBits, uBYTE charSet)
    : fLastUse(sLONG(VSystem::GetTicks())),
      fRecord(record),
      fPixelSize(pixelSize),
      fFaceBits(faceBits),
      fSymbol(charSet == win32::SYMBOL_CHARSET),
      fPainterId(painterId) {}

VFontBuffer::~VFontBuffer() = default;

sLONG VFontBuffer::Touch() {
  fLastUse = sLONG(VSystem::GetTicks());
  return fLastUse;
}

uWORD VFontBuffer::GetCharWidth(UniChar c, Measurer* painter, win32::HDC dc, double factor) {
  // Each factor has widths of its own: a width measured at one scale is no answer at another.
  Table* table = nullptr;
  for (const auto& t : fTables)
    if (t->factor == factor) table = t.get();
  if (!table) {
    auto made = std::unique_ptr<Table>(new (std::nothrow) Table);
    if (!made) return 0;
    made->factor = factor;
    table = made.get();
    fTables.push_back(std::move(made));
  }
  std::unique_ptr<Page>& page = table->pages[c >> 8];
  if (!page) {
    page.reset(new (std::nothrow) Page);
    if (!page) return 0;
  }
  const uBYTE index = uBYTE(c & 0xFF), bit = uBYTE(1u << (index & 7));
  // A flag of its own marks what was measured, so that any width (65535 too) is kept.
  if (!(page->measured[index >> 3] & bit)) {
    if (painter) painter->UpdateFontHandle(factor);
    win32::SIZE size;
    const win32::WCHAR text = c;
    if (!win32::GetTextExtentPoint32W(dc, &text, 1, &size)) return 0;  // measured again next time
    page->widths[index] = uWORD(size.cx);
    page->measured[index >> 3] |= bit;
  }
  return page->widths[index];
}

void VFontBuffer::GetCharWidths(const UniChar* characters, sLONG* outWidths, sLONG count, Measurer* painter,
                                win32::HDC dc) {
  for (sLONG i = 0; i < count; ++i) outWidths[i] = GetCharWidth(characters[i], painter, dc, 1.0);
}

sLONG VFontBuffer::CountPages() const {
  sLONG n = 0;
  for (const auto& t : fTables)
    for (const auto& p : t->pages) n += p != nullptr;
  return n;
}

}  // namespace oldbox
