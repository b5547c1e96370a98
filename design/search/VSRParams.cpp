#include "design/search/VSRParams.h"

#include <unicode/uchar.h>

#include "design/methodeditor/MethodEditorSearch.h"
#include "design/search/VSRObject.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VString;

namespace {

bool IsWordChar(nexa::UniChar c) { return c == u'_' || u_isalnum(c); }

const nexa::VCollator* Collator(const nexa::VIntlMgr* intl) {
  const nexa::VIntlMgr* mgr = intl ? intl : nexa::VIntlMgr::GetDefaultMgr();
  return mgr ? mgr->GetCollator() : nullptr;
}

uLONG Strictness(bool caseSensitive) {
  return caseSensitive ? uLONG(nexa::COLLATOR_CASE | nexa::COLLATOR_DIACRITICS) : uLONG(nexa::COLLATOR_DIACRITICS);
}

bool IsLike(const nexa::VCollator* collator, const VString& text, const VString& pattern, bool caseSensitive) {
  if (!collator) return text.EqualToString(pattern, caseSensitive);
  return collator->Compare(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(),
                           Strictness(caseSensitive) | nexa::COLLATOR_LIKE) == nexa::CR_EQUAL;
}

std::vector<SRMatch> FindWith(const nexa::VCollator* collator, const VString& text, const VString& pattern,
                              sLONG mode, bool caseSensitive) {
  std::vector<SRMatch> found;
  if (mode == kSROperatorAny) {
    if (!text.IsEmpty()) found.emplace_back(0, text.GetLength());
    return found;
  }
  if (mode == kSROperatorIs) {
    if (IsLike(collator, text, pattern, caseSensitive)) found.emplace_back(0, text.GetLength());
    return found;
  }
  if (pattern.IsEmpty() || text.IsEmpty() || mode < kSROperatorWholeWord || mode > kSROperatorEndsWith) return found;
  if (mode == kSROperatorEndsWith) {
    // Compare the tail itself: the last of a run of non-overlapping matches can stop short of the end
    // ("aaa" holds "aa" only at 0).
    const sLONG at = text.GetLength() - pattern.GetLength();
    if (at < 0) return found;
    const VString tail(text.GetCPointer() + at, pattern.GetLength());
    const bool same = collator ? collator->Compare(tail.GetCPointer(), tail.GetLength(), pattern.GetCPointer(),
                                                   pattern.GetLength(), Strictness(caseSensitive)) == nexa::CR_EQUAL
                               : caseSensitive ? tail.EqualToStringRaw(pattern) : tail.EqualToString(pattern);
    if (same) found.emplace_back(at, pattern.GetLength());
    return found;
  }
  std::vector<SRMatch> all;
  if (collator) {
    collator->FindAllStrings(text.GetCPointer(), text.GetLength(), 0, pattern.GetCPointer(), pattern.GetLength(),
                             Strictness(caseSensitive), 0x7FFFFFFF, all);
  } else {
    for (sLONG at = text.FindRawString(pattern); at > 0; at = text.FindRawString(pattern, at + pattern.GetLength()))
      all.emplace_back(at - 1, pattern.GetLength());
  }
  for (const SRMatch& m : all) {
    const sLONG end = m.first + m.second;
    switch (mode) {
      case kSROperatorWholeWord:
        if ((m.first == 0 || !IsWordChar(text[m.first - 1])) && (end >= text.GetLength() || !IsWordChar(text[end])))
          found.push_back(m);
        break;
      case kSROperatorContains: found.push_back(m); break;
      case kSROperatorBeginsWith:
        if (m.first == 0) found.push_back(m);
        break;
      case kSROperatorEndsWith:
        if (end == text.GetLength()) found.assign(1, m);
        break;
      default: break;
    }
    if (mode == kSROperatorBeginsWith && !found.empty()) break;
  }
  return found;
}

void ReplaceMatches(VString& text, const std::vector<SRMatch>& matches, const VString& replacement) {
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) text.Replace(replacement, it->first + 1, it->second);
}

nexa::VRefPtr<VSRParams>& GlobalParams() {
  static nexa::VRefPtr<VSRParams> params;
  return params;
}

}  // namespace

std::vector<SRMatch> FindAllMatches(const VString& text, const VString& pattern, sLONG mode, bool caseSensitive) {
  return FindWith(Collator(nullptr), text, pattern, mode, caseSensitive);
}

VSRParams::VSRParams() : fIntlMgr(nexa::VIntlMgr::GetDefaultMgr()) {
  fFlags[kSRInForms] = true;
  fFlags[kSRInMethods] = true;
}

VSRParams::VSRParams(const VSRParams& other) : nexa::VRefCountable(), fIntlMgr(nexa::VIntlMgr::GetDefaultMgr()) {
  CopyFrom(other);
}

VSRParams::~VSRParams() = default;

