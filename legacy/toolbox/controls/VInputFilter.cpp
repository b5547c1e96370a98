#include "legacy/toolbox/controls/VInputFilter.h"

#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"

namespace oldbox {

namespace {

bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }

// A no-break space separates thousands as a space does.
UniChar ThousandsSeparator() {
  UniChar c = VSystem::Get().GetThousandsSeparator();
  return c == 160 ? UniChar(32) : c;
}

// Keys every filter leaves to the frame in character mode.
bool IsEditingKey(sWORD code) {
  switch (code) {
    case kKeyTab:
    case kKeyReturn:
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
    case kKeyBackspace:
    case kKeyForwardDelete:
    case kKeyEnter:
    // Home and End move the caret as the arrows do.
    case kKeyHome:
    case kKeyEnd: return true;
    default: return false;
  }
}

}  // namespace

// ---- The base

void VInputFilter::SetText(const VString& text, VNatifEditFrame& frame) { frame.SetRawText(text); }
void VInputFilter::GetText(VString& text, const VNatifEditFrame& frame) { frame.GetRawText(text); }

UniChar VInputFilter::GetPlaceholderChar(sLONG position) const { return PlaceholderAt(position); }

sLONG VInputFilter::HandleKey(VKeySwitch& key, VNatifEditFrame& frame) {
  const VString* pattern = GetTemplate();
  const sLONG p = frame.GetSelectionStart();
  const sWORD code = key.GetKeyCode();
  auto frameAnswer = [&]() { return frame.DefaultKeyDown(key) ? kFilterKeyRefused : kFilterKeyTaken; };
  if (!pattern || pattern->GetLength() == 0) {
    if (IsEditingKey(code)) return frameAnswer();
    UniChar c = key.GetCharacter();
    if (!AcceptChar(c, p)) return kFilterKeyRefused;
    key.SetCharacter(c);
    return frameAnswer();
  }
  switch (code) {
    case kKeyTab:
    case kKeyReturn:
    case kKeyUp:
    case kKeyDown:
    case kKeyEnter: return frameAnswer();
    case kKeyLeft: {
      sLONG q = p - 1;
      PreviousEntryPosition(q);
      if (q == -1) return kFilterNoPreviousEntry;
      frame.SetSelection(q, q + 1);
      return kFilterKeyTaken;
    }
    case kKeyRight: {
      sLONG q = p + 1;
      NextEntryPosition(q);
      if (q == -1) return kFilterNoNextEntry;
      frame.SetSelection(q, q + 1);
      return kFilterKeyTaken;
    }
    case kKeyBackspace:
      frame.SetSelection(p, p + 1);
      key = VKeySwitch(GetPlaceholderChar(p), 0, false, false, false);
      return frameAnswer();
    case kKeyForwardDelete: {
      sLONG q = p + 1;
      NextEntryPosition(q);
      if (q == -1) return kFilterKeyRefused;
      frame.SetSelection(q, q + 1);
      key = VKeySwitch(GetPlaceholderChar(q), 0, false, false, false);
      return frameAnswer();
    }
    default: break;
  }
  UniChar c = key.GetCharacter();
  if (!AcceptChar(c, p)) return kFilterKeyRefused;
  key.SetCharacter(c);
  if (frame.DefaultKeyDown(key)) return kFilterKeyRefused;
  sLONG q = p + 1;
  NextEntryPosition(q);
  if (q == -1) return kFilterNoNextEntry;
  frame.SetSelection(q, q + 1);
  return kFilterKeyTaken;
}

void VInputFilter::HandleClick(VClic& click, VNatifEditFrame& frame) {
  frame.DefaultMouseDown(click);
  const VString* pattern = GetTemplate();
  if (!pattern || pattern->GetLength() == 0) return;
  sLONG p = frame.GetSelectionStart() - 1;
  NextEntryPosition(p);
  if (p != -1) frame.SetSelection(p, p + 1);
}

VInputFilter* VInputFilter::MakeForKind(sWORD kind, bool unitsAllowed) {
  switch (kind) {
    case -1: return new VIntegerInputFilter;
    case -2: return new VPositiveIntegerInputFilter;
    case -3: return new VRealInputFilter;
    case -4: return new VPositiveRealInputFilter;
    case -5: return unitsAllowed ? new VPositiveIntegerAndUnitInputFilter : nullptr;
    default: return nullptr;
  }
}

