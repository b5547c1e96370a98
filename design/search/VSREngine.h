#pragma once
// One search over the whole design of the host database, in small steps: the database methods,
// project methods, methods named in users, triggers, project forms, table forms (one table after
// another, in descending order of table name), tables and fields, menu bars, pictures, tips,
// choice lists and filters, each phase first listing its objects by name and then handling one
// object per step. Matches become result objects (VSRObject), handed to a results list as they
// come. The same engine replaces over a result list, walks dependencies and finds unused
// methods and variables.
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "design/search/VSRObject.h"
#include "design/search/VSRParams.h"
#include "runtime/LegacyHandles.h"

class LayoutObject;
class VDBQzTableProxy;
class VQzDatabase;
class VQzDialog;
class VQzTokens;
class VTree;
class VTreeItem;
class VSRVariableInfo;

// Phases.
enum : nexa::sLONG {
  kSRPhaseNone = 0,
  kSRPhaseTables = 1,
  kSRPhaseTips = 2,
  kSRPhaseMenus = 3,
  kSRPhaseLists = 4,
  kSRPhaseTableForms = 5,
  kSRPhaseMethods = 6,
  kSRPhaseTriggers = 7,
  kSRPhasePictures = 8,
  kSRPhaseProjectForms = 9,
  kSRPhaseFilters = 10,
  kSRPhaseDatabaseMethods = 11,
  kSRPhaseDependencies = 12,
  kSRPhaseUsers = 13,
  kSRPhaseDone = 14,
  kSRPhaseReplacing = 20,
  kSRPhaseReplaced = 21,
};

// A variable name as written, its declaration when one was seen, and how often it was met.
class VSRVariableInfo : public nexa::VRefCountable {
 public:
  VSRVariableInfo(const nexa::VString& name, VSRVariableDeclaration* declaration)
      : fName(name), fDeclaration(declaration) {}
  nexa::VString fName;
  nexa::VRefPtr<VSRVariableDeclaration> fDeclaration;
  nexa::sLONG fCount = 1;
};

class VSREngine : public nexa::VObject {
 public:
  VSREngine(VQzDatabase* database, VSRParams* params, VQzDialog* dialog);
  ~VSREngine() override;
  VSREngine(const VSREngine&) = delete;
  VSREngine& operator=(const VSREngine&) = delete;

  void Start();
  void Step();
  bool IsDone() const { return fPhase == kSRPhaseDone; }
  // Results found since the last flush go into the list (none given: they are only kept).
  void FlushPendingResults(VTree* list);
  void UpdateStatusText();
  const nexa::VString& GetStatusText() const { return fStatus; }
  void AddResult(VSRObject* result);
  // Adds and drops the caller's reference.
  void AddResultAndRelease(VSRObject* result);

  // Runs the whole search without a window, until done or the task is dying; whether it ended.
  bool RunToEnd(VTree* list);
  // The longest step of the last RunToEnd, in microseconds (a step must fit the window's slice).
  nexa::sLONG8 GetLongestStepMicroseconds() const { return fLongestStep; }

  // --- replacing over a list ---
  void StartReplacing(VTree* list);
  void ReplaceNext();
  void ReplaceInResult(VSRObject* result);
  void EndReplacing();

  // --- results list items ---
  VTreeItem* FindOrAddListItem(VTree* list, VSRObject* result);
  // Removes the item's result from the counts and the list (its sub-items too), then the head
  // rows of that list that are left without hits or sub-items.
  void RemoveResultItem(VTreeItem* item);

  VQzDatabase* GetDatabase() const { return fDatabase; }
  VSRParams& GetParams() const { return *fParams; }
  VQzDialog* GetDialog() const { return fDialog; }
  void* GetDialogWindow() const;
  nexa::sLONG GetPhase() const { return fPhase; }
  nexa::sLONG GetOccurrenceCount() const { return fOccurrences; }
  nexa::sLONG GetReplacedCount() const { return fReplaced; }
  nexa::sLONG GetProgressPosition() const { return fProgress; }
  nexa::sLONG GetProgressMaximum() const { return fProgressMax; }
  const std::vector<nexa::VRefPtr<VSRObject>>& GetAllResults() const { return fAll; }
  bool HasPattern() const { return fPattern != nullptr; }
  VDBQzTableProxy* GetCurrentTable() const { return fCurrentTable; }

  // --- matching (the rules of the search) ---
  nexa::sLONG CountInTokenLine(Handle line, VDBQzTableProxy* table) const;
  nexa::sLONG CountFormulaInTokenLine(Handle line) const;
  bool PassesDateFilter(nexa::OsType kind, nexa::sLONG id) const;
  bool PassesFolderFilter(nexa::OsType kind, nexa::sLONG id) const;
  bool PassesFilters(nexa::OsType kind, nexa::sLONG id) const;
  // The line rendered as text with the selected tokens replaced; how many were.
  nexa::sLONG RenderLineWithReplacements(Handle line, VDBQzTableProxy* table, nexa::sWORD version,
                                         nexa::VString& out) const;

