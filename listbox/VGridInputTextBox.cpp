#include "listbox/VGridInputTextBox.h"

#include <algorithm>

#include "listbox/VGridStyles.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/tagwork/VSpanTextParser.h"

using namespace nexa;

VGridInputTextBox::VGridInputTextBox(sLONG col, sLONG row) : fCol(col), fRow(row) {}

VGridInputTextBox::~VGridInputTextBox() = default;

void VGridInputTextBox::SetValue(const VValueSingle* value, const VString& text) {
  fStart.reset(value ? static_cast<VValueSingle*>(value->Clone()) : nullptr);
  fText = text;
  if (fMultiStyle) {
    std::vector<VTextStyle> styles;
    // A text that is no span text is taken as plain text.
    if (!VSpanTextParser::Get()->Parse(text, fText, styles)) fText = text;
    VSpanTextParser::Get()->Generate(fText, styles, fSpan);
    fUndoSpan = fStartSpan = fSpan;
  }
  fUndoText = fText;
  fModified = false;
  SelectAll();
}

void VGridInputTextBox::SetText(const VString& text) {
  fUndoText = fText;
  fUndoSpan = fSpan;
  fText = text;
  if (fMultiStyle) VSpanTextParser::Get()->Generate(fText, {}, fSpan);
  fModified = true;
  fSelStart = fSelEnd = fText.GetLength();
}

void VGridInputTextBox::SelectAll() {
  fSelStart = 0;
  fSelEnd = fText.GetLength();
}

std::vector<VTextStyle> VGridInputTextBox::GetStyles() const {
  std::vector<VTextStyle> styles;
  VString plain;
  if (fMultiStyle) VSpanTextParser::Get()->Parse(fSpan, plain, styles);
  return styles;
}

void VGridInputTextBox::SetStyledContent(const VString& plain, const std::vector<VTextStyle>& styles, sLONG start,
                                         sLONG end) {
  VString span;
  VSpanTextParser::Get()->Generate(plain, styles, span);
  if (plain.EqualToStringRaw(fText) && span.EqualToStringRaw(fSpan)) {
    Select(start, end);
    return;
  }
  fUndoText = fText;
  fUndoSpan = fSpan;
  fText = plain;
  fSpan = span;
  fModified = true;
  Select(start, end);
}

void VGridInputTextBox::Select(sLONG start, sLONG end) {
  const sLONG length = fText.GetLength();
  fSelStart = std::clamp<sLONG>(start, 0, length);
  fSelEnd = std::clamp<sLONG>(end, fSelStart, length);
}

VValueSingle* VGridInputTextBox::NewValue() const {
  if (fMultiStyle) return new VString(fSpan);
  if (!fStart || fStart->GetValueKind() == VK_EMPTY) return new VString(fText);
  auto* value = static_cast<VValueSingle*>(fStart->Clone());
  if (value->IsTextKind()) {
    value->FromString(fText);
  } else if (fText.IsEmpty()) {
    value->Clear();
  } else {
    value->FromString(fText);
  }
  return value;
}

bool VGridInputTextBox::Undo() {
  if (fUndoText == fText && fUndoSpan == fSpan) return false;
  std::swap(fText, fUndoText);
  std::swap(fSpan, fUndoSpan);
  fModified = true;
  SelectAll();
  return true;
}

void VGridInputTextBox::ClearSelection() { Replace(VString()); }

void VGridInputTextBox::Replace(const VString& with) {
  const sLONG start = std::min(fSelStart, fSelEnd), end = std::max(fSelStart, fSelEnd);
  VString text;
  if (start > 0) fText.GetSubString(1, start, text);
  text += with;
  if (end < fText.GetLength()) {
    VString tail;
    fText.GetSubString(end + 1, fText.GetLength() - end, tail);
    text += tail;
  }
  fUndoText = fText;
  fUndoSpan = fSpan;
  // The typed text takes the style of the character before it.
  if (fMultiStyle) VSpanTextParser::Get()->ReplaceRange(fSpan, start, end, with, false);
  fText = text;
  fSelStart = fSelEnd = start + with.GetLength();
  fModified = true;
}

