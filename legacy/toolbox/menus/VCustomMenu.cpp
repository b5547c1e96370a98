#include "legacy/toolbox/menus/VCustomMenu.h"

#include <algorithm>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/menus/VMenuItem.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"

namespace oldbox {

namespace {

constexpr uLONG kPaletteType = MakeFourCharCode('p', 'l', 't', 't');
constexpr uLONG kPatternListType = MakeFourCharCode('P', 'A', 'T', '#');
constexpr sWORD kGridResource = 9000;
constexpr uLONG kNamedRowBase = 0xFF000000u;

}  // namespace

// A toolbox resource and the file that lent it, released and read through that file.
struct VToolboxResourceRef {
  VHandle handle;
  VResourceFile* file;
};

namespace {

void Acquire(VToolboxResourceRef*& ref, uLONG type) {
  if (ref) return;
  VResourceFile* file = nullptr;
  VHandle handle = GetToolboxResource(type, kGridResource, &file);
  if (handle) ref = new VToolboxResourceRef{handle, file};
}

void Release(VToolboxResourceRef*& ref) {
  if (ref) ref->file->ReleaseResource(ref->handle);
  delete ref;
  ref = nullptr;
}

// The bytes of a toolbox resource and their count, for reading within them; unlocked by Unlock.
const uBYTE* Lock(const VToolboxResourceRef* ref, sLONG& size) {
  size = 0;
  if (!ref) return nullptr;
  size = ref->file->GetResourceSize(ref->handle);
  return reinterpret_cast<const uBYTE*>(ref->file->LockResource(ref->handle));
}

void Unlock(const VToolboxResourceRef* ref) {
  if (ref) ref->file->UnlockResource(ref->handle);
}

uLONG ColorOf(uBYTE r, uBYTE g, uBYTE b) { return uLONG(r) | (uLONG(g) << 8) | (uLONG(b) << 16); }

}  // namespace

VValue* LongValueOf(VCommand* command, sLONG fallback, bool& made) {
  VValue* value = command ? command->GetValue() : nullptr;
  made = !value || value->GetValueKind() != kValueLong;
  return made ? new VLong(fallback) : value;
}

// ---- Custom menus

VCustomMenu::~VCustomMenu() {
  delete fFull;
  fFull = nullptr;
}

void VCustomMenu::BuildNativeMenu(VPainter*, bool popup, bool) {
  delete fFull;
  fFull = new VMenuFull(this);
  if (!fNativeMenu) {
    fNativeMenu = popup ? win32::CreatePopupMenu() : win32::CreateMenu();
    if (!popup && fCommand) fCommand->AddMenuListener(this);
  }
  win32::MENUITEMINFOA info;
  info.fMask = win32::MIIM_STATE | win32::MIIM_TYPE | win32::MIIM_DATA;
  info.fType = win32::MFT_OWNERDRAW;
  info.dwItemData = reinterpret_cast<uintptr_t>(static_cast<VMenuObject*>(fFull));
  win32::InsertMenuItemA(fNativeMenu, 1, true, &info);
  AcquireResources();
}

void VCustomMenu::DisposeNativeMenu(bool flag) {
  ReleaseResources();
  WinMenuLine::RemoveLinesOf(this);
  delete fFull;
  fFull = nullptr;
  VMenu::DisposeNativeMenu(flag);
}

// ---- Colours

VColorMenu::VColorMenu(VMenu* parent, VPainter*, sLONG command) : VCustomMenu(parent, command) {}
VColorMenu::VColorMenu(VFrame* owner, VPainter*, sLONG command) : VCustomMenu(owner, command) {}
VColorMenu::~VColorMenu() { ReleaseResources(); }

void VColorMenu::AcquireResources() { Acquire(fPalette, kPaletteType); }
void VColorMenu::ReleaseResources() { Release(fPalette); }

void VColorMenu::GetGridMetrics(sWORD& cell, sWORD& gap, sWORD& preview) const {
  cell = fFontKind ? 6 : 8;
  gap = fFontKind ? 1 : 2;
  preview = fFontKind ? 18 : 32;
}

uLONG VColorMenu::GetPaletteColor(sLONG index) const {
  sLONG size = 0;
  const uBYTE* data = Lock(fPalette, size);
  uLONG color = 0;
  // A 16-byte header, then 16-byte entries of 16-bit red, green and blue, stored big-endian (no
  // converter touches palettes): the first byte of each is its high byte.
  const sLONG at = 16 + (index - 1) * 16;
  if (data && index >= 1 && at + 6 <= size) color = ColorOf(data[at], data[at + 2], data[at + 4]);
  Unlock(fPalette);
  return color;
}

uLONG VColorMenu::GetCurrentColor() const {
  VValue* value = fCommand ? fCommand->GetValue() : nullptr;
  if (!value) return 0;
  return uLONG(value->GetLong());
}

void VColorMenu::MeasureMenu(VPainter& painter, sWORD& width, sWORD& height) {
  sWORD cell, gap, preview;
  GetGridMetrics(cell, gap, preview);
  width = sWORD(16 * cell + 17 * gap);
  height = sWORD(width + preview);
  fRowCount = 0;
  if (fCommand && fCommand->GetValueList()) {
    fRowCount = fCommand->GetValueList()->GetCount();
    painter.SetThemeFont(fFontKind ? 1 : 0);
    fRowHeight = sWORD(painter.GetLineHeight() + 2);
    if (fRowCount > 0) height = sWORD(height + gap + fRowHeight * fRowCount);
  }
}

void VColorMenu::DrawMenu(VPainter& painter, sWORD width, sWORD) {
  if (!fPalette) return;
  sWORD cell, gap, preview;
  GetGridMetrics(cell, gap, preview);
  const uLONG current = GetCurrentColor();
  bool framed = false;
  for (sLONG i = 1; i <= 256; ++i) {
    const uLONG color = GetPaletteColor(i);
    const sLONG x = gap + (cell + gap) * ((i - 1) % 16), y = gap + (cell + gap) * ((i - 1) / 16);
    painter.SetFillRGB(color);
    painter.FillRect(x, y, cell, cell);
    if (!framed && color == current) {
      framed = true;
      painter.SetLineColor(10);
      painter.SetLineWidth(1);
      painter.FrameRect(x - gap, y - gap, cell + 2 * gap, cell + 2 * gap);
    }
  }
  painter.SetFillRGB(current);
  painter.FillRect(gap, 17 * gap + 16 * cell, 7 * gap + 8 * cell, preview);
  VArrayValue* rows = fCommand ? fCommand->GetValueList() : nullptr;
  for (sLONG k = 1; rows && k <= fRowCount; ++k) {
    VStr<255> text;
    rows->GetString(text, nullptr, k);
    painter.DrawThemeFrame(fFontKind ? 6 : 5, 0, 0, 18 * gap + 16 * cell + preview + (k - 1) * fRowHeight, width,
                           fRowHeight, &text, nullptr);
  }
}

sWORD VColorMenu::TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) {
  if (!fPalette || !fCommand) return 0;
  sWORD cell, gap, preview;
  GetGridMetrics(cell, gap, preview);
  const sLONG gridBottom = 16 * cell + 17 * gap;
  const sLONG rowsHeight = fRowCount > 0 ? gap + fRowCount * fRowHeight : 0;
  sWORD item;
  if (x < gap || x > width - 2 * gap || y < gap || y > height - 2 * gap || (y > gridBottom && y < height - rowsHeight))
    item = 0;
  else if (y > gridBottom)
    item = sWORD((y - gridBottom - preview - gap) / std::max<sWORD>(fRowHeight, 1) + 257);
  else
    item = sWORD((y - 1) / (cell + gap) * 16 + (x - 1) / (cell + gap) + 1);
  if (outItem) *outItem = item;
  if (item == hot) return item;
  VArrayValue* rows = fCommand->GetValueList();
  painter.SetLineWidth(gap);
  painter.SetLineColor(10);
  const sWORD mode = painter.SetDrawingMode(2);
  auto rowAt = [&](sLONG k, sLONG state) {
    VStr<255> text;
    if (rows) rows->GetString(text, nullptr, k);
    painter.DrawThemeFrame(fFontKind ? 6 : 5, state, 0, 18 * gap + 16 * cell + preview + (k - 1) * fRowHeight, width,
                           fRowHeight, &text, nullptr);
  };
  auto cellFrame = [&](sLONG i) {
    painter.FrameRect((i - 1) % 16 * (cell + gap), (i - 1) / 16 * (cell + gap), cell + 2 * gap, cell + 2 * gap);
  };
  if (hot > 256) {
    rowAt(hot - 256, 0);
  } else if (hot > 0) {
    painter.SetLineColor(33);
    cellFrame(hot);
    painter.SetLineColor(10);
  }
  if (item > 256) {
    rowAt(item - 256, -100);
  } else if (item > 0) {
    cellFrame(item);
    painter.SetDrawingMode(0);
    painter.SetFillRGB(GetPaletteColor(item));
    painter.FillRect(9 * gap + 8 * cell, sLONG(gridBottom), 7 * gap + 8 * cell, preview);
  }
  painter.SetDrawingMode(mode);
  return item;
}

