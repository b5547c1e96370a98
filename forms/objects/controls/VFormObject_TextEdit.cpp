#include "forms/objects/controls/VFormObject_TextEdit.h"

#include <algorithm>

#include "forms/VEntryFilterMask.h"
#include "forms/VFormContext.h"
#include "forms/objects/VDuplicateFromObjectParam.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "language/values/ValueCell.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VGraphicContext.h"

using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

VFormObject_TextEdit::VFormObject_TextEdit(VFormContext* context, VObjectRecord* record, sLONG page, VDataSource* source)
    : VFormObject_Control(context, record, page, source) {}

VFormObject_TextEdit::~VFormObject_TextEdit() = default;

void VFormObject_TextEdit::GetDisplayText(VString& outText, sLONG* outJustification) const {
  ValueCell cell{};
  GetValueCell(&cell);
  VString format;
  GetFormat(format, 0);
  VFormContext* context = GetFormContext();
  FormatValueForDisplay(&cell, format, outText, outJustification, context ? context->GetLanguageContext() : nullptr);
  DisposeValueCellContent(&cell);
}

bool VFormObject_TextEdit::GetText(VString& outText, bool) const {
  if (fEditing) {
    outText = fEditText;
  } else {
    sLONG justification = 0;
    GetDisplayText(outText, &justification);
  }
  return true;
}

void VFormObject_TextEdit::SetText(const VString& text, bool, bool withoutRedraw) {
  fEditText = text;
  ++fStamp;
  fStart = fEnd = text.GetLength();
  if (!withoutRedraw) MarkForRedraw(false);
}

void VFormObject_TextEdit::SetSelection(sLONG first, sLONG last) {
  fStart = std::clamp<sLONG>(first, 0, fEditText.GetLength());
  fEnd = std::clamp<sLONG>(last, fStart, fEditText.GetLength());
}

void VFormObject_TextEdit::GetSelection(sLONG* outStart, sLONG* outEnd) const {
  if (outStart) *outStart = fStart;
  if (outEnd) *outEnd = fEnd;
}

void VFormObject_TextEdit::SetModified(bool modified) {
  VFormObject_Control::SetModified(modified);
  fSavedStamp = modified ? fStamp - 1 : fStamp;
}

bool VFormObject_TextEdit::TypeText(const VString& typed) {
  if (!fEditing) return false;
  VString before = fEditText;
  if (fEntryFilterMask) {
    EnterText(fEntryFilterMask, fEditText, fStart, fEnd, typed, typed.IsEmpty() ? -1 : 1);
  } else {
    sLONG start = std::min(fStart, fEnd), end = std::max(fStart, fEnd);
    // Backspace at a caret takes the character before it.
    if (typed.IsEmpty() && start == end && start > 0) --start;
    VString text = fEditText.GetSubString(1, start);
    text.AppendString(typed);
    text.AppendString(fEditText.GetSubString(end + 1, fEditText.GetLength() - end));
    fEditText = text;
    fStart = fEnd = start + typed.GetLength();
  }
  if (fEditText.EqualToStringRaw(before)) return false;
  ++fStamp;
  MarkForRedraw(false);
  return true;
}

namespace {
// The key as the language sees it while its before-keystroke event runs.
VString KeystrokeTextOf(const VFormKeyEvent& event) {
  nexa::UniChar c = event.character;
  switch (event.keyCode) {
    case 8: c = 8; break;
    case 9: c = 9; break;
    case 13: c = 13; break;
    case 37: c = 28; break;
    case 39: c = 29; break;
    case 38: c = 30; break;
    case 40: c = 31; break;
    default: break;
  }
  return c ? VString(&c, 1) : VString();
}
}  // namespace

bool VFormObject_TextEdit::KeyDown(const VFormKeyEvent& event) {
  if (!fEditing || IsReadOnly()) return false;
  saisierec* controller = GetInputController();
  const VString typed = KeystrokeTextOf(event);
  if (controller) controller->keystrokeText = typed;
  if (RaiseEvent(kFormEventBeforeKey, 0, true, true) != 0) return true;  // the method took the key
  // A method may have replaced the key (Set keystroke): an empty text drops it.
  const VString keys = controller ? controller->keystrokeText : typed;
  if (controller) controller->keystrokeText.Clear();
  if (keys.EqualToStringRaw(typed)) {
    if (event.keyCode == 8)
      TypeText(VString());
    else if (event.character >= 32)
      TypeText(VString(&event.character, 1));
  } else {
    for (sLONG i = 0; i < keys.GetLength(); ++i) {
      const nexa::UniChar c = keys.View()[size_t(i)];
      if (c == 8)
        TypeText(VString());
      else if (c >= 32)
        TypeText(VString(&c, 1));
    }
  }
  RaiseEvent(kFormEventAfterKey, 0, true, true);
  return true;
}