// ---- Character filters

VIntegerInputFilter::VIntegerInputFilter() : fThousands(ThousandsSeparator()) {}

bool VIntegerInputFilter::AcceptChar(UniChar& c, sLONG position) const {
  if (IsDigit(c)) return true;
  return position <= 0 ? c == '-' : c == fThousands;
}

bool VPositiveIntegerInputFilter::AcceptChar(UniChar& c, sLONG position) const {
  return IsDigit(c) || (position > 0 && c == fThousands);
}

VRealInputFilter::VRealInputFilter() : fDecimal(VSystem::Get().GetDecimalSeparator()) {}

bool VRealInputFilter::AcceptChar(UniChar& c, sLONG position) const {
  if (IsDigit(c)) return true;
  return position <= 0 ? c == '-' : (c == fThousands || c == fDecimal);
}

bool VPositiveRealInputFilter::AcceptChar(UniChar& c, sLONG position) const {
  return IsDigit(c) || (position > 0 && (c == fThousands || c == fDecimal));
}

bool VPositiveIntegerAndUnitInputFilter::AcceptChar(UniChar& c, sLONG position) const {
  if (IsDigit(c)) return true;
  return position > 0 && (c == fThousands || c == 'p' || c == 'P' || c == 'l' || c == 'L');
}

bool VRangeInputFilter::AcceptChar(UniChar& c, sLONG) const { return c >= fLow && c <= fHigh; }

// ---- The composite filter

bool VCompositeInputFilter::VInputDynamicElement::Admits(UniChar c) const {
  for (const VCharRange& range : fRanges)
    if (range.low <= c && c <= range.high) return true;
  return false;
}

VCompositeInputFilter::VCompositeInputFilter(const VString& pattern) { ReadPattern(pattern); }

VCompositeInputFilter::VCompositeInputFilter(const char* pattern) {
  VStr<255> text;
  if (pattern) text.SetCString(pattern, kCharSetAnsi);
  ReadPattern(text);
}

void VCompositeInputFilter::ReadPattern(const VString& pattern) {
  fGroups.clear();
  fTemplate.Clear();
  const sLONG length = pattern.GetLength() < 254 ? pattern.GetLength() : 254;
  std::vector<VCharRange> currentClass{{0, 65535}};
  UniChar placeholder = '_';
  bool tilde = false;
  sLONG position = 0;
  auto at = [&](sLONG i) { return pattern.GetCharAt(i + 1); };
  auto appendTemplate = [&](UniChar c) {
    if (fTemplate.GetLength() < 63) fTemplate.InsertChar(c, fTemplate.GetLength() + 1);
  };
  sLONG i = 0;
  while (i < length) {
    const UniChar c = at(i);
    if (c == '!') {
      if (i + 1 >= length) break;
      placeholder = at(i + 1);
      i += 2;
    } else if (c == '#') {
      sLONG n = 0;
      while (i < length && at(i) == '#') ++n, ++i;
      fGroups.push_back(std::make_unique<VInputDynamicElement>(position, position + n - 1, placeholder, tilde, currentClass));
      for (sLONG k = 0; k < n; ++k) appendTemplate(placeholder);
      position += n;
    } else if (c == '&' || c == '~') {
      if (i + 1 >= length) break;
      tilde = c == '~';
      const UniChar kind = at(i + 1);
      i += 2;
      switch (kind) {
        case '9': currentClass = {{'0', '9'}}; break;
        case 'A': currentClass = {{'A', 'Z'}}; break;
        case 'a': currentClass = {{'a', 'z'}, {'A', 'Z'}}; break;
        case '@': currentClass = {{'0', '9'}, {'a', 'z'}, {'A', 'Z'}}; break;
        case '"': {
          // A quoted set: ranges "a-c", single characters, ";" between entries.
          currentClass.clear();
          bool pending = false, range = false;
          UniChar pendingChar = 0;
          bool closed = false;
          while (i < length) {
            const UniChar s = at(i++);
            if (s == '"') {
              closed = true;
              break;
            }
            if (s == ';') {
              if (pending) currentClass.push_back({pendingChar, pendingChar});
              pending = range = false;
            } else if (s == '-' && pending && !range) {
              range = true;
            } else if (range) {
              currentClass.push_back({pendingChar, s});
              pending = range = false;
            } else {
              if (pending) currentClass.push_back({pendingChar, pendingChar});
              pendingChar = s;
              pending = true;
            }
          }
          if (!closed) {
            i = length;
            break;
          }
          if (pending) currentClass.push_back({pendingChar, pendingChar});
          break;
        }
        default: break;
      }
    } else {
      const sLONG start = i;
      while (i < length) {
        const UniChar s = at(i);
        if (i > start && (s == '#' || s == '&' || s == '~' || s == '!' || s == '@' || s == '"')) break;
        appendTemplate(s);
        ++i;
      }
      const sLONG n = i - start;
      fGroups.push_back(std::make_unique<VInputStaticElement>(position, position + n - 1));
      position += n;
    }
  }
  if (fGroups.empty())
    fGroups.push_back(std::make_unique<VInputDynamicElement>(0, 2147483647, UniChar(0), tilde, currentClass));
}

