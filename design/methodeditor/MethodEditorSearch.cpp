#include "design/methodeditor/MethodEditorSearch.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "platform/components/CodeEditorDocument.h"
#include "design/methodeditor/MethodEditorCompletion.h"

using namespace nexa;

namespace {

// A variable's "$" counts as part of its name.
bool IsWordChar(UniChar c) { return c == u'$' || IsMethodNameChar(c); }

void Remember(std::vector<VString>& recent, const VString& text) {
  if (text.IsEmpty() || std::find(recent.begin(), recent.end(), text) != recent.end()) return;
  if (recent.size() >= size_t(MethodEditorSearch::kMaxRecent)) recent.erase(recent.begin());
  recent.push_back(text);
}

}  // namespace

MethodEditorSearch& MethodEditorSearch::Get() {
  static MethodEditorSearch search;
  return search;
}

void MethodEditorSearch::Reset() { *this = MethodEditorSearch(); }

bool MethodEditorSearch::Accept(const VString& find, const VString* replace) {
  if (find.IsEmpty()) return false;
  fFind = find;
  Remember(fRecentFind, find);
  if (replace) {
    fReplace = *replace;
    Remember(fRecentReplace, *replace);
  }
  return true;
}

bool MethodEditorSearch::Matches(const VString& line, sLONG at) const {
  const sLONG length = fFind.GetLength();
  if (length == 0 || at < 0 || at + length > line.GetLength()) return false;
  for (sLONG i = 0; i < length; ++i) {
    UChar32 a = line[at + i], b = fFind[i];
    if (!fCaseSensitive) {
      a = u_foldCase(a, U_FOLD_CASE_DEFAULT);
      b = u_foldCase(b, U_FOLD_CASE_DEFAULT);
    }
    if (a != b) return false;
  }
  if (!fWholeWord) return true;
  return (at == 0 || !IsWordChar(line[at - 1])) && (at + length == line.GetLength() || !IsWordChar(line[at + length]));
}

sLONG MethodEditorSearch::FindInLine(const VString& line, sLONG from, bool backwards) const {
  if (backwards) {
    for (sLONG at = std::min(from, line.GetLength() - fFind.GetLength()); at >= 0; --at)
      if (Matches(line, at)) return at;
    return -1;
  }
  for (sLONG at = std::max<sLONG>(from, 0); at + fFind.GetLength() <= line.GetLength(); ++at)
    if (Matches(line, at)) return at;
  return -1;
}

bool MethodEditorSearch::FindNext(CodeEditorDocument& document) const {
  if (fFind.IsEmpty()) return false;
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  const sLONG count = document.GetLineCount();
  const bool up = fDirection < 0;
  // Every line once, the one of the selection again at the end (its part before the selection).
  for (sLONG step = 0; step <= count; ++step) {
    const sLONG line = up ? ((startLine - step) % count + count) % count : (endLine + step) % count;
    const VString& text = document.GetLine(line).text;
    sLONG from = up ? text.GetLength() : 0;
    if (step == 0) from = up ? startPosition - 1 : endPosition;
    const sLONG at = FindInLine(text, from, up);
    if (at >= 0) {
      document.SelectRange(at, at + fFind.GetLength(), line, line, true);
      return true;
    }
  }
  return false;
}

bool MethodEditorSearch::ReplaceAndFindNext(CodeEditorDocument& document) const {
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document.GetSelection(startPosition, endPosition, startLine, endLine);
  if (startLine == endLine && Matches(document.GetLine(startLine).text, startPosition) &&
      endPosition - startPosition == fFind.GetLength())
    document.ReplaceSelection(fReplace, false);
  return FindNext(document);
}

sLONG MethodEditorSearch::ReplaceAll(CodeEditorDocument& document) const {
  if (fFind.IsEmpty() || document.IsReadOnly()) return 0;
  sLONG replaced = 0;
  for (sLONG line = 0; line < document.GetLineCount(); ++line) {
    // Past each replacement: a replace text holding the find text is not replaced again.
    for (sLONG at = FindInLine(document.GetLine(line).text, 0, false); at >= 0;
         at = FindInLine(document.GetLine(line).text, at + fReplace.GetLength(), false)) {
      document.SelectRange(at, at + fFind.GetLength(), line, line, false);
      document.ReplaceSelection(fReplace, false);
      ++replaced;
    }
  }
  return replaced;
}
