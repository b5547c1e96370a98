#include "forms/VEntryFilterMask.h"

#include <algorithm>
#include <new>

#include "platform/fundus/VIntlMgr.h"
#include "runtime/DisplayFormats.h"

using nexa::sLONG;
using nexa::UniChar;
using nexa::VString;

namespace {

constexpr UniChar kEditable = u'#';

bool IsMaskSyntax(UniChar c) { return c == u'#' || c == u'&' || c == u'!' || c == u'~'; }

void AddRange(std::bitset<65536>& set, UniChar first, UniChar last) {
  for (sLONG c = first; c <= last; ++c) set.set(size_t(c));
}

// A class of characters: the set emptied, then these ranges.
void SetClass(std::bitset<65536>& allowed, sLONG& classMode, std::initializer_list<std::pair<UniChar, UniChar>> ranges) {
  allowed.reset();
  for (auto [first, last] : ranges) AddRange(allowed, first, last);
  classMode = 1;
}

// Group lookups of a positional mask, by index in the group list.
struct Groups {
  const VEntryFilterMask* mask;

  sLONG Count() const { return mask->CountGroups(); }
  const VEditFilterGroupMask& operator[](sLONG i) const { return *mask->GetGroup(i); }

  sLONG At(sLONG position) const {
    for (sLONG i = 0; i < Count(); ++i)
      if ((*this)[i].fStart <= position && position <= (*this)[i].fEnd) return i;
    return -1;
  }
  sLONG FirstEditable() const {
    for (sLONG i = 0; i < Count(); ++i)
      if (!(*this)[i].fLiteral) return i;
    return -1;
  }
  sLONG LastEditable() const {
    for (sLONG i = Count(); i-- > 0;)
      if (!(*this)[i].fLiteral) return i;
    return -1;
  }
  sLONG EditableAfter(sLONG index) const {
    for (sLONG i = index + 1; i < Count(); ++i)
      if (!(*this)[i].fLiteral) return i;
    return -1;
  }
  sLONG EditableBefore(sLONG index) const {
    for (sLONG i = index; i-- > 0;)
      if (!(*this)[i].fLiteral) return i;
    return -1;
  }
};

UniChar ToUpper(UniChar c) {
  VString s(&c, 1);
  s.ToUpperCase();
  return s.IsEmpty() ? c : s[0];
}

bool SameLiteralCharacter(UniChar a, UniChar b) {
  return nexa::VIntlMgr::GetDefaultMgr()->CompareString(VString(&a, 1), VString(&b, 1), false) == nexa::CR_EQUAL;
}

void EnterFilteredText(const VEditFilterGroupMask& group, VString& display, sLONG& start, sLONG& end,
                       const VString& typed) {
  if (typed.IsEmpty()) {
    if (!display.IsEmpty() && end > start) display.Remove(start + 1, end - start);
    end = start;
    return;
  }
  VString accepted;
  for (UniChar c : typed.View()) {
    if (group.fUpperCase) c = ToUpper(c);
    if (group.IsAllowed(c)) accepted.AppendUniChar(c);
  }
  if (accepted.IsEmpty()) return;
  display.Replace(accepted, start + 1, end - start);
  start = end = start + accepted.GetLength();
}

}  // namespace

bool VEditFilterGroupMask::IsAllowed(UniChar c) const {
  if (fClassMode == 0) return false;
  if (fClassMode < 0) return true;
  return fAllowed.test(c);
}

VEntryFilterMask::~VEntryFilterMask() { Clear(); }

void VEntryFilterMask::Clear() {
  for (VEditFilterGroupMask* group : fGroups) delete group;
  fGroups.clear();
}

VEditFilterGroupMask* VEntryFilterMask::AddGroup() {
  fGroups.push_back(new VEditFilterGroupMask(this));
  return fGroups.back();
}