const VCompositeInputFilter::VInputFilterElement* VCompositeInputFilter::GroupAt(sLONG position) const {
  for (const auto& group : fGroups)
    if (group->GetLast() >= position) return group.get();
  return nullptr;
}

UniChar VCompositeInputFilter::GetPlaceholderAt(sLONG position) const {
  for (const auto& group : fGroups)
    if (!group->IsLiteral() && group->GetLast() >= position)
      return static_cast<const VInputDynamicElement*>(group.get())->GetPlaceholder();
  return '_';
}

void VCompositeInputFilter::NextEntryPosition(sLONG& position) const {
  if (fTemplate.GetLength() == 0) {
    position = -1;
    return;
  }
  for (const auto& group : fGroups) {
    if (group->IsLiteral() || group->GetLast() < position) continue;
    if (position < group->GetFirst()) position = group->GetFirst();
    return;
  }
  position = -1;
}

void VCompositeInputFilter::PreviousEntryPosition(sLONG& position) const {
  if (fTemplate.GetLength() == 0) {
    position = -1;
    return;
  }
  for (auto it = fGroups.rbegin(); it != fGroups.rend(); ++it) {
    const auto& group = *it;
    if (group->IsLiteral() || group->GetFirst() > position) continue;
    if (position > group->GetLast()) position = group->GetLast();
    return;
  }
  position = -1;
}

bool VCompositeInputFilter::AcceptChar(UniChar& c, sLONG position) const {
  if (fGroups.empty()) return true;
  const VInputFilterElement* group = GroupAt(position);
  if (!group || group->IsLiteral()) return false;
  return static_cast<const VInputDynamicElement*>(group)->Admits(c);
}

void VCompositeInputFilter::FormatText(const VString& input, VString& output) const {
  output.Clear();
  const sLONG limit = fTemplate.GetLength() > 0 ? fTemplate.GetLength() : input.GetLength();
  sLONG next = 1;
  for (const auto& group : fGroups)
    for (sLONG q = group->GetFirst(); q <= group->GetLast() && q < limit; ++q) {
      UniChar c;
      if (group->IsLiteral()) {
        c = fTemplate.GetCharAt(q + 1);
      } else {
        const UniChar placeholder = static_cast<const VInputDynamicElement*>(group.get())->GetPlaceholder();
        if (next <= input.GetLength()) {
          c = input.GetCharAt(next++);
          if (!AcceptChar(c, q)) c = placeholder;
        } else {
          c = placeholder;
        }
      }
      if (c != 0) output.InsertChar(c, output.GetLength() + 1);
    }
}

void VCompositeInputFilter::ExtractText(const VString& masked, VString& output) const {
  output.Clear();
  const sLONG limit = fTemplate.GetLength() > 0 ? fTemplate.GetLength() : masked.GetLength();
  for (const auto& group : fGroups) {
    if (group->IsLiteral()) continue;
    for (sLONG q = group->GetFirst(); q <= group->GetLast() && q < limit; ++q)
      if (q < masked.GetLength()) output.InsertChar(masked.GetCharAt(q + 1), output.GetLength() + 1);
  }
}

}  // namespace oldbox
