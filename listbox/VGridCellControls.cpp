#include "listbox/VGridCellControls.h"

#include <algorithm>

#include "platform/fenestra/VLookHandler.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

// The toolkit's look is the later one: its boxes are 13 and its triangles 16 pixels.
VGridCheckBox::VGridCheckBox(bool threeState) : VGridControl(kValueMessage), fThreeState(threeState) {
  SetBoxSize(13, 13);
  if (threeState)
    fValue = std::make_unique<VLong>(0);
  else
    fValue = std::make_unique<VBoolean>(false);
}

VGridCheckBox::~VGridCheckBox() = default;

bool VGridCheckBox::GetTitleRect(VRect& outRect, bool local) const {
  VRect box;
  GetControlRect(box, local);
  const VRect container = GetContainer(local);
  VRect inset = container;
  inset.Inset(2, 2);
  GReal left = 0, right = 0;
  bool room = false;
  if (fHAlign == 2) {
    right = box.GetLeft() - 3;
    left = std::max<GReal>(container.GetX(), right - fTitleWidth);
    room = right > inset.GetLeft();
  } else {
    left = box.GetRight() + 3;
    right = std::min<GReal>(container.GetRight(), left + fTitleWidth);
    room = right > left;
  }
  GReal top = inset.GetY();
  if (fVAlign == 1 || fVAlign == 4)
    top = inset.GetY() + GReal(sLONG(inset.GetHeight() - fTitleHeight) / 2);
  else if (fVAlign == 2)
    top = inset.GetBottom() - fTitleHeight;
  outRect = VRect(left, top, std::max<GReal>(0, right - left), fTitleHeight);
  return room;
}

sLONG VGridCheckBox::GetNumericValue() const {
  if (!fValue || fValue->IsNull()) return -1;
  if (fThreeState) return fValue->GetLong();
  return fValue->GetBoolean() ? 1 : 0;
}

sLONG VGridCheckBox::GetLookState(sLONG value) const {
  const bool enabled = IsEnabled();
  switch (value) {
    case -1: return -1;
    case 0: return !enabled ? kCheckBoxUncheckedDisabled : fPressed ? kCheckBoxUncheckedPressed : kCheckBoxUnchecked;
    case 1: return !enabled ? kCheckBoxCheckedDisabled : fPressed ? kCheckBoxCheckedPressed : kCheckBoxChecked;
    case 2: return !enabled ? kCheckBoxMixedDisabled : fPressed ? kCheckBoxMixedPressed : kCheckBoxMixed;
    // Shown, never changed by a click.
    case -2: return kCheckBoxUncheckedDisabled;
    case -3: return kCheckBoxCheckedDisabled;
    case -4: return kCheckBoxMixedDisabled;
    default: return enabled ? kCheckBoxMixed : kCheckBoxMixedDisabled;
  }
}

void VGridCheckBox::DoDraw(VGraphicContext* gc, const VRect&) {
  if (!gc) return;
  const sLONG state = GetLookState(GetNumericValue());
  if (state < 0) return;
  VRect box;
  GetControlRect(box, true);
  VLookHelper::DrawCheckBox(gc, box, state, fFocused);
  if (!HasTitle()) return;
  MeasureTitle(gc);
  VRect titleRect;
  if (!GetTitleRect(titleRect, true)) return;
  gc->SaveContext();
  gc->ClipRect(titleRect);
  const AlignStyle h = fTitleHAlign == 1 ? AL_CENTER : fTitleHAlign == 2 ? AL_RIGHT : AL_LEFT;
  const AlignStyle v = fTitleVAlign == 1 ? AL_CENTER : fTitleVAlign == 2 ? AL_BOTTOM : AL_TOP;
  gc->DrawTextBox(fTitle, h, v, titleRect, TLM_DONT_WRAP);
  gc->RestoreContext();
}

bool VGridCheckBox::DoHitTest(const VPoint& local) const {
  if (VGridControl::DoHitTest(local)) return true;
  VRect titleRect;
  return HasTitle() && GetTitleRect(titleRect, true) && titleRect.HitTest(local);
}

bool VGridCheckBox::Toggle(sLONG row) {
  if (!fValue) return false;
  std::unique_ptr<VValueSingle> turned;
  if (!fThreeState) {
    turned = std::make_unique<VBoolean>(!fValue->GetBoolean());
  } else {
    const sLONG value = fValue->GetLong();
    // The shown-only values stay as they are.
    if (value >= -4 && value <= -1) return false;
    turned = std::make_unique<VLong>(value == 0 ? 1 : value == 1 ? 2 : 0);
  }
  fValue = std::move(turned);
  // Last: the list box may delete the column while it hears of the value.
  const std::unique_ptr<VValueSingle> sent(static_cast<VValueSingle*>(fValue->Clone()));
  SendValueMessage(row, *sent);
  return true;
}

bool VGridCheckBox::HandleCellClick(VMouseEvent*, const VPoint&, sLONG row) { return Toggle(row); }

sLONG VGridCheckBox::HandleCellKey(VKeyEvent* event) {
  if (!event || event->GetKeyCode() != 0 || event->GetText() != VString(" ")) return kKeyNotHandled;
  return Toggle(fRow) ? kKeyHandled : kKeyNotHandled;
}

VGridTreeItem::VGridTreeItem() : VGridControl(kValueMessage) {
  SetBoxSize(16, 16);
  fValue = std::make_unique<VBoolean>(false);
}

VGridTreeItem::~VGridTreeItem() = default;

bool VGridTreeItem::GetTitleRect(VRect& outRect, bool local) const {
  VRect box = GetContainer(local);
  box.Inset(2, 2);
  outRect = box;
  if (box.GetWidth() <= fControlWidth + 3) return false;
  outRect.SetLeft(box.GetLeft() + fControlWidth + 3);
  return true;
}

bool VGridTreeItem::HandleCellClick(VMouseEvent* event, const VPoint&, sLONG row) {
  if (!fValue) return false;
  const VBoolean deep(event && event->IsAlternateKeyDown());
  fValue = std::make_unique<VBoolean>(deep.GetBoolean());
  SendValueMessage(row, deep);
  return true;
}

void VGridTreeItem::DoDraw(VGraphicContext* gc, const VRect&) {
  if (!gc) return;
  VRect mark;
  GetControlRect(mark, true);
  gc->SetFillColor(fSelected ? VColor(255, 255, 255) : VColor(80, 80, 80));
  // Drawn a line of pixels at a time so that it needs no path; centred in the 16 pixels.
  const GReal x = mark.GetX() + 2, y = mark.GetY() + 2;
  for (sLONG i = 0; i < 5; ++i) {
    if (!fExpanded)
      gc->FillRect(VRect(x + 3 + i, y + 1 + i, 1, GReal(10 - 2 * i)));
    else
      gc->FillRect(VRect(x + 1 + i, y + 3 + i, GReal(10 - 2 * i), 1));
  }
}