void VEntryFilterMask::Parse(const VString& filter, VDBLanguageContext* context, VString& outDisplay,
                             sLONG valueKind) {
  outDisplay.Clear();
  Clear();
  fMaskText = filter;
  if (filter.IsEmpty()) return;
  VString resolved(filter);
  ResolveDisplayFormat(context, resolved, valueKind);
  std::u16string_view text = resolved.View();
  size_t n = text.size();

  UniChar placeholder = u'_';
  sLONG classMode = -1;
  std::bitset<65536> allowed;
  bool upperCase = false;
  sLONG next = 0;
  for (size_t i = 0; i < n;) {
    UniChar c = text[i];
    if (c == kEditable) {
      size_t run = i;
      while (run < n && text[run] == kEditable) ++run;
      sLONG count = sLONG(run - i);
      VEditFilterGroupMask* group = AddGroup();
      group->fStart = next;
      group->fEnd = next + count - 1;
      group->fPlaceholder = placeholder;
      group->fClassMode = classMode;
      group->fAllowed = allowed;
      group->fUpperCase = upperCase;
      for (sLONG k = 0; k < count; ++k) outDisplay.AppendUniChar(placeholder);
      next += count;
      i = run;
    } else if (c == u'!') {
      if (i + 1 < n) placeholder = text[i + 1];
      i += 2;
    } else if (c == u'&' || c == u'~') {
      if (i + 1 >= n) {
        ++i;
        continue;
      }
      upperCase = c == u'~';
      UniChar kind = text[i + 1];
      i += 2;
      switch (kind) {
        case u'9':
          SetClass(allowed, classMode, {{u'0', u'9'}});
          break;
        case u'A':
          SetClass(allowed, classMode, {{u'A', u'Z'}});
          break;
        case u'a':
          SetClass(allowed, classMode, {{u'A', u'Z'}, {u'a', u'z'}});
          break;
        case u'@':
          SetClass(allowed, classMode, {{u'0', u'9'}, {u'A', u'Z'}, {u'a', u'z'}});
          break;
        case u'"': {
          allowed.reset();
          classMode = 0;
          bool elementStarts = true, rangePending = false;
          UniChar last = 0;
          for (; i < n && text[i] != u'"'; ++i) {
            UniChar m = text[i];
            if (m == u';') {
              elementStarts = true;
              rangePending = false;
            } else if (m == u'-' && !elementStarts) {
              rangePending = true;
            } else {
              if (rangePending) {
                if (last <= m) AddRange(allowed, last, m);
                rangePending = false;
                elementStarts = true;
              } else {
                allowed.set(m);
                last = m;
                elementStarts = false;
              }
              classMode = 1;
            }
          }
          if (i < n) ++i;  // the closing quote
          break;
        }
        case kEditable:
          --i;  // the '#' starts a group
          break;
        default:
          break;
      }
    } else {
      size_t run = i;
      while (run < n && !IsMaskSyntax(text[run])) ++run;
      VEditFilterGroupMask* group = AddGroup();
      group->fLiteral = true;
      group->fLiteralText = VString(text.substr(i, run - i));
      group->fStart = next;
      group->fEnd = next + sLONG(run - i) - 1;
      outDisplay += group->fLiteralText;
      next += sLONG(run - i);
      i = run;
    }
  }
  if (fGroups.empty()) {
    VEditFilterGroupMask* group = AddGroup();
    group->fClassMode = classMode;
    group->fAllowed = allowed;
    group->fUpperCase = upperCase;
  }
}

VEntryFilterMask* NewEntryFilterMask(const VString& filter, VDBLanguageContext* context, VString& outDisplay,
                                     sLONG valueKind) {
  auto* mask = new (std::nothrow) VEntryFilterMask();
  if (mask) mask->Parse(filter, context, outDisplay, valueKind);
  return mask;
}

bool IsPositional(const VEntryFilterMask* mask) {
  return mask && !mask->IsEmpty() && !(mask->CountGroups() == 1 && mask->GetGroup(0)->fStart < 0);
}