  // --- per kind, also for the results ---
  bool SearchMethod(VSRMethod* method);
  bool SearchComment(VSRExplorerComment* comment);
  bool SearchFields(VSRTable* table);
  void SearchForm(VFormInfo* form);
  // The objects of the form, page by page: their properties, their object methods.
  void SearchFormObjects(VSRForm* result, VFormInfo* form);
  void SearchObjectFormulas(VSRForm* result, VFormInfo* form, LayoutObject& object, nexa::sLONG page);
  // One use more of a variable (the first makes its entry).
  VSRVariableInfo& CountVariableUse(std::unordered_map<std::u16string, nexa::VRefPtr<VSRVariableInfo>>& map,
                                    const nexa::VString& name);

  // --- unused objects and dependencies ---
  void MarkMethodUsed(const nexa::VString& name);
  void CollectVariableUsage(Handle line, VSRMethod* method, nexa::sLONG lineNumber, bool local,
                            std::unordered_map<std::u16string, nexa::VRefPtr<VSRVariableInfo>>& map);
  void ScanMethodDependencies(const VQzTokens& tokens, VDBQzTableProxy* table);
  void AddDependency(VSRObject* result, bool counting);
  void AddMethodDependency(const nexa::VString& name);
  void AddTableDependency(VDBQzTableProxy* table);
  void AddFormDependencyByName(VDBQzTableProxy* table, const nexa::VString& name);
  // The form of that name (of the table, or a project form for none); nothing when unknown.
  void AddFormDependency(VDBQzTableProxy* table, const nexa::VString& name);
  void ScanTokensForDependencies(Handle line, VDBQzTableProxy* table);
  // The plug-in command a token calls (by name or by its numbers), below its plug-in's result.
  void AddPluginCommandDependency(Handle line, const uint8_t* token);

 private:
  void NextPhase();
  void SetPhase(nexa::sLONG phase);
  void BuildItemMap();
  void HandleItem(const nexa::VString& name, nexa::sLONG id);
  bool NextTableWithForms();
  void Finish();
  void HandleMethodLines(VSRMethod* method, const VQzTokens& tokens);
  void CollectLocalVariables(VSRMethod* method, const VQzTokens& tokens);
  void ReportUnusedMethods();
  void ReportUnusedVariables(std::unordered_map<std::u16string, nexa::VRefPtr<VSRVariableInfo>>& map);
  void WalkDependencies();
  void AddCommentResult(VSRObject* commented);
  void SetOccurrenceText(VTreeItem* item, VSRObject* result);

  VQzDatabase* fDatabase;
  nexa::VRefPtr<VSRParams> fParams;
  VQzDialog* fDialog;
  Handle fPattern = nullptr;  // the formula to find, owned
  nexa::VString fStatus;
  std::multimap<VSRObject*, nexa::VRefPtr<VSRObject>> fReplaceTree;
  std::vector<nexa::VRefPtr<VSRObject>> fReplaceCollected;
  std::deque<nexa::VRefPtr<VSRObject>> fReplaceQueue;
  nexa::sLONG fOccurrences = 0;
  nexa::sLONG fReplaced = 0;
  VDBQzTableProxy* fCurrentTable = nullptr;
  nexa::sLONG fProgress = 0;
  nexa::sLONG fProgressMax = 0;
  bool fItemMapReady = false;
  nexa::sLONG fPhase = kSRPhaseNone;
  std::vector<std::pair<nexa::VString, nexa::sLONG>> fItemMap;  // sorted by name
  size_t fItem = 0;
  std::vector<VDBQzTableProxy*> fTableQueue;
  nexa::sLONG fTablesTaken = 0;
  std::vector<nexa::VRefPtr<VSRObject>> fAll;
  std::vector<nexa::VRefPtr<VSRObject>> fPending;
  nexa::sLONG fItemCounter = 1;
  bool fEnded = false;
  bool fReplaceRefused = false;  // the last replace changed nothing: a result was refused
  std::unique_ptr<std::map<std::u16string, nexa::VString>> fUnusedMethods;  // normalized name -> name
  std::unique_ptr<std::unordered_map<std::u16string, nexa::VRefPtr<VSRVariableInfo>>> fGlobals;
  std::map<std::string, nexa::VRefPtr<VSRObject>> fDependencies;  // by the ordering key
  std::deque<nexa::VRefPtr<VSRObject>> fDependencyQueue;
  bool fDependenciesStarted = false;
  std::map<nexa::sLONG, nexa::VRefPtr<VSRPlugin>> fPlugins;  // one result per plug-in and search
  nexa::sLONG8 fLongestStep = 0;
};

// Names compared as the language does: ASCII letters upper-cased, the whole name upper-cased by
// the international manager when a character above 127 is met.
std::u16string NormalizeSearchName(const nexa::VString& name);

// 1 to 31 characters that the language reads as exactly one local, process or interprocess
// variable of the host database (an expression, a command, a method or a constant is not one).
bool IsValidVariableName(const nexa::VString& name);

// The language's search into a hierarchical list: the list emptied, then filled with the results
// of a search of the host database (search type 16: the text is project method names separated by
// ";", whose dependencies are searched). The folder is an explorer group's name (empty: none).
// Whether the search ran to its end.
bool SearchDesignIntoList(VQzDatabase* database, VTree* list, nexa::uLONG searchType, nexa::sLONG op,
                          const nexa::VString& text, nexa::uLONG dateOperator, nexa::sLONG julianDay,
                          const nexa::VString& folder, nexa::uLONG flags);
// The Julian day of a civil date.
nexa::sLONG SearchJulianDay(nexa::sLONG year, nexa::sLONG month, nexa::sLONG day);
