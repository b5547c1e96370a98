#pragma once
// The context of one request of a watch pane: the call level inspected, the language context of
// its process, the pane (its view delegate) and the pane's tree view. Built on the stack for each
// request and never kept; every tree operation on a missing tree view does nothing.
#include "design/debugger/watch/AWatch.h"
#include "lists/view/IListViewDelegate.h"
#include "runtime/LegacyHandles.h"

class AWatchRef;
class VDBLanguageContext;
class VDBLanguageContext_interpreted;
class VWatchViewDelegate;
struct AStackFrame;

// Row tokens: below 32 no node; 32-255 a whole parameter (token - 32) of the inspected level;
// 256 and above with the low bits 0 a node the row holds one reference on (an entry of the live
// row nodes' table); low bits 1 a table (table << 18 | 1) or a field (field << 2 in the low half).
constexpr nexa::sLONG kWatchParameterToken = 32;
constexpr nexa::sLONG kWatchPointerToken = 256;
inline nexa::sLONG MakeTableToken(nexa::sLONG table) { return (table << 18) | 1; }
inline nexa::sLONG MakeFieldToken(nexa::sLONG table, nexa::sLONG field) {
  return (((table & 0x3FFF) << 16 | (field & 0xFFFF)) << 2) | 1;
}
// The token of a node the row owns (its reference count raised by one).
nexa::sLONG MakeNodeToken(AWatch* watch);
// The node of a token into the ref: pointer tokens with one more reference, the others made on
// demand (they die with the ref); a token below 32 leaves the ref untouched.
void WatchFromRowToken(nexa::sLONG token, AWatchRef& ref);

class AWatchContext {
 public:
  // From a pane: the call level and language context are the delegate's, the tree its view's.
  explicit AWatchContext(VWatchViewDelegate* delegate);
  // From a call level alone: no pane, no tree.
  AWatchContext(AStackFrame* level, VDBLanguageContext* context);

  AStackFrame* GetCallLevel() const { return fCallLevel; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  // The interpreted context of the call level, when the level runs in one.
  VDBLanguageContext_interpreted* GetInterpretedContext() const;
  VWatchViewDelegate* GetViewDelegate() const { return fDelegate; }
  ATreeView_Mac* GetTreeView() const { return fTree; }
  uint8_t GetOptions() const;
  // 1 for the panes that follow a call level (the debugger window's), 0 otherwise.
  nexa::sLONG GetMode() const;

  // Tree operations (null-safe).
  nexa::sLONG AddWatchRow(nexa::sLONG parent, nexa::sLONG after, AWatch& watch);
  nexa::sLONG FindWatchRow(AWatch& watch);
  nexa::sLONG AddWatch(AWatch& watch, bool edit, bool reuse);
  nexa::sLONG AddWatchIfAbsent(AWatch& watch, nexa::sLONG parent, nexa::sLONG after);
  void FillStandardWatches();
  // Takes over the code (one tokenized formula line).
  nexa::sLONG AddWatchFromTokens(Handle code, bool edit, bool reuse);
  nexa::sLONG AddWatchFromText(const nexa::VString& text, bool edit, bool reuse);
  // The tree view's requests: whether the request is refused or answered (per code).
  bool HandleRowRequest(nexa::sLONG code, TreeRequestRecord& request, bool* outChanged);
  bool RenameWatch(const nexa::VString& text, WatchRowDescription& row);
  // Rows under a row, each after the last added.
  void RemoveChildren(nexa::sLONG row);
  bool IsExpanded(nexa::sLONG row);
  void SuspendRedraw(bool resume);

 private:
  AStackFrame* fCallLevel = nullptr;
  VDBLanguageContext* fLanguageContext = nullptr;
  VWatchViewDelegate* fDelegate = nullptr;
  ATreeView_Mac* fTree = nullptr;
};

// A watch pane: its tree view, display options, mode, process and the call level it follows. The
// tree view's requests come here and go to the nodes through a context. The tree is the pane's
// own (headless) or, as the delegate of a list view object, the one that object shows while it
// is attached.
class VWatchViewDelegate : public IListViewDelegate {
 public:
  VWatchViewDelegate(uint8_t options, nexa::sLONG mode, const nexa::VRect& bounds);
  VWatchViewDelegate(uint8_t options, nexa::sLONG mode);
  ~VWatchViewDelegate() override;
  VWatchViewDelegate(const VWatchViewDelegate&) = delete;
  VWatchViewDelegate& operator=(const VWatchViewDelegate&) = delete;

