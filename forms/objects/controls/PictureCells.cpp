#include "forms/objects/controls/PictureCells.h"

#include <algorithm>
#include <vector>

#include "forms/objects/controls/ArrayControls.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureDrawSettings.h"

using namespace nexa;

namespace {

// The picture's own rectangle at the origin, inside the menu's margins.
VRect PictureArea(const VPictureButtonInfoBlock& info) {
  const VRect bounds = info.picture ? info.picture->GetBounds() : VRect();
  return VRect(info.horizontalMargin, info.verticalMargin, bounds.GetWidth(), bounds.GetHeight());
}

// A frame of the pen's width inside the cell's rectangle grown by -inset, as the legacy pen draws.
void FrameCell(VGraphicContext* gc, const VRect& cell, GReal inset, const VColor& color, GReal width) {
  VRect r = cell;
  r.Inset(inset + width / 2, inset + width / 2);
  gc->SetLineColor(color);
  gc->SetLineWidth(width);
  gc->FrameRect(r);
}

}  // namespace

void DrawPictureCell(const VPictureButtonInfoBlock& info, VGraphicContext* gc, const VRect& destination, sLONG cell,
                     bool disabled) {
  if (!gc) return;
  if (!info.picture) {
    gc->SetLineColor(VColor(128, 128, 128));
    gc->SetLineWidth(1);
    gc->SetLineStdPattern(PAT_LINE_DOT_MINI);
    gc->FrameRect(destination);
    gc->ClearLineDashPattern();
    return;
  }
  VRect picture = info.picture->GetBounds();
  picture.SetPosTo(0, 0);
  VRect cellRect;
  if (!GetPictureCellRect(cell, picture, cellRect, info.columns, info.rows, 0, 0)) return;
  // The whole picture, scaled so that the cell exactly covers the destination.
  const GReal destW = sLONG(destination.GetWidth()), destH = sLONG(destination.GetHeight());
  const GReal cellW = std::max<sLONG>(sLONG(cellRect.GetWidth()), 1), cellH = std::max<sLONG>(sLONG(cellRect.GetHeight()), 1);
  const GReal left = destination.GetLeft() - cellRect.GetLeft() * destW / cellW;
  const GReal top = destination.GetTop() - cellRect.GetTop() * destH / cellH;
  const GReal right = destination.GetRight() + (picture.GetRight() - cellRect.GetRight()) * destW / cellW;
  const GReal bottom = destination.GetBottom() + (picture.GetBottom() - cellRect.GetBottom()) * destH / cellH;
  VPictureDrawSettings_Base settings;
  settings.SetScaleMode(PM_SCALE_TO_FIT);
  settings.SetDevicePrinter(gc->IsPrintingContext());
  if (info.options & kPictureCellWhiteTransparent) settings.SetTransparentColor(VColor(255, 255, 255));
  const VPicture* drawn = disabled && info.alternate ? info.alternate : info.picture;
  gc->SaveClip();
  gc->ClipRect(destination);
  gc->DrawPicture(*drawn, VRect(left, top, right - left, bottom - top), &settings);
  gc->RestoreClip();
}

sLONG ChoosePictureControlCell(const VPictureButtonInfoBlock& info, bool disabled, sLONG state, bool tracking,
                               sLONG value, sLONG offset, bool* outDisabled) {
  const sLONG last = info.columns * info.rows;
  if (outDisabled) *outDisabled = false;
  if (disabled) {
    if (info.options & kPictureCellLastIsDisabled) return last;
    if (outDisabled) *outDisabled = true;
    return value + offset;
  }
  if ((info.options & kPictureCellAlternateState) && state != -1 && !tracking)
    return (info.options & kPictureCellLastIsDisabled) ? last - 1 : last;
  return value + offset;
}