bool VFormObject_TextEdit::CanTakeFocus(sLONG) const {
  saisierec* controller = GetInputController();
  return !IsReadOnly() && (!controller || CanEnterValue());
}

sLONG VFormObject_TextEdit::GotFocus(sLONG cause) {
  sLONG result = VFormObject_Control::GotFocus(cause);
  VString value;
  FormatValue(value);
  fEditText = value;
  if (IsPositional(fEntryFilterMask)) {
    // The mask's literals and placeholders, with the value in its editable positions.
    VString filter;
    GetEntryFilter(filter);
    VFormContext* context = GetFormContext();
    VEntryFilterMask* mask = NewEntryFilterMask(filter, context ? context->GetLanguageContext() : nullptr, fEditText,
                                                GetValueType());
    if (mask) mask->Release();
    sLONG start = 0, end = 0;
    if (!value.IsEmpty()) EnterText(fEntryFilterMask, fEditText, start, end, value, 1);
  }
  fEditing = true;
  fStart = 0;
  fEnd = fEditText.GetLength();
  fSavedStamp = ++fStamp;
  return result;
}

bool VFormObject_TextEdit::CanLoseFocus(bool validate) { return CommitEntry(0, validate); }

bool VFormObject_TextEdit::LostFocus(bool raiseEvent) {
  bool answer = VFormObject_Control::LostFocus(raiseEvent);
  fEditing = false;
  fEditText.Clear();
  return answer;
}

void VFormObject_TextEdit::Draw(nexa::VGraphicContext* context, sLONG mode) {
  if (!context || IsHidden()) return;
  VFormObject_Control::Draw(context, mode);
  VString text;
  sLONG justification = 0;
  if (fEditing)
    text = fEditText;
  else
    GetDisplayText(text, &justification);
  VIObj obj;
  FillDrawingState(obj);
  VRect box = obj.GetBounds();
  box.Inset(3, 1);
  context->SaveContext();
  context->SetTextColor(GCVI_Handler::ResolveColor(obj.foreColor.GetPaletteIndex() == -1 ? VQzColor() : obj.foreColor));
  sLONG align = GetTextAlignment();
  if (align == 0) align = justification;
  GCVI_Handler::GetBasePainter()->DrawText(context, obj, text, box,
                                           align == 9 ? nexa::AL_RIGHT : align == 11 ? nexa::AL_CENTER : nexa::AL_LEFT);
  context->RestoreContext();
}

VFormObject* VFormObject_TextEdit::Duplicate(VDuplicateFromObjectParam& parameters) {
  VObjectRecord* record = DuplicateRecord(parameters);
  if (!record) return nullptr;
  auto* copy = new VFormObject_TextEdit(GetFormContext(), record, GetPage(), parameters.GetDataSource());
  record->object = copy;
  copy->CopyStateFrom(*this);
  copy->fSecondList = fSecondList;
  copy->fThirdList = fThirdList;
  copy->ApplyJSONProperties(0);
  return copy;
}

namespace {
VString SelectedText(const VString& text, sLONG start, sLONG end) {
  const sLONG from = std::min(start, end), to = std::max(start, end);
  return text.GetSubString(from + 1, to - from);
}
}  // namespace

bool VFormObject_TextEdit::Copy() {
  if (!fEditing) return VFormObject_Control::Copy();
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  if (!scrap || fStart == fEnd) return false;
  return scrap->PutText(SelectedText(fEditText, fStart, fEnd));
}

bool VFormObject_TextEdit::Paste() {
  if (!fEditing) return VFormObject_Control::Paste();
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  VString text;
  if (IsReadOnly() || !scrap || !scrap->GetText(text)) return false;
  TypeText(text);
  RaiseAfterEdit();
  return true;
}

bool VFormObject_TextEdit::Clear() {
  if (!fEditing) return VFormObject_Control::Clear();
  if (IsReadOnly() || fStart == fEnd) return false;
  TypeText(VString());
  RaiseAfterEdit();
  return true;
}

bool VFormObject_TextEdit::SelectAll() {
  if (!fEditing) return VFormObject_Control::SelectAll();
  fStart = 0;
  fEnd = fEditText.GetLength();
  MarkForRedraw(false);
  return true;
}