  ATreeView_Mac* GetTreeView() const { return fTree; }
  uint8_t GetOptions() const { return fOptions; }
  void SetOptions(uint8_t options) { fOptions = options; }
  nexa::sLONG GetMode() const { return fMode; }
  nexa::sLONG GetProcessNumber() const { return fProcessNumber; }
  void SetProcessNumber(nexa::sLONG number) { fProcessNumber = number; }
  void SetCallLevel(AStackFrame* level, VDBLanguageContext* context) {
    fCallLevel = level;
    fLanguageContext = context;
  }
  AStackFrame* GetCallLevel() const { return fCallLevel; }
  VDBLanguageContext* GetLanguageContext() const { return fLanguageContext; }
  // Follows a process (0: the running one) with no call level: every top-level row is closed,
  // and the rows read that process's language context (none for one being ended).
  void ShowProcessWatches(nexa::sLONG process);
  // The refresh walk: each open row's node may rebuild its children.
  void RefreshRows(nexa::sLONG mode);
  // Whether the last edit changed a value (the panes are to redraw).
  bool TakeValuesChanged() {
    const bool changed = fValuesChanged;
    fValuesChanged = false;
    return changed;
  }

  // --- IListViewDelegate ---
  void Attached(VFormObject_listView* object) override;
  void Detached(VFormObject_listView* object) override;
  void DeleteKey(VFormObject_listView*) override {}
  bool MouseDownFilter(VFormObject_listView*, nexa::sLONG, nexa::sLONG) override { return false; }
  void RowClicked(VFormObject_listView*, nexa::sLONG, nexa::sLONG) override {}
  void RowDoubleClicked(VFormObject_listView* object, nexa::sLONG x, nexa::sLONG y) override;
  bool NeedsUpdate(VFormObject_listView*) override { return false; }
  bool ViewNotified(VFormObject_listView*, nexa::sLONG, nexa::sLONG) override { return false; }
  // The pane's menu at the click.
  void ContextClick(VFormObject_listView* object, const VFormMouseEvent& event, const nexa::VWindow& window) override;
  // The text being edited takes the edit commands; else they act on the rows (the pane's
  // commands).
  bool EditCommand(VFormObject_listView* object, nexa::sLONG command) override;
  // Only a pane that takes new expressions takes a dropped watch list or text.
  bool CanAcceptDrop(VFormObject_listView*, nexa::VScrap* scrap) override;
  void ReceiveDrop(VFormObject_listView*, nexa::VScrap* scrap) override;
  void StartDrag(VFormObject_listView*, const VFormMouseEvent&) override {}
  uint8_t TreeRequest(VFormObject_listView* object, nexa::sLONG request, TreeRequestRecord* record) override;
  // The pane takes the focus from the object that has it (the keys typed next are for its editor).
  void TakePaneFocus(VFormObject_listView* object);

 private:
  static uint8_t OwnTreeRequest(ATreeView_Mac* tree, nexa::sLONG request, TreeRequestRecord* record);
  uint8_t AnswerTreeRequest(nexa::sLONG request, TreeRequestRecord* record);
  void RefreshLevel(AWatchContext& ctx, nexa::sLONG first, nexa::sLONG mode);

  ATreeView_Mac* fTree = nullptr;
  bool fOwnsTree = false;
  VFormObject_listView* fListView = nullptr;
  uint8_t fOptions;
  nexa::sLONG fMode;
  nexa::sLONG fProcessNumber = 0;
  AStackFrame* fCallLevel = nullptr;
  VDBLanguageContext* fLanguageContext = nullptr;
  bool fValuesChanged = false;
};