// A choice that is the command's long value: sent only when it changes it.
void VCustomMenu::ChooseLongValue(sLONG index) {
  if (!fCommand) return;
  bool made = false;
  VValue* value = LongValueOf(fCommand, index, made);
  if (!made && value->GetLong() == index) return;
  value->FromLong(index);
  fCommand->SetValue(nullptr, value, true, 1);
  NotifyChoice(this, fCommand->GetID(), 0);
}

void VColorMenu::ChooseItem(sLONG index) {
  if (!fPalette || !fCommand || index < 1) return;
  bool made = false;
  VValue* value = LongValueOf(fCommand, -1, made);
  const uLONG color = index <= 256 ? GetPaletteColor(index) : kNamedRowBase + uLONG(index - 256);
  // The colour the command holds already is no choice.
  if (!made && uLONG(value->GetLong()) == color) return;
  value->FromLong(sLONG(color));
  fCommand->SetValue(nullptr, value, true, 1);
  NotifyChoice(this, fCommand->GetID(), 0);
}

void VColorMenu::GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD& width, sWORD& height) {
  sWORD cell, gap, preview;
  GetGridMetrics(cell, gap, preview);
  x = sWORD((index - 1) % 16 * (cell + gap));
  y = sWORD((index - 1) / 16 * (cell + gap));
  width = height = cell;
}

