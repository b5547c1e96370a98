#include "design/formwizard/PageBlocks.h"

#include <algorithm>

#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/VWordArray.h"

using namespace nexa;

namespace {

constexpr sWORD kBlockGap = 10;

bool PBKeepsArea(const LegacyRect& r) { return r.right - r.left > 40 && r.bottom - r.top >= 10; }

void PBUnion(LegacyRect& u, const LegacyRect& r) {
  u.top = std::min(u.top, r.top);
  u.left = std::min(u.left, r.left);
  u.bottom = std::max(u.bottom, r.bottom);
  u.right = std::max(u.right, r.right);
}

}  // namespace

void PlacePageBlocks(AFormBlockSource& source, const LegacyRect& fieldArea, PagePacking& packing, PagePlacement& out) {
  VRectArray free(1, 1);
  free.InsertRect(0, fieldArea);
  out.empty = true;
  for (bool placed = true; placed && out.more;) {
    placed = false;
    for (sLONG i = 0; i < free.GetCount() && out.more; ++i) {
      const LegacyRect area = free.GetRect(i);
      bool named = false;
      LayoutObject* extra = nullptr;
      LayoutObject* block = source.Next(area, out.more, named, extra);
      if (!block) continue;
      free.DeleteAt(i);
      LegacyRect bounds = ChainBounds(block, false);
      if (!packing.fixedSize) {
        LegacyRect counted = bounds;
        if (named) {
          const LegacyRect& m = packing.groupMargins;
          counted = LegacyRect{sWORD(bounds.top - m.top), sWORD(bounds.left - m.left), sWORD(bounds.bottom + m.bottom),
                               sWORD(bounds.right + m.right)};
        }
        if (packing.hasContent)
          PBUnion(packing.content, counted);
        else
          packing.content = counted;
        packing.hasContent = true;
      }
      if (extra) PBUnion(bounds, ChainBounds(extra, false));
      if (packing.firstPage) packing.marker = std::max<sLONG>(packing.marker, bounds.bottom);
      // What is left beside the block, then below it (which is tried first).
      const LegacyRect beside{area.top, sWORD(bounds.right + kBlockGap), bounds.bottom, area.right};
      if (!packing.stacked && PBKeepsArea(beside)) free.InsertRect(i, beside);
      const LegacyRect below{sWORD(bounds.bottom + kBlockGap), area.left, area.bottom, area.right};
      if (PBKeepsArea(below)) free.InsertRect(i, below);
      AppendChain(block, out.blocks);
      if (extra) AppendChain(extra, out.extras);
      out.empty = false;
      placed = true;
      break;
    }
  }
}

bool ShrinkFormToContent(LegacyRect& form, const LegacyRect& fieldArea, LegacyRect content, sWORD hMargin, sWORD vMargin,
                         const sLONG* freeWidth, const sLONG* freeHeight) {
  // The field area keeps the margins the fields are placed within around the content, so that
  // what was placed fits again when the form is laid out at its new size.
  content.right = sWORD(content.right + hMargin);
  content.bottom = sWORD(content.bottom + vMargin);
  sLONG hSlack = fieldArea.right - content.right, vSlack = fieldArea.bottom - content.bottom;
  if (freeWidth) hSlack = std::min(hSlack, *freeWidth);
  if (freeHeight) vSlack = std::min(vSlack, *freeHeight);
  bool changed = false;
  if (hSlack > 10) {
    form.right = sWORD(std::max<sLONG>(form.right - hSlack, std::min<sLONG>(form.right, form.left + kMinFormWidth)));
    changed = true;
  }
  if (vSlack > 10) {
    form.bottom = sWORD(form.bottom - vSlack);
    changed = true;
  }
  return changed;
}