void VSRParams::CopyFrom(const VSRParams& other) {
  fOperator = other.fOperator;
  fText = other.fText;
  fDateOperator = other.fDateOperator;
  fDate = other.fDate;
  fFolder = other.fFolder;
  fSearchType = other.fSearchType;
  fReplacing = other.fReplacing;
  fReplacementText = other.fReplacementText;
  for (sLONG i = 0; i < kSRFlagCount; ++i) fFlags[i] = other.fFlags[i];
  fObjects = other.fObjects;
}

bool VSRParams::IsSameAs(const VSRParams& other) const {
  if (fOperator != other.fOperator || !fText.EqualToStringRaw(other.fText) || fDateOperator != other.fDateOperator ||
      fDate != other.fDate || fFolder != other.fFolder || fSearchType != other.fSearchType)
    return false;
  for (sLONG i = 0; i < kSRFlagCount; ++i)
    if (fFlags[i] != other.fFlags[i]) return false;
  if (fObjects.size() != other.fObjects.size()) return false;
  for (size_t i = 0; i < fObjects.size(); ++i)
    if (fObjects[i].Get() != other.fObjects[i].Get()) return false;
  return true;
}

void VSRParams::SetFlags(uLONG flags) {
  // Bit 31 is unused and formats and filters have no bit: a flags word never selects them.
  for (sLONG bit = 0; bit < 31; ++bit) fFlags[bit] = (flags >> bit) & 1;
  fFlags[kSRFormatsAndFilters] = false;
}

uLONG VSRParams::GetFlags() const {
  uLONG flags = 0;
  for (sLONG bit = 0; bit < 31; ++bit)
    if (fFlags[bit]) flags |= uLONG(1) << bit;
  return flags;
}

std::vector<SRMatch> VSRParams::FindAll(const VString& text) const {
  return FindWith(Collator(fIntlMgr), text, fText, fOperator, fFlags[kSRCaseSensitive]);
}

bool VSRParams::Matches(const VString& text) const {
  const nexa::VCollator* collator = Collator(fIntlMgr);
  const bool strict = fFlags[kSRCaseSensitive];
  switch (fOperator) {
    case kSROperatorAny: return true;
    case kSROperatorIs: return IsLike(collator, text, fText, strict);
    case kSROperatorWholeWord:
    case kSROperatorContains:
    case kSROperatorBeginsWith:
    case kSROperatorEndsWith: return !FindAll(text).empty();
    default: return false;
  }
}

bool VSRParams::ReplaceIn(VString& text) const {
  switch (fOperator) {
    case kSROperatorIs:
      if (!Matches(text)) return false;
      text = fReplacementText;
      return true;
    case kSROperatorWholeWord: return ReplaceAll(text) > 0;
    case kSROperatorContains:
    case kSROperatorBeginsWith:
    case kSROperatorEndsWith: {
      std::vector<SRMatch> found = FindAll(text);
      if (found.empty()) return false;
      found.resize(1);
      ReplaceMatches(text, found, fReplacementText);
      return true;
    }
    default: return false;
  }
}

sLONG VSRParams::ReplaceAll(VString& text) const {
  if (fOperator == kSROperatorAny) return 0;
  const std::vector<SRMatch> found = FindAll(text);
  ReplaceMatches(text, found, fReplacementText);
  return sLONG(found.size());
}

VSRParams* InitGlobalSearchParams() {
  if (!GlobalParams()) {
    GlobalParams() = nexa::VRefPtr<VSRParams>::Adopt(new VSRParams());
    SetGlobalSearchParams(kSRTypeText, kSROperatorContains, VString(), kSRDateAny, 0, 0, true, true, false);
  }
  return GlobalParams().Get();
}

VSRParams* GetGlobalSearchParams() { return InitGlobalSearchParams(); }

