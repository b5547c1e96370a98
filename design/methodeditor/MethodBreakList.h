#pragma once
// The break points of the methods being edited, kept in their database's debugger break list
// (lines here are 0-based document lines, the list's are 1-based). One object serves every
// editor: it finds the list through each call's code, so that no editor's closing can leave it
// pointing at a list that is gone.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "design/methodeditor/VLegacyLanguageSyntax.h"

class ABreakManager;
class CodeEditorDocument;
class IQzLanguageDatabase;

class MethodBreakList : public ISyntaxBreakpoints {
 public:
  // The list of a database (null: none, and nothing is done).
  using Finder = std::function<ABreakManager*(IQzLanguageDatabase*)>;
  explicit MethodBreakList(Finder finder = {});
  // The one the editors share: the list of the database's debugger.
  static MethodBreakList& Get();

  nexa::sLONG AddBreakAtLine(VCodeDescriptor* code, nexa::sLONG line) override;
  void RemoveBreakAtLine(VCodeDescriptor* code, nexa::sLONG line) override;
  bool GetBreakState(VCodeDescriptor* code, nexa::sLONG identifier) const override;
  // Kept until Refresh, which moves every kept break at once.
  bool SetBreakLine(VCodeDescriptor* code, nexa::sLONG identifier, nexa::sLONG line) override;
  void ShiftBreaks(VCodeDescriptor* code, nexa::sLONG line, nexa::sLONG delta) override;
  void Refresh(VCodeDescriptor* code) override;

  // The identifier of the break on the line, 0 when none.
  nexa::sLONG NumberAt(VCodeDescriptor* code, nexa::sLONG line) const;
  // The method's breaks as document lines (line -> identifier).
  std::map<nexa::sLONG, nexa::sLONG> MarksOf(VCodeDescriptor* code) const;

 private:
  ABreakManager* ManagerOf(VCodeDescriptor* code) const;
  Finder fFinder;
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fPendingMoves;
};

// The breaks follow the document's marks after an edit: a mark the edit dropped (its line was
// removed) removes its break; a mark that moved moves its break. `shown` holds the marks as
// last followed (line -> identifier) and becomes the document's.
void FollowBreakMarks(ISyntaxBreakpoints& breaks, VCodeDescriptor* code, const CodeEditorDocument& document,
                      std::map<nexa::sLONG, nexa::sLONG>& shown);