// ---- Patterns

VPatternMenu::VPatternMenu(VMenu* parent, VPainter*, sLONG command) : VCustomMenu(parent, command) {}
VPatternMenu::VPatternMenu(VFrame* owner, VPainter*, sLONG command) : VCustomMenu(owner, command) {}
VPatternMenu::~VPatternMenu() {
  ReleaseResources();
  delete fEmptyIcon;
}

void VPatternMenu::AcquireResources() { Acquire(fPatterns, kPatternListType); }
void VPatternMenu::ReleaseResources() { Release(fPatterns); }

void VPatternMenu::GetGridMetrics(sWORD& cellWidth, sWORD& cellHeight, sWORD& gap) const {
  cellWidth = fFontKind ? 16 : 24;
  cellHeight = fFontKind ? 12 : 16;
  gap = fFontKind ? 1 : 2;
}

void VPatternMenu::MeasureMenu(VPainter&, sWORD& width, sWORD& height) {
  sWORD cw, ch, gap;
  GetGridMetrics(cw, ch, gap);
  width = sWORD(6 * cw + 7 * gap);
  height = sWORD(6 * ch + 7 * gap);
}

void VPatternMenu::DrawCell(VPainter& painter, sLONG i, sLONG value, bool hot) {
  sWORD cw, ch, gap;
  GetGridMetrics(cw, ch, gap);
  const sLONG x = gap + (cw + gap) * ((i - 1) % 6), y = gap + (ch + gap) * ((i - 1) / 6);
  painter.EraseRect(x, y, cw, ch);
  if (i == 1) {
    if (!fEmptyIcon) fEmptyIcon = new VIcon(&painter, nullptr, sWORD(fFontKind ? 9017 : 9016));
    painter.PushOrigin(x + (cw - fEmptyIcon->GetWidth()) / 2 + 1, y + (ch - fEmptyIcon->GetHeight()) / 2 + 1);
    painter.DrawIcon(*fEmptyIcon, 0);
    painter.PopOrigin();
  } else {
    sLONG size = 0;
    const uBYTE* data = Lock(fPatterns, size);
    const sLONG at = 2 + (i - 2) * 8;
    if (data && at + 8 <= size) {
      painter.SetFillPatternBits(data + at);
      painter.FillRect(x, y, cw, ch);
    }
    Unlock(fPatterns);
  }
  painter.FrameRect(x, y, cw, ch);
  const sLONG grow = fFontKind ? 0 : 1;
  if (hot || i == value) {
    painter.SetLineColor(hot ? 13 : 11);
    painter.FrameRect(x - grow, y - grow, cw + 2 * grow, ch + 2 * grow);
    painter.SetLineColor(10);
  }
}

void VPatternMenu::DrawMenu(VPainter& painter, sWORD, sWORD) {
  if (!fPatterns) return;
  const sLONG value = fCommand ? fCommand->GetLongValue() : 0;
  painter.SetBackColor(0);
  painter.SetFillColor(10);
  painter.SetDrawingMode(1);
  painter.SetLineWidth(1);
  painter.SetLineColor(10);
  for (sLONG i = 1; i <= 36; ++i) DrawCell(painter, i, value, false);
  painter.SetFillPattern(6);
}

sWORD VPatternMenu::TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) {
  if (!fPatterns) return 0;
  sWORD cw, ch, gap;
  GetGridMetrics(cw, ch, gap);
  sWORD item = x > 0 && x < width && y > 0 && y < height ? sWORD((y - 1) / (ch + gap) * 6 + (x - 1) / (cw + gap) + 1) : 0;
  if (outItem) *outItem = item;
  if (item != hot) {
    const sLONG value = fCommand ? fCommand->GetLongValue() : 0;
    if (hot > 0 && hot <= 36) DrawCell(painter, hot, value, false);
    if (item > 0 && item <= 36) DrawCell(painter, item, value, true);
    painter.SetFillPattern(6);
  }
  return item;
}

