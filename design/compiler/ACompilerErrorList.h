#pragma once
// The errors and warnings of the last compiler run, grouped by method in a hierarchical list.
// The compiler process adds entries (they wait in a queue); the design process flushes them into
// the list, where each method has one top item and each entry one child.
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VTree;
class VTreeItem;

class ACompilerError : public nexa::VObject {
 public:
  ACompilerError(nexa::sLONG methodRef, nexa::sLONG line, const nexa::VString& message, const nexa::VString& methodName,
                 nexa::sLONG isError)
      : fMethodRef(methodRef), fLine(line), fMessage(message), fMethodName(methodName), fIsError(isError) {}

  // Same method, line, kind and message (compared exactly).
  bool IsSameAs(const ACompilerError& other) const;

  nexa::sLONG fMethodRef;  // -1: no method
  nexa::sLONG fLine;
  nexa::VString fMessage;
  nexa::VString fMethodName;
  nexa::sLONG fIsError;  // 0 warning
};

class ACompilerErrorList : public nexa::VObject {
 public:
  ACompilerErrorList();
  ~ACompilerErrorList() override;

  // Takes the entry (deleted at once when an identical one is pending).
  void AddError(ACompilerError* entry);
  void Clear();
  // Moves the pending entries of the shown kinds into the list; answers the change counter.
  nexa::sLONG Flush();
  // Takes the entries of one kind back out of the list; answers the number of top items left.
  nexa::sLONG HideKind(bool warnings);
  void SetShowErrors(bool show);
  void SetShowWarnings(bool show);
  bool GetShowErrors() const { return fShowErrors; }
  bool GetShowWarnings() const { return fShowWarnings; }

  void GetMethodErrors(nexa::sLONG methodRef, std::vector<nexa::VString>& messages, std::vector<nexa::sLONG>& lines,
                       std::vector<bool>& kinds);
  ACompilerError* FindNextMethodError(nexa::sLONG methodRef);
  ACompilerError* FindFirstErrorAfter(nexa::sLONG methodRef);
  ACompilerError* NextError();
  ACompilerError* PreviousError();
  void SelectError(ACompilerError* entry, bool selectInList);

  // The errors file: UTF-8, CR LF, the shown entries by method. Answers 0 or the errno of the
  // failure; the file is replaced as a whole (a crash leaves the old one or the new one).
  nexa::sLONG WriteXml(const std::filesystem::path& file);

  nexa::sLONG GetErrorCount() const { return fErrorCount; }
  nexa::sLONG GetWarningCount() const { return fWarningCount; }
  nexa::sLONG GetChangeCounter() const { return fChangeCounter; }
  ACompilerError* GetCurrent() const { return fCurrent; }
  VTree* GetList() const { return fList; }
  size_t CountPending() const { return fPending.size(); }
  // Whether the list holds an error, or a warning while warnings are shown.
  bool HasSomethingToShow() const;

 private:
  VTreeItem* FindMethodItem(nexa::sLONG methodRef, nexa::sLONG* outPosition) const;
  void LocateEntry(const ACompilerError* entry, nexa::sLONG* outItem, nexa::sLONG* outChild) const;
  static void UpdateItemReference(VTreeItem* item);

  VTree* fList;  // owned (retained)
  std::deque<ACompilerError*> fPending;  // owned
  nexa::sLONG fErrorCount = 0;
  nexa::sLONG fWarningCount = 0;
  bool fShowErrors = true;
  bool fShowWarnings = true;
  nexa::sLONG fChangeCounter = 0;
  ACompilerError* fCurrent = nullptr;  // not owned
};
