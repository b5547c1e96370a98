#pragma once
// The method editor's search: one set of settings for the program's run (the texts, the recent
// ones, whole word, case, direction), shared by every editor window, and the search itself over a
// code editor document.
#include <vector>

#include "platform/fundus/VString.h"

class CodeEditorDocument;

class MethodEditorSearch {
 public:
  static constexpr int kMaxRecent = 15;

  static MethodEditorSearch& Get();

  // What an accepted find (or find-and-replace) asks: the texts become the current ones, and
  // each, when not empty and new, goes at the end of its recent list (the oldest leaves past
  // 15). False, and nothing changes, for an empty find text.
  bool Accept(const nexa::VString& find, const nexa::VString* replace = nullptr);
  const nexa::VString& GetFindText() const { return fFind; }
  const nexa::VString& GetReplaceText() const { return fReplace; }
  // Oldest first.
  const std::vector<nexa::VString>& GetRecentFindTexts() const { return fRecentFind; }
  const std::vector<nexa::VString>& GetRecentReplaceTexts() const { return fRecentReplace; }
  bool fWholeWord = false;
  bool fCaseSensitive = false;
  nexa::sLONG fDirection = 1;  // 1 down, -1 up

  // The next match from the selection in the direction, around the end of the text; selects it.
  // False when the text holds none.
  bool FindNext(CodeEditorDocument& document) const;
  // The selection, when it is a match, becomes the replace text; then the next match is found.
  bool ReplaceAndFindNext(CodeEditorDocument& document) const;
  // Every match replaced, from the start; how many. Nothing in a read-only document.
  nexa::sLONG ReplaceAll(CodeEditorDocument& document) const;
  // Where the find text stands in the line from `from` (-1 for none), with the settings.
  nexa::sLONG FindInLine(const nexa::VString& line, nexa::sLONG from, bool backwards) const;
  void Reset();

 private:
  bool Matches(const nexa::VString& line, nexa::sLONG at) const;

  nexa::VString fFind, fReplace;
  std::vector<nexa::VString> fRecentFind, fRecentReplace;
};
