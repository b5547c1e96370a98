#include "forms/objects/controls/VFormObject_BooleanField.h"

#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "language/values/ValueCell.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/LocalizedTexts.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

// The platform's words for true and false.
constexpr sLONG kBooleanFieldWordsList = 145;
constexpr const char* kWordSeparatorText = ";";

void PlatformWord(bool value, VString& out) {
  if (!GetLocalizedListString(kBooleanFieldWordsList, value ? 1 : 2, out) || out.IsEmpty())
    out = VString(value ? "True" : "False");
}

bool BeginsWith(const VString& word, const VString& typed) {
  return !word.IsEmpty() && word.GetSubString(1, 1).EqualToString(typed, false);
}

}  // namespace

void VFormObject_BooleanField::GetWords(VString& outTrue, VString& outFalse) const {
  VString format;
  GetFormat(format, 0);
  const sLONG at = format.FindRawString(VString(kWordSeparatorText));
  if (at > 0) {
    outTrue = format.GetSubString(1, at - 1);
    outFalse = format.GetSubString(at + 1, format.GetLength() - at);
    return;
  }
  PlatformWord(true, outTrue);
  PlatformWord(false, outFalse);
}

sLONG VFormObject_BooleanField::GetObjectType() const {
  VString format;
  GetFormat(format, 0);
  return format.FindRawString(VString(kWordSeparatorText)) > 0 ? 5 : 25;
}

VRect VFormObject_BooleanField::GetWordRect(bool value) const {
  VRect bounds;
  GetWindowBounds(bounds);
  const nexa::GReal half = bounds.GetWidth() / 2;
  return VRect(bounds.GetLeft() + (value ? 0 : half), bounds.GetTop(), half, bounds.GetHeight());
}

sLONG VFormObject_BooleanField::FindValueAt(const VFormPoint& where) const {
  const nexa::VPoint point(where.h, where.v);
  if (fOneWord) {
    VRect bounds;
    GetWindowBounds(bounds);
    if (!bounds.HitTest(point)) return -1;
    // The word shown is the value: a click sets the other one (in a query, from none, true).
    return IsQueryBoolean() ? (GetValueAsLong() == 1 ? 0 : 1) : (GetState() == 1 ? 0 : 1);
  }
  if (GetWordRect(true).HitTest(point)) return 1;
  if (GetWordRect(false).HitTest(point)) return 0;
  return -1;
}

bool VFormObject_BooleanField::IsQueryBoolean() const {
  saisierec* controller = GetInputController();
  VActiveObjectRecord* r = GetActiveRecord();
  return controller && controller->IsQueryByExample() && r && r->IsField() && GetValueType() == VT_BOOLEAN;
}

sLONG VFormObject_BooleanField::GetState() const {
  const sLONG value = GetValueAsLong();
  if (IsQueryBoolean()) return value == 2 ? 0 : value;
  return value != 0 ? 1 : 0;
}

void VFormObject_BooleanField::SetState(bool value, sLONG event) {
  if (IsQueryBoolean()) {
    SetLongValue(value ? 1 : 0);
  } else {
    SetBooleanValue(value);
    RaiseEvent(event, 0, true, true);
  }
  MarkForRedraw(false);
}