void SetGlobalSearchParams(uLONG searchType, sLONG op, const VString& text, uLONG dateOperator, sLONG julianDay,
                           sLONG folder, bool inForms, bool inMethods, bool caseSensitive) {
  if (!GlobalParams()) GlobalParams() = nexa::VRefPtr<VSRParams>::Adopt(new VSRParams());
  VSRParams& p = *GlobalParams();
  // The method editor's find dialog shares the text and the case choice.
  MethodEditorSearch& shared = MethodEditorSearch::Get();
  shared.Accept(text);
  shared.fCaseSensitive = caseSensitive;
  p.fSearchType = searchType;
  p.fOperator = searchType == kSRTypeFormula ? kSROperatorIs : op;
  p.fText = text;
  p.fDateOperator = dateOperator;
  p.fDate = dateOperator == kSRDateAny ? 0 : julianDay;
  p.fFolder = folder;
  p.fFlags[kSRCaseSensitive] = caseSensitive;
  p.fFlags[kSRInForms] = inForms;
  p.fFlags[kSRInMethods] = inMethods;
  p.fFlags[kSRFormNames] = p.fFlags[kSRProjectMethodNames] = p.fFlags[kSRMenuItemMethods] = false;
  for (sLONG f = kSRMenuItemTitles; f < kSRFlagCount; ++f)
    if (f != kSRUnusedMethods && f != kSRUnusedGlobalVariables && f != kSRUnusedLocalVariables) p.fFlags[f] = false;
  auto set = [&p](std::initializer_list<SRFlag> flags) {
    for (SRFlag f : flags) p.fFlags[f] = true;
  };
  switch (searchType) {
    case kSRTypeFormula: set({kSRUserStartupMethods}); break;
    case kSRTypeVariable: set({kSRVariables}); break;
    case kSRTypeStructure: set({kSRTableNames, kSRFieldNames}); break;
    case kSRTypeFormObject: set({kSRObjectNames}); break;
    case kSRTypeComment: set({kSRComments}); break;
    case kSRTypeMethod: set({kSRProjectMethodNames, kSRMenuItemMethods, kSRUserStartupMethods}); break;
    case kSRTypeText:
      for (SRFlag f : {kSRMenuItemTitles, kSRMenuBarNames, kSRUnnamed8, kSRListItems, kSRListNames, kSRUnnamed11,
                       kSRComments, kSRVariables, kSRTableNames, kSRFieldNames, kSRObjectTexts, kSRObjectNames,
                       kSRTipTexts, kSRTipNames, kSRObjectTips, kSRFormatsAndFilters, kSRPictureNames,
                       kSRObjectPictures})
        p.fFlags[f] = true;
      p.fFlags[kSRProjectMethodNames] = inMethods;
      set({kSRMenuItemMethods, kSRObjectStyleSheets, kSRUserStartupMethods, kSRFormNames});
      break;
    case kSRTypeObject:
      set({kSRProjectMethodNames, kSRVariables, kSRTableNames, kSRFieldNames, kSRObjectTexts, kSRMenuItemMethods,
           kSRConstants, kSRPluginCommands, kSRCommands, kSRUserStartupMethods});
      break;
    case kSRTypeForm: set({kSRObjectTexts, kSRFormNames}); break;
    case kSRTypeConstant: set({kSRConstants}); break;
    case kSRTypeString: set({kSRObjectTexts}); break;
    case kSRTypeCommand: set({kSRCommands}); break;
    case kSRTypePlugin: set({kSRPluginCommands}); break;
    case kSRTypeAny: set({kSRProjectMethodNames, kSRFormNames, kSRListNames, kSRPictureNames, kSRMenuBarNames}); break;
    default: break;
  }
}

uLONG SearchTypeOfKey(const VString& key) {
  static const std::pair<const char*, uLONG> kKeys[] = {
      {"text", kSRTypeText},         {"comment", kSRTypeComment},   {"formula", kSRTypeFormula},
      {"object", kSRTypeObject},     {"method", kSRTypeMethod},     {"form", kSRTypeForm},
      {"structure", kSRTypeStructure}, {"variable", kSRTypeVariable}, {"constant", kSRTypeConstant},
      {"string", kSRTypeString},     {"command", kSRTypeCommand},   {"plugin", kSRTypePlugin},
      {"", kSRTypeAny}};
  for (const auto& [name, type] : kKeys)
    if (key.EqualToStringRaw(VString(name))) return type;
  return kSRTypeText;
}

void AcceptGlobalSearchChoices(const SRDialogChoices& c) {
  const uLONG type = SearchTypeOfKey(c.typeKey);
  sLONG op = kSROperatorContains;
  if (type == kSRTypeAny) {
    op = kSROperatorAny;
  } else if (type != kSRTypeFormula) {
    // Text and comment searches offer whole words second; the others offer "is" first.
    static const sLONG kTextChoices[] = {kSROperatorContains, kSROperatorWholeWord, kSROperatorBeginsWith,
                                         kSROperatorEndsWith};
    static const sLONG kNameChoices[] = {kSROperatorIs, kSROperatorContains, kSROperatorBeginsWith,
                                         kSROperatorEndsWith};
    const bool textual = type == kSRTypeText || type == kSRTypeComment;
    if (c.comparison >= 1 && c.comparison <= 4) op = (textual ? kTextChoices : kNameChoices)[c.comparison - 1];
  }
  AddToFindHistory(c.text);
  static const uLONG kDates[] = {kSRDateOn, kSRDateBefore, kSRDateAfter, kSRDateNotOn};
  const uLONG dateOperator = c.dateChoice >= 2 && c.dateChoice <= 5 ? kDates[c.dateChoice - 2] : kSRDateAny;
  SetGlobalSearchParams(type, op, c.text, dateOperator, c.julianDay, c.folder, c.inForms, c.inMethods, c.caseSensitive);
}

const std::vector<VString>& GetFindHistory() { return MethodEditorSearch::Get().GetRecentFindTexts(); }

void AddToFindHistory(const VString& text) {
  if (text.IsEmpty()) return;
  // Accept makes the text the current find text too, which the dialog's acceptance does anyway.
  MethodEditorSearch::Get().Accept(text);
}
