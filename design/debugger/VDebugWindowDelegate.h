#pragma once
// The debug window: the dialog in which a stopped interpreted process shows the code of a level of
// its call chain with the line about to run marked, two watch panes, the method's name, the reason
// of the stop and the stepping buttons and keys. A process has at most one at a time; it is made
// by its first stop, kept between stops, parked once idle while the process runs and reused.
#include <memory>
#include <string>
#include <vector>

#include "design/debugger/VDebugStop.h"
#include "design/debugger/VDebugger.h"
#include "runtime/LegacyHandles.h"
#include "ui/dialogs/IQzDialogDelegate.h"

struct AStackFrame;
class VDBLanguageContext;
class VDBLanguageContext_interpreted;
class VQzDialog;
struct DebugCodeText;
class AWatch;
class VStackViewDelegate;
class VWatchViewDelegate;
struct InterpreterState;
namespace nexa {
class ICodeEditorArea;
class VPoint;
}

// The code view's commands.
constexpr nexa::uLONG kCodeViewToggleBreakPoint = 0x6D544250;  // 'mTBP'
constexpr nexa::uLONG kCodeViewEditBreakPoint = 0x6D454250;    // 'mEBP'

// The commands of the window and its panes.
enum : nexa::sLONG {
  kDebugCommandAbort = 1000,
  kDebugCommandStepInto = 1001,
  kDebugCommandStepIntoProcess = 1002,
  kDebugCommandStepOut = 1003,
  kDebugCommandStepOver = 1004,
  kDebugCommandRun = 1007,
  kDebugCommandShowLevel = 1008,
  kDebugCommandRefreshWatches = 1022,
  kDebugCommandWatchSelection = 1024,
  kDebugCommandSaveWatchSettings = 1032,
};

class VDebugWindowDelegate final : public VDebugWindowRecord, public IQzDialogDelegate {
 public:
  // A new window on the form "qzdebugger" of the program's dialogs for the process of the context;
  // null when the dialog cannot be made. Kind 4 when the front window's kind is above 3.
  static VDebugWindowDelegate* NewDebugWindow(VDBLanguageContext_interpreted& context, bool frontKindAbove3);

  VQzDialog* GetDialog() const { return fDialog; }
  VDBLanguageContext_interpreted& GetContext() const { return fContext; }
  bool IsInUse() const { return fStop != nullptr; }

  // The modal loop of one stop: the stopped level shown, the window's commands carried out until
  // one ends the stop (a loop that ends with no command, nobody being left to act, runs on).
  void RunStop(VDebugStop& stop);
  // The level's code (reloaded only when it is another level than the one shown), its panes, its
  // name and reason, the current-line marker on its line.
  void ShowLevel(InterpreterState* level);
  InterpreterState* GetShownLevel() const { return fShownLevel; }
  // Whether the shown level is the top one of the call chain.
  bool IsTopLevelShown() const;
  // How often the code text was loaded (a stop on the level shown keeps it).
  nexa::sLONG CountCodeLoads() const { return fCodeLoads; }
  // The line of the code view's marker, 0 when none.
  nexa::sLONG GetMarkedLine() const { return fMarkedLine; }
  // The commands of the buttons, keys and panes; false for one that does nothing here.
  bool DoCommand(nexa::sLONG command, bool shift = false);
  // The keys of the window (Ctrl R, S, T, U, K, D; Return or Enter in the code view): whether taken.
  bool HandleKey(nexa::uLONG keyCode, nexa::uLONG modifiers);
  // The code view's selected part of a line, else its selected line, as an expression watch of
  // the watch pane.
  bool WatchSelection();
  // The watch added to the watch pane (a parameter double-clicked in the stack pane).
  bool AddWatch(AWatch& watch);
  // The code view's menu "ContextualMenuDebugCode" at a point of the window, the line under it
  // selected first; the chosen item is run on that line.
  void ShowCodeMenu(const nexa::VPoint& where);
  // The line of the code view under a point of the window, alone selected; false off the lines.
  bool SelectCodeLineAt(const nexa::VPoint& where);
  // The items the menu hides for the shown level and the code selection (its lines joined by
  // carriage returns).
  static std::vector<std::string> HiddenCodeMenuItems(bool topLevelShown, const nexa::VString& selection);
  // A chosen item on the clicked line (the selection's first line, or the line after the last).
  bool DoCodeMenuItem(const std::string& id, nexa::sLONG line);
  // The code view's break point commands on a line ('mTBP' toggles, 'mEBP' opens the
  // "BreakPoint" dialog on the line's break point): false when they do nothing.
  bool DoCodeViewCommand(nexa::uLONG command, nexa::sLONG line);
  nexa::VString GetCodeSelection() const;
  // The marker dragged to a line of the level shown: it runs next (a caller's once its call
  // returns); false when it stays.
  bool MoveMarker(nexa::sLONG line);
  // The tip at a character of a line (1-based) of the code: the value of the part of the line
  // the user selected when the character is in it, else of the variable, parameter or field.
  bool CodeTipAt(nexa::sLONG line, nexa::sLONG position, nexa::VString& out) const;
  nexa::sLONG GetClickedLine() const;
  // The code's tips on the level shown ("name = value", the value cut at 500 characters): false
  // when there is nothing to show or the text calls a command a tip may not run.
  bool DescribeExpression(const nexa::VString& text, nexa::VString& out) const;
  bool DescribeToken(Handle code, nexa::sLONG position, nexa::VString& out) const;
  // The watch pane's rows kept for the user in the database; a new window shows them again.
  void SaveWatchSettings();
  void RestoreWatchSettings();
  VWatchViewDelegate& GetWatchPane() const { return *fWatches; }
  VStackViewDelegate& GetStackPane() const { return *fStack; }
  VWatchViewDelegate& GetGlobalWatchPane() const { return *fGlobalWatches; }