sLONG VGridInputTextBox::HandleKey(sLONG keyCode, const VString& characters, bool shift) {
  const sLONG length = fText.GetLength();
  // Control characters are no text; what a key types goes in whatever its code.
  VString typed;
  for (VIndex i = 0; i < characters.GetLength(); ++i)
    if (characters[i] >= 32 && characters[i] != 127) typed.AppendUniChar(characters[i]);
  if (!typed.IsEmpty() && keyCode != 9) {
    Replace(typed);
    return kKeyTaken;
  }
  switch (keyCode) {
    case 9: return shift ? kKeyPreviousCell : kKeyNextCell;
    case 8:
      if (fSelStart == fSelEnd && fSelStart > 0) --fSelStart;
      if (fSelStart != fSelEnd) Replace(VString());
      return kKeyTaken;
    case 46:
      if (fSelStart == fSelEnd && fSelEnd < length) ++fSelEnd;
      if (fSelStart != fSelEnd) Replace(VString());
      return kKeyTaken;
    case 37:
      fSelStart = fSelEnd = std::max<sLONG>(std::min(fSelStart, fSelEnd) - (fSelStart == fSelEnd ? 1 : 0), 0);
      return kKeyTaken;
    case 39:
      fSelStart = fSelEnd = std::min<sLONG>(std::max(fSelStart, fSelEnd) + (fSelStart == fSelEnd ? 1 : 0), length);
      return kKeyTaken;
    case 36: fSelStart = fSelEnd = 0; return kKeyTaken;
    case 35: fSelStart = fSelEnd = length; return kKeyTaken;
    default: break;
  }
  return kKeyLeft;
}

void VGridInputTextBox::Draw(VGraphicContext* gc, const VRect& cell, const VGridFont& font) const {
  if (!gc) return;
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(cell);
  VRect box = cell;
  box.Inset(2, 1);
  gc->SaveClip();
  gc->ClipRect(cell);
  VRefPtr<VFont> shown = VRefPtr<VFont>::Adopt(VFont::RetainFont(
      font.GetName().IsEmpty() ? VString("Arial") : font.GetName(), uLONG(font.GetFace()),
      font.GetSize() > 0 ? GReal(font.GetSize()) : 12));
  if (shown) gc->SetFont(shown.Get());
  // The selected part on a blue ground, the caret a line where the selection is empty.
  VString before, selected;
  const sLONG start = std::min(fSelStart, fSelEnd), end = std::max(fSelStart, fSelEnd);
  if (start > 0) fText.GetSubString(1, start, before);
  if (end > start) fText.GetSubString(start + 1, end - start, selected);
  const GReal left = box.GetX() + (before.IsEmpty() ? 0 : gc->GetTextWidth(before));
  const GReal width = selected.IsEmpty() ? 1 : gc->GetTextWidth(selected);
  gc->SetFillColor(selected.IsEmpty() ? VColor(0, 0, 0) : VColor(51, 102, 204));
  gc->FillRect(VRect(left, box.GetY() + 1, width, box.GetHeight() - 2));
  gc->SetTextColor(VColor(0, 0, 0));
  gc->DrawTextBox(fText, AL_LEFT, AL_CENTER, box, TLM_DONT_WRAP);
  if (!selected.IsEmpty()) {
    gc->SetTextColor(VColor(255, 255, 255));
    VRect part(left, box.GetY(), width, box.GetHeight());
    gc->SaveClip();
    gc->ClipRect(part);
    gc->DrawTextBox(fText, AL_LEFT, AL_CENTER, box, TLM_DONT_WRAP);
    gc->RestoreClip();
  }
  gc->SetFillColor(VColor(0, 0, 0));
  gc->FillRect(VRect(cell.GetX(), cell.GetY(), cell.GetWidth(), 1));
  gc->FillRect(VRect(cell.GetX(), cell.GetBottom() - 1, cell.GetWidth(), 1));
  gc->FillRect(VRect(cell.GetX(), cell.GetY(), 1, cell.GetHeight()));
  gc->FillRect(VRect(cell.GetRight() - 1, cell.GetY(), 1, cell.GetHeight()));
  gc->RestoreClip();
}
