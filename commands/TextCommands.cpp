// Text commands. Positions and lengths count UTF-16 units from 1.
#include <climits>
#include <utility>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/pictor/VPicture.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

VString TextParameter(const CommandCall& call, sLONG n) {
  VString text;
  GetTextParameter(call, n, text);
  return text;
}

// Code-unit search from `start`; 0 when not found.
sLONG FindExact(const VString& text, const VString& pattern, sLONG start) {
  return text.FindRawString(pattern, start);
}

}  // namespace

void DoChangeCase(CommandCall& call, sLONG selector) {
  VString text = TextParameter(call, 1);
  if (selector == 1)
    text.ToUpperCase();
  else
    text.ToLowerCase();
  SetTextResult(call, text);
}

void DoPosition(CommandCall& call, sLONG) {
  VString pattern = TextParameter(call, 1), text = TextParameter(call, 2);
  sLONG start = 1;
  bool exact = false, wantLength = false;
  if (call.parameterCount >= 3) {
    if (IsStarParameter(call, 3))
      exact = true;
    else
      start = GetLongParameter(call, 3);
  }
  if (call.parameterCount >= 4) {
    if (IsStarParameter(call, 4)) {
      exact = true;
    } else {
      wantLength = true;
      exact = exact || IsStarParameter(call, 5);
    }
  }
  if (pattern.GetLength() == 0 || text.GetLength() == 0) {
    SetLongResult(call, 0);
    return;
  }
  if (start < 1) start = 1;
  sLONG found = 0, length = 0;
  if (start <= text.GetLength()) {
    if (exact) {
      found = FindExact(text, pattern, start);
      length = found ? pattern.GetLength() : 0;
    } else {
      found = text.Find(pattern, start, false, &length);
      if (!found) length = 0;
    }
  }
  if (wantLength) SetLongParameter(call, 4, length);
  SetLongResult(call, found);
}

void DoLength(CommandCall& call, sLONG) { SetLongResult(call, TextParameter(call, 1).GetLength()); }

void DoCharacterCode(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1);
  SetLongResult(call, text.GetLength() ? sLONG(text[0]) : 0);
}

void DoCharacter(CommandCall& call, sLONG) {
  sLONG code = GetLongParameter(call, 1);
  VString text;
  if (code >= 0 && code <= 0xFFFD) text.AppendUniChar(nexa::UniChar(code));
  SetTextResult(call, text);
}

void DoSubstring(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1);
  sLONG length = text.GetLength();
  sLONG start = GetLongParameter(call, 2);
  sLONG count = call.parameterCount >= 3 ? GetLongParameter(call, 3) : length;
  if (start < 1) start = 1;
  VString out;
  if (start <= length) {
    sLONG available = length - start + 1;
    if (count > available) count = available;
    if (count > 0) out = text.GetSubString(start, count);
  }
  SetTextResult(call, out);
}

void DoInsertText(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1), inserted = TextParameter(call, 2);
  sLONG position = GetLongParameter(call, 3);
  if (inserted.GetLength()) {
    if (position < 1) position = 1;
    if (position > text.GetLength())
      text.AppendString(inserted);
    else
      text.Insert(inserted, position);
  }
  SetTextResult(call, text);
}

void DoDeleteText(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1);
  sLONG position = GetLongParameter(call, 2), count = GetLongParameter(call, 3);
  sLONG length = text.GetLength();
  if (position < 1) position = 1;
  if (count < 0) count = 0;
  if (position <= length && count > 0) {
    if (count > length - position + 1) count = length - position + 1;
    text.Remove(position, count);
  }
  SetTextResult(call, text);
}

void DoOverwriteText(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1), replacement = TextParameter(call, 2);
  sLONG position = GetLongParameter(call, 3);
  if (position >= 1 && position <= text.GetLength()) {
    sLONG count = replacement.GetLength();
    if (count > text.GetLength() - position + 1) count = text.GetLength() - position + 1;
    text.Replace(replacement.GetSubString(1, count), position, count);
  }
  SetTextResult(call, text);
}

void DoReplaceText(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1), old = TextParameter(call, 2), replacement = TextParameter(call, 3);
  sLONG count = INT_MAX;
  bool exact = false;
  if (call.parameterCount >= 4) {
    if (IsStarParameter(call, 4)) {
      exact = true;
    } else {
      count = GetLongParameter(call, 4);
      exact = IsStarParameter(call, 5);
    }
  }
  if (old.GetLength() && old.GetLength() <= text.GetLength() && count > 0) {
    // The result is built as the text is read, so each match costs its own length, not the
    // text's: a long text with many matches stays linear.
    std::vector<std::pair<sLONG, sLONG>> matches;
    if (exact) {
      for (sLONG at = 1; sLONG(matches.size()) < count && (at = FindExact(text, old, at)) != 0; at += old.GetLength())
        matches.emplace_back(at, old.GetLength());
    } else if (const nexa::VIntlMgr* intl = nexa::VIntlMgr::GetCurrentMgr()) {
      intl->FindAllStrings(text, old, 1, false, count, matches);
    }
    VString result;
    sLONG position = 1;
    for (const auto& [found, length] : matches) {
      result.AppendUniChars(text.GetCPointer() + position - 1, found - position);
      result.AppendString(replacement);
      position = found + length;
    }
    if (position > 1) {
      result.AppendUniChars(text.GetCPointer() + position - 1, text.GetLength() - position + 1);
      text = result;
    }
  }
  SetTextResult(call, text);
}

// Texts are Unicode here: the legacy script transliteration has nothing to do.
void DoLegacyTextTransform(CommandCall& call, sLONG) { SetTextResult(call, TextParameter(call, 1)); }

namespace {

// The words of a text into the array parameter, in order; with the `*` each word once.
void FillKeywordArray(CommandCall& call, const VString& text) {
  bool distinct = IsStarParameter(call, 3);
  std::vector<nexa::VTextRange> ranges;
  if (const nexa::VIntlMgr* intl = nexa::VIntlMgr::GetCurrentMgr()) intl->GetWordBoundaries(text, ranges);
  std::vector<VString> words;
  for (const nexa::VTextRange& range : ranges) {
    VString word = text.GetSubString(range.fStart, range.fLength);
    bool known = false;
    for (size_t i = 0; distinct && !known && i < words.size(); ++i) known = words[i].EqualToString(word, false);
    if (!known) words.push_back(std::move(word));
  }
  SetTextArrayParameter(call, 2, words);
}

}  // namespace

void DoTextKeywords(CommandCall& call, sLONG) {
  VString text = TextParameter(call, 1);
  if (GetPendingLanguageErrorCode() == 0) FillKeywordArray(call, text);
}

void DoPictureKeywords(CommandCall& call, sLONG) {
  nexa::VPicture picture;
  DataSourceRef source(GetParameterDataSource(call, 1, true));
  if (!source || source->GetPicture(picture) != 0) {
    RaiseCallError(kCmdErrNotAPicture, call);
    return;
  }
  VString keywords;
  picture.GetKeywords(keywords);
  FillKeywordArray(call, keywords);
}

// Mac to Windows text, and back: texts are Unicode here, so there is no byte set to change.
void Command_463(CommandCall& call, sLONG) { SetTextResult(call, TextParameter(call, 1)); }
void Command_464(CommandCall& call, sLONG) { SetTextResult(call, TextParameter(call, 1)); }
