#include "legacy/toolbox/text/VLineTextEdit.h"

#include <algorithm>

#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VKeySwitch.h"

namespace oldbox {

namespace {

std::u16string ToUnits(const VString& text) {
  std::u16string units;
  for (sLONG i = 1; i <= text.GetLength(); ++i) units.push_back(char16_t(text.GetCharAt(i)));
  return units;
}

void FromUnits(const std::u16string& units, VString& into) {
  into.Clear();
  for (char16_t unit : units) into.InsertChar(UniChar(unit), into.GetLength() + 1);
}

}  // namespace

void VLineTextEdit::SetText(const VString& text, sLONG start, sLONG end) {
  const sLONG length = GetLength();
  start = std::clamp<sLONG>(start, 0, length);
  end = end < 0 ? length : std::clamp<sLONG>(end, start, length);
  const std::u16string units = ToUnits(text);
  fText.replace(size_t(start), size_t(end - start), units);
  // The caret after what was put in.
  fStart = fEnd = start + sLONG(units.size());
}

void VLineTextEdit::GetText(VString& target, sLONG start, sLONG end) const {
  const sLONG length = GetLength();
  start = std::clamp<sLONG>(start, 0, length);
  end = end < 0 ? length : std::clamp<sLONG>(end, start, length);
  FromUnits(fText.substr(size_t(start), size_t(end - start)), target);
}

void VLineTextEdit::SetSelection(sLONG start, sLONG end) {
  const sLONG length = GetLength();
  fStart = std::clamp<sLONG>(start, 0, length);
  fEnd = std::clamp<sLONG>(end < 0 ? length : end, fStart, length);
}

void VLineTextEdit::ReplaceSelection(const std::u16string& with) {
  fText.replace(size_t(fStart), size_t(fEnd - fStart), with);
  fStart = fEnd = fStart + sLONG(with.size());
  fModified = true;
}

sLONG VLineTextEdit::KeyDown(const VKeySwitch& key) {
  switch (key.GetKeyCode()) {
    case kKeyBackspace:
      if (fStart == fEnd && fStart > 0) --fStart;
      ReplaceSelection(std::u16string());
      return 0;
    case kKeyForwardDelete:
      if (fStart == fEnd && fEnd < GetLength()) ++fEnd;
      ReplaceSelection(std::u16string());
      return 0;
    case kKeyLeft:
      fStart = fEnd = fStart == fEnd ? std::max<sLONG>(fStart - 1, 0) : fStart;
      return 0;
    case kKeyRight:
      fStart = fEnd = fStart == fEnd ? std::min<sLONG>(fEnd + 1, GetLength()) : fEnd;
      return 0;
    case kKeyHome: fStart = fEnd = 0; return 0;
    case kKeyEnd: fStart = fEnd = GetLength(); return 0;
    case 0:
      if (key.GetCharacter() < 32) return 1;
      ReplaceSelection(std::u16string(1, char16_t(key.GetCharacter())));
      return 0;
    default:
      // A plug-in area's key names its character by its code as well: a character it carries
      // types, unless it is a command.
      if (key.GetCharacter() < 32 || key.GetCharacter() == 127 || key.IsCommand()) return 1;
      ReplaceSelection(std::u16string(1, char16_t(key.GetCharacter())));
      return 0;
  }
}

void VLineTextEdit::ClickAt(VPainter& painter, sLONG x, bool extend) {
  sLONG at = 0;
  double left = 0;
  for (; at < GetLength(); ++at) {
    const double w = painter.GetCharWidth(UniChar(fText[size_t(at)]), 1.0);
    if (x < left + w / 2) break;
    left += w;
  }
  if (extend)
    SetSelection(std::min(fStart, at), std::max(fStart, at));
  else
    SetSelection(at, at);
}

void VLineTextEdit::Draw(VPainter& painter, sLONG left, sLONG top, sLONG width, sLONG height) {
  VStr<255> text;
  GetText(text);
  const double ascent = painter.GetFontAscent();
  const sLONG line = painter.GetLineHeight();
  const sLONG baseline = top + (height - line) / 2 + sLONG(ascent);
  if (fFocused && fStart != fEnd) {
    VStr<255> before, selected;
    GetText(before, 0, fStart);
    GetText(selected, fStart, fEnd);
    const sLONG x = left + sLONG(painter.GetStringWidth(before));
    painter.SetFillColor(30);
    painter.FillRect(x, top + (height - line) / 2, std::min<sLONG>(sLONG(painter.GetStringWidth(selected)), width), line);
  }
  painter.SetTextColor(25);
  painter.SetTextMode(1);
  painter.SetTextPosition(left, baseline, true);
  painter.DrawVString(text);
}

}  // namespace oldbox