sLONG GetEditableLength(const VEntryFilterMask* mask) {
  if (!IsPositional(mask)) return -1;
  sLONG length = 0;
  Groups groups{mask};
  for (sLONG i = 0; i < groups.Count(); ++i)
    if (!groups[i].fLiteral) length += groups[i].fEnd - groups[i].fStart + 1;
  return length;
}

sLONG ExtractValue(const VEntryFilterMask* mask, const VString& display, VString& outValue) {
  if (!IsPositional(mask)) {
    outValue = display;
    return outValue.GetLength();
  }
  outValue.Clear();
  Groups groups{mask};
  for (sLONG i = 0; i < groups.Count(); ++i) {
    if (groups[i].fLiteral) continue;
    for (sLONG p = groups[i].fStart; p <= groups[i].fEnd && p < display.GetLength(); ++p)
      outValue.AppendUniChar(display[p]);
  }
  return outValue.GetLength();
}

void EnterText(const VEntryFilterMask* mask, VString& display, sLONG& start, sLONG& end, const VString& typed,
               sLONG direction) {
  if (!mask || mask->IsEmpty()) return;
  sLONG length = display.GetLength();
  start = std::clamp<sLONG>(start, 0, length);
  end = std::clamp<sLONG>(end, 0, length);
  if (end < start) std::swap(start, end);
  if (!IsPositional(mask)) {
    EnterFilteredText(*mask->GetGroup(0), display, start, end, typed);
    return;
  }

  Groups groups{mask};
  sLONG e = start, i = 0, last = -1;
  sLONG typedLength = typed.GetLength();
  UniChar* chars = display.GetCPointerForWrite(length);
  for (sLONG g = groups.At(e); g >= 0 && g < groups.Count() && (i < typedLength || e < end); ++g) {
    const VEditFilterGroupMask& group = groups[g];
    if (group.fLiteral) {
      // Typed characters equal to the literal's are taken as the literal.
      sLONG li = std::max<sLONG>(e - group.fStart, 0);
      const VString& literal = group.fLiteralText;
      while (i < typedLength && li < literal.GetLength() && SameLiteralCharacter(literal[li], typed[i])) ++i, ++li;
      e = group.fEnd + 1;
      continue;
    }
    while ((i < typedLength || e < end) && e <= group.fEnd) {
      if (typedLength == 0) {
        if (e < length) chars[e] = group.fPlaceholder;
        last = e++;
      } else if (i < typedLength) {
        UniChar c = typed[i++];
        if (group.fUpperCase) c = ToUpper(c);
        if (!group.IsAllowed(c)) continue;
        if (e < length) chars[e] = c;
        last = e++;
      } else {
        end = e;
      }
    }
  }
  display.Validate(length);

  if (last >= 0) {
    if (direction > 0) {
      start = end = last + 1;
    } else if (direction < 0) {
      start = last - 1;
      end = last + 1;
    } else {
      start = last;
      end = last + 1;
    }
  }
  AdjustSelection(mask, start, end, last >= 0 ? direction : 0);
}

bool AdjustSelection(const VEntryFilterMask* mask, sLONG& start, sLONG& end, sLONG direction) {
  if (!IsPositional(mask)) return true;
  Groups groups{mask};
  sLONG firstEditable = groups.FirstEditable(), lastEditable = groups.LastEditable();
  if (firstEditable < 0) return false;
  bool reversed = end < start;
  sLONG p = reversed ? start - 1 : start;
  sLONG g = groups.At(p);
  if (g >= 0 && groups[g].fLiteral) {
    if (direction < 0) {
      sLONG before = groups.EditableBefore(g);
      p = before >= 0 ? groups[before].fEnd : groups[firstEditable].fStart;
    } else {
      sLONG after = groups.EditableAfter(g);
      p = after >= 0 ? groups[after].fStart : groups[lastEditable].fEnd;
    }
  } else if (g < 0) {
    p = p < groups[firstEditable].fStart ? groups[firstEditable].fStart : groups[lastEditable].fEnd + 1;
  }
  if (reversed) {
    end = p;
    start = p + 1;
  } else {
    start = p;
    end = p + 1;
  }
  return true;
}