void VFormObject_BooleanField::Draw(nexa::VGraphicContext* context, sLONG) {
  if (!context || IsHidden()) return;
  VIObj base;
  FillDrawingState(base);
  if (!IsTransparent()) {
    VRect bounds;
    GetDisplayBounds(bounds, 0);
    context->SetFillColor(GCVI_Handler::ResolveColor(base.backColor.GetPaletteIndex() == -2 ? VQzColor(255, 255, 255)
                                                                                           : base.backColor));
    context->FillRect(bounds);
  }
  // In a query nothing is marked while there is no criterion.
  const bool query = IsQueryBoolean();
  const sLONG raw = GetValueAsLong();
  VString words[2];
  GetWords(words[1], words[0]);
  // Each word with its mark in its half, or the value's word alone when they do not fit.
  GCVI_Handler* painter = base.GetPainter();
  const VRect half = GetWordRect(true);
  constexpr nexa::GReal kMarkWidth = 20;
  fOneWord = false;
  if (painter) {
    context->SaveContext();
    painter->ApplyFont(context, base);
    for (const VString& word : words) {
      nexa::GReal width = 0, height = 0;
      painter->MeasureText(context, base, word, width, height, kTextSingleLine);
      if (width + kMarkWidth > half.GetWidth()) fOneWord = true;
    }
    if (fOneWord) {
      VRect bounds;
      GetWindowBounds(bounds);
      const sLONG shown = query ? (raw == 1 ? 1 : raw == 2 ? 0 : -1) : GetState();
      if (shown >= 0) painter->DrawText(context, base, words[shown], bounds, 0, false);
    }
    context->RestoreContext();
  }
  for (sLONG value = 1; value >= 0 && !fOneWord; --value) {
    VIObj word = base;
    word.SetKind(kDrawRadioButton, base.state & kVIEnabled);
    word.SetBounds(GetWordRect(value == 1));
    word.title = words[value];
    word.state &= ~nexa::uLONG(kVIFocusRing);
    word.trackState = value == fPressedValue ? kTrackPressed : kTrackRest;
    word.value = query ? (raw == (value == 1 ? 1 : 2)) : (GetState() == value);
    word.Draw(context);
  }
  if (GetBorderStyle() != 0 || IsFocusedAndActive()) DrawFocus(context);
}

void VFormObject_BooleanField::MouseDown(const VFormMouseEvent& event) {
  if (event.rightButton && ShowContextMenu(event.where, 0)) return;
  saisierec* controller = GetInputController();
  if (!controller || !CanEnterValue()) return;
  controller->lastClickDouble = event.clickCount == 2;
  fPressedValue = FindValueAt(event.where);
  if (fPressedValue < 0) return;
  MarkForRedraw(false);
  controller->SetTrackingObject(this);
}

void VFormObject_BooleanField::MouseUp(const VFormMouseEvent& event) {
  const sLONG pressed = fPressedValue;
  fPressedValue = -1;
  StopTracking();
  MarkForRedraw(false);
  // The word pressed, released on it; a click that leaves the value as it is raises nothing.
  if (pressed < 0 || FindValueAt(event.where) != pressed || !CanEnterValue()) return;
  if (IsQueryBoolean()) {
    SetLongValue(pressed == 1 ? 1 : 2);
    return;
  }
  if (pressed == GetState()) return;
  SetState(pressed == 1, event.clickCount == 2 ? kFormEventDoubleClick : kFormEventClick);
}

bool VFormObject_BooleanField::KeyDown(const VFormKeyEvent& event) {
  if (!CanEnterValue()) return false;
  const bool query = IsQueryBoolean();
  const sLONG raw = GetValueAsLong();
  // In a query "none" is a state of its own: a space sets true from it.
  const bool current = query ? raw == 1 : raw != 0;
  bool next = current;
  if (event.character == u' ' || event.keyCode == 32) {
    next = !current || (query && raw == 0);
  } else {
    if (event.character == 0) return query;
    const VString typed(&event.character, 1);
    VString platformTrue, platformFalse, formatTrue, formatFalse;
    PlatformWord(true, platformTrue);
    PlatformWord(false, platformFalse);
    if (BeginsWith(platformTrue, typed)) {
      next = true;
    } else if (BeginsWith(platformFalse, typed)) {
      next = false;
    } else {
      VString format;
      GetFormat(format, 0);
      if (format.FindRawString(VString(kWordSeparatorText)) <= 0) return query;
      GetWords(formatTrue, formatFalse);
      if (BeginsWith(formatTrue, typed))
        next = true;
      else if (BeginsWith(formatFalse, typed))
        next = false;
      else
        return query;
    }
  }
  if (next == current && !(query && raw == 0 && next)) return true;
  SetState(next, kFormEventClick);
  return true;
}

bool VFormObject_BooleanField::CanTakeFocus(sLONG) const {
  saisierec* controller = GetInputController();
  return controller && controller->IsEntryEnabled() && CanEnterValue();
}