void VPatternMenu::ChooseItem(sLONG index) { ChooseLongValue(index); }

void VPatternMenu::GetItemBounds(sWORD index, sWORD& x, sWORD& y, sWORD& width, sWORD& height) {
  x = sWORD((index - 1) % 6 * 26 + 1);
  y = sWORD((index - 1) / 6 * 18 + 1);
  width = 26;
  height = 18;
}

// ---- Line dashes

VLineDashMenu::VLineDashMenu(VMenu* parent, VPainter*, const std::vector<VDashPattern>& patterns, sLONG command)
    : VCustomMenu(parent, command), fPatterns(patterns) {}
VLineDashMenu::VLineDashMenu(VFrame* owner, VPainter*, const std::vector<VDashPattern>& patterns, sLONG command)
    : VCustomMenu(owner, command), fPatterns(patterns) {}

void VLineDashMenu::GetRowMetrics(sWORD& width, sWORD& height, sWORD& gap) const {
  width = 128;
  height = 16;
  gap = 0;
}

void VLineDashMenu::MeasureMenu(VPainter&, sWORD& width, sWORD& height) {
  width = 128;
  height = sWORD(fPatterns.size() * 16);
}

void VLineDashMenu::DrawRow(VPainter& painter, sLONG row, sLONG value, bool hot) {
  const sLONG check = win32::GetSystemMetrics(win32::SM_CXMENUCHECK);
  const sLONG y = (row - 1) * 16;
  if (row == value)
    if (VIcon* icon = GetMarkIcon(kMarkCheck)) {
      icon->SetOrigin(0, y + (16 - icon->GetHeight()) / 2);
      painter.DrawIcon(*icon, sWORD(hot ? 3 : 0));
    }
  VRect area(check, y, 128 - check, 16);
  painter.SaveClip(false);
  painter.SetClipRect(area, true);
  painter.SetLineColor(10);
  DrawLineDash(painter, area, fPatterns[size_t(row - 1)]);
  painter.RestoreClip();
}

void VLineDashMenu::DrawMenu(VPainter& painter, sWORD, sWORD) {
  const sLONG value = fCommand ? fCommand->GetLongValue() : 0;
  painter.SetBackColor(0);
  painter.SetFillColor(10);
  painter.SetLineWidth(1);
  painter.SetLineColor(10);
  painter.SetFillPattern(6);
  for (sLONG r = 1; r <= sLONG(fPatterns.size()); ++r) DrawRow(painter, r, value, false);
  painter.SetFillPattern(6);
}

sWORD VLineDashMenu::TrackMouse(VPainter& painter, sWORD width, sWORD height, sWORD x, sWORD y, sWORD hot, sWORD* outItem) {
  sWORD item = x > 0 && x < width && y > 0 && y < height ? sWORD((y - 1) / 16 + 1) : 0;
  if (outItem) *outItem = item;
  if (item == hot || fPatterns.empty()) return item;
  const sLONG value = fCommand ? fCommand->GetLongValue() : 0;
  const sLONG count = sLONG(fPatterns.size());
  if (hot > 0 && hot <= count) {
    painter.DrawThemeFrame(5, 0, 0, (hot - 1) * 16, 128, 16, nullptr, nullptr);
    DrawRow(painter, hot, value, false);
  }
  if (item > 0 && item <= count) {
    painter.DrawThemeFrame(5, -100, 0, (item - 1) * 16, 128, 16, nullptr, nullptr);
    DrawRow(painter, item, value, true);
  }
  painter.SetFillPattern(6);
  return item;
}

void VLineDashMenu::ChooseItem(sLONG index) { ChooseLongValue(index); }

void DrawLineDash(VPainter& painter, const VRect& rect, const VDashPattern& pattern) {
  const sLONG y = rect.GetTop() + rect.GetHeight() / 2;
  const sLONG left = rect.GetLeft(), right = left + rect.GetWidth();
  if (pattern.empty()) {
    painter.DrawLine(left, y, right, y);
    return;
  }
  // Lengths of 0 or less would never advance.
  bool advances = false;
  for (sWORD length : pattern) advances |= length > 0;
  if (!advances) return;
  // A painter's line leaves out its end point, so a run of n pixels is a line n pixels long:
  // a run of 1 drawn up to its last pixel would be a line of length 0 and draw nothing.
  sLONG x = left;
  while (x < right) {
    bool drawn = true;
    for (sWORD length : pattern) {
      const sLONG end = std::min<sLONG>(x + std::max<sLONG>(length, 0), right);
      if (drawn && end > x) painter.DrawLine(x, y, end, y);
      x = end;
      drawn = !drawn;
    }
  }
}

}  // namespace oldbox