  // VDebugWindowRecord
  void DetachAndClose() override;
  void Hide() override;

  // IQzDialogDelegate
  void PageShown(VQzDialog* dialog, nexa::sLONG page) override;
  void DialogClosing(VQzDialog* dialog) override;
  bool HandleKeyDown(VQzDialog* dialog, nexa::VKeyEvent* event) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  bool WantsCloseBoxEvent(VQzDialog*) override { return true; }
  void CloseBoxClicked(VQzDialog* dialog) override;
  oldbox::VPlugIn* CreateAreaView(VQzDialog* dialog, const nexa::VString& area, oldbox::VAreaRecord* record) override;

 protected:
  ~VDebugWindowDelegate() override;

 private:
  explicit VDebugWindowDelegate(VDBLanguageContext_interpreted& context);
  void DetachWatchPanes();
  void AttachPanes();
  void LoadCode(InterpreterState& level);
  void MarkLine(nexa::sLONG line);
  void ConnectCodeView();
  void RedrawCode();
  // The code editor area the code view is, when the program has the component: it shows what
  // fCode holds (SyncCodeArea) and tells the window what is done in it.
  nexa::ICodeEditorArea* GetCodeArea() const;
  void ConnectCodeArea(nexa::ICodeEditorArea& area);
  void SyncCodeArea();
  // The lines fCode held when the area last showed them.
  nexa::sLONG fAreaLoads = -1;
  // The stop's command done: the panes let go of the level and the loop ends.
  void EndStop();
  AStackFrame* ShownFrame() const;

  VDBLanguageContext_interpreted& fContext;  // not retained: the window goes with the process
  VQzDialog* fDialog = nullptr;
  VDebugStop* fStop = nullptr;
  InterpreterState* fShownLevel = nullptr;
  nexa::uLONG fShownSerial = 0;
  nexa::sLONG fCodeLoads = 0;
  nexa::sLONG fMarkedLine = 0;
  bool fPanesAttached = false;
  bool fGlobalFilled = false;
  std::shared_ptr<DebugCodeText> fCode;  // shared with the code view, which its area owns
  std::unique_ptr<VWatchViewDelegate> fGlobalWatches;
  std::unique_ptr<VWatchViewDelegate> fWatches;
  std::unique_ptr<VStackViewDelegate> fStack;
};

// The debug window of the context's process showing the level: the process's window, the parked
// one, or a new one. Null when none can be made.
VDebugWindowDelegate* OpenDebugWindow(VDBLanguageContext_interpreted& context, InterpreterState* level);

// Closes the dialogs of the debug windows of the process of that language context (every one for
// none) as the process or the program ends: a dialog holds its process's context. The windows
// stay with their debug contexts, closed.
void CloseDebugWindows(VDBLanguageContext* processContext = nullptr);

// The debugger's window for the stops while someone may answer them (a display, an event script):
// headless without a script a stop runs on.
IDebugWindow& GetDebugWindows();