VRect GetPictureMenuBounds(const VPictureButtonInfoBlock& info) {
  const VRect bounds = info.picture ? info.picture->GetBounds() : VRect();
  return VRect(0, 0, bounds.GetWidth() + 2 * info.horizontalMargin, bounds.GetHeight() + 2 * info.verticalMargin);
}

sLONG FindPictureMenuCellAt(const VPictureButtonInfoBlock& info, const VPoint& point) {
  if (!info.picture) return 0;
  return FindPictureCellAt(point, PictureArea(info), info.columns, info.rows, 0);
}

void DrawPictureMenu(const VPictureButtonInfoBlock& info, VGraphicContext* gc, sLONG marked, sLONG hovered) {
  if (!gc) return;
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(GetPictureMenuBounds(info));
  if (!info.picture) return;
  const VRect area = PictureArea(info);
  VPictureDrawSettings_Base settings;
  settings.SetScaleMode(PM_TOPLEFT);
  gc->DrawPicture(*info.picture, area, &settings);
  VRect cell;
  // The marked cell: a 2-pixel dotted black frame across its edge.
  if (GetPictureCellRect(marked, area, cell, info.columns, info.rows, 0, 0)) {
    gc->SetLineStdPattern(PAT_LINE_DOT_MEDIUM);
    FrameCell(gc, cell, -1, VColor(0, 0, 0), 2);
    gc->ClearLineDashPattern();
  }
  // The cell under the mouse: a 3-pixel white frame with a black line around it.
  if (GetPictureCellRect(hovered, area, cell, info.columns, info.rows, 0, 0)) {
    FrameCell(gc, cell, -2, VColor(255, 255, 255), 3);
    FrameCell(gc, cell, -3, VColor(0, 0, 0), 1);
  }
}

void ParsePictureButtonFormat(const VString& format, bool menuLayout, VPictureButtonInfoBlock& outBlock,
                              VString& outReference) {
  std::vector<VString> parts;
  sLONG start = 1;
  const sLONG fields = menuLayout ? 6 : 5;
  // The last field runs to the end of the text.
  while (sLONG(parts.size()) < fields - 1) {
    const sLONG at = format.FindRawString(VString(";"), start);
    if (at <= 0) break;
    parts.push_back(format.GetSubString(start, at - start));
    start = at + 1;
  }
  if (start <= format.GetLength()) parts.push_back(format.GetSubString(start, format.GetLength() - start + 1));
  parts.resize(fields);
  auto number = [&](size_t i) { return parts[i].IsEmpty() ? sLONG(0) : parts[i].GetLong(); };
  outBlock.columns = number(0);
  outBlock.rows = number(1);
  outReference = parts[2];
  if (menuLayout) {
    outBlock.horizontalMargin = number(3);
    outBlock.verticalMargin = number(4);
    outBlock.options = uLONG(number(5));
    outBlock.frameInterval = 0;
  } else {
    outBlock.options = uLONG(number(3));
    outBlock.frameInterval = std::max<sLONG>(0, number(4));
  }
  if (!outReference.IsEmpty() && outReference[0] == 0x25CA) {
    // The legacy lozenge marks an interprocess variable.
    VString name("<>");
    name += outReference.GetSubString(2, outReference.GetLength() - 1);
    outReference = name;
  }
}

sLONG StepPictureButtonValue(const VPictureButtonInfoBlock& info, sLONG value, bool backwards) {
  sLONG n = info.columns * info.rows;
  if (n <= 1) n = 2;
  if (info.options & kPictureCellLastIsDisabled) --n;
  if ((info.options & kPictureCellAlternateState) && n > 2) --n;
  n = std::max<sLONG>(n, 1);
  if (n == 2 && !(info.options & kPictureButtonWraps)) return value == 1 ? 0 : 1;
  if (info.options & kPictureButtonWraps) return value + 1 >= n ? 0 : value + 1;
  if (info.options & kPictureButtonStepWhileHeld) return std::min(value + 1, n - 1);
  return std::clamp<sLONG>(value + (backwards ? -1 : 1), 0, n - 1);
}
