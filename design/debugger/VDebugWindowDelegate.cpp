#include "design/debugger/VDebugWindowDelegate.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/CParser.h"
#include "design/MethodEditorPreferences.h"
#include "design/MethodText.h"
#include "design/debugger/ABreakManager.h"
#include "design/debugger/AStack.h"
#include "design/debugger/VBreakPointDialog.h"
#include "design/debugger/DebugTips.h"
#include "design/debugger/DebuggerPanes.h"
#include "design/debugger/VDebugCodeView.h"
#include "design/debugger/VStackViewDelegate.h"
#include "design/debugger/watch/ATreeView_Mac.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchList.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/TokenLine.h"
#include "language/interpreter/VQzTokens.h"
#include "language/interpreter/calcblock.h"
#include "lists/VTree.h"
#include "lists/VTreeDisplayLink.h"
#include "lists/view/VFormObject_listView.h"
#include "lists/view/VTreeView.h"
#include "platform/components/CodeEditorDocument.h"
#include "platform/components/VCodeEditorComponent.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/VQzDialog.h"
#include "legacy/toolbox/core/VMemoryMgr.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VString;

namespace {

constexpr sLONG kTitleList = 77;
constexpr sLONG kPaneTitleList = 852;
constexpr nexa::uLONG kDebugWindowTag = nexa::MakeOsType('D', 'E', 'B', 'U');
// The tree options of the panes' list views: the global pane and the stack, the watch pane. Rows
// that hold watch nodes must hear their removal, or their nodes are never given back.
constexpr uint8_t kGlobalPaneOptions = 75 | kTreeRemovalRequests, kWatchPaneOptions = 123;
const VString kCodeView("CodeView");
// The buttons of a stop: disabled while the process runs on, until its next stop.
const char* const kStopButtons[] = {"bRun", "bStepOver", "bStepInto", "bStepOut", "bStepIntoProcess", "bAbort", "bCtrlD"};

VString PaneTitle(sLONG item) {
  VString text;
  GetIndexedStringOrRef(kPaneTitleList, item, text);
  return text;
}

// A debug window's keys, looked at before the form's own handling (Return would otherwise move
// the focus or press a button); every other event goes on to the dispatcher it stands before.
// One for each stop, in front while it shows: two processes stopped at once each have their own,
// which ends with its stop whatever the other does.
class DebugWindowKeys : public nexa::IEventDispatcher {
 public:
  explicit DebugWindowKeys(VDebugWindowDelegate* window) : fWindow(window) {}
  bool DispatchEvent(nexa::VEvent* event) override {
    if (event && event->GetKind() == nexa::kEventKeyDown && fWindow->GetDialog() &&
        event->GetNativeWindow() == fWindow->GetDialog()->GetWindow().GetNativeWindow()) {
      auto* key = static_cast<nexa::VKeyEvent*>(event);
      if (fWindow->HandleKeyDown(fWindow->GetDialog(), key)) return true;
    }
    // A right click in the code view opens its menu.
    if (event && event->GetKind() == nexa::kEventMouseDown && fWindow->GetDialog() &&
        event->GetNativeWindow() == fWindow->GetDialog()->GetWindow().GetNativeWindow()) {
      auto* mouse = static_cast<nexa::VMouseEvent*>(event);
      VFormObject* code = fWindow->GetDialog()->FindObject(kCodeView);
      nexa::VRect bounds;
      if (code) code->GetWindowBounds(bounds);
      if (mouse->IsContextualMenuEvent() && code && bounds.HitTest(mouse->GetPosition())) {
        fWindow->ShowCodeMenu(mouse->GetPosition());
        return true;
      }
    }
    return nexa::VApplication::PassEventBelow(this, event);
  }

 private:
  VDebugWindowDelegate* fWindow;  // held by its stop
};

class DebugWindows : public IDebugWindow {
 public:
  void RunModalLoop(VDebugStop& stop) override {
    // Nobody to answer: the stop runs on, as without a window.
    if (!IsFormUserPresent()) {
      stop.Run(false);
      return;
    }
    VDebugWindowDelegate* window = OpenDebugWindow(stop.GetContext(), &stop.GetLevel());
    if (!window) {
      stop.Run(false);
      return;
    }
    window->RunStop(stop);
  }
};

// The windows made, so that the end of the program closes those the processes leave.
std::set<VDebugWindowDelegate*>& LiveWindows() {
  static std::set<VDebugWindowDelegate*> windows;
  return windows;
}

}  // namespace

void CloseDebugWindows(VDBLanguageContext* processContext) {
  const std::set<VDebugWindowDelegate*> windows = LiveWindows();
  for (VDebugWindowDelegate* window : windows) {
    if (!LiveWindows().contains(window) || !window->GetDialog()) continue;
    if (!processContext || window->GetDialog()->GetLanguageContext() == processContext) window->DetachAndClose();
  }
}

IDebugWindow& GetDebugWindows() {
  static DebugWindows windows;
  return windows;
}

VDebugWindowDelegate::VDebugWindowDelegate(VDBLanguageContext_interpreted& context)
    : fContext(context),
      fCode(std::make_shared<DebugCodeText>()),
      fGlobalWatches(std::make_unique<VWatchViewDelegate>(1, 1)),
      fWatches(std::make_unique<VWatchViewDelegate>(9, 1)),
      fStack(std::make_unique<VStackViewDelegate>(context, this)) {
  LiveWindows().insert(this);
}

VDebugWindowDelegate::~VDebugWindowDelegate() {
  LiveWindows().erase(this);
  // A code view its area still holds calls this window no more.
  *fCode = DebugCodeText();
  if (fDialog) {
    VQzDialog* dialog = fDialog;
    fDialog = nullptr;
    VQzDialog::CloseAndReleaseDialog(&dialog);
  }
}

VDebugWindowDelegate* VDebugWindowDelegate::NewDebugWindow(VDBLanguageContext_interpreted& context,
                                                           bool frontKindAbove3) {
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs) return nullptr;
  auto window = nexa::VRefPtr<VDebugWindowDelegate>::Adopt(new VDebugWindowDelegate(context));
  window->fDialog = NewDialogFromFormInContext(dialogs, &context, VString("qzdebugger"), window.Get(), false);
  if (!window->fDialog) return nullptr;
  VString title;
  GetIndexedStringOrRef(kTitleList, 1, title);
  if (taskuser* user = GetCurrentTaskUser()) title.AppendString(user->GetName());
  if (frontKindAbove3) SetPendingWindowKind(4);
  window->fDialog->SetWindowTag(kDebugWindowTag);
  if (!window->fDialog->OpenWindow(0, 8)) return nullptr;
  window->fDialog->SetTitle(title);
  window->fDialog->GotoObject(kCodeView);
  window->Retain();
  return window.Get();
}

void VDebugWindowDelegate::PageShown(VQzDialog*, sLONG) { AttachPanes(); }

void VDebugWindowDelegate::AttachPanes() {
  if (fPanesAttached || !fDialog) return;
  fPanesAttached = true;
  ConnectCodeView();
  fDialog->InstallAreaViews(kCodeView);
  const struct {
    const char* name;
    VWatchViewDelegate* pane;
    uint8_t options;
  } panes[] = {{"GlobalWatchView", fGlobalWatches.get(), kGlobalPaneOptions},
               {"WatchView", fWatches.get(), kWatchPaneOptions}};
  for (const auto& p : panes) AttachListPane(fDialog, p.name, p.pane, p.options, PaneTitle(19), PaneTitle(20));
  AttachListPane(fDialog, "StackView", fStack.get(), kGlobalPaneOptions, PaneTitle(23), VString());
  for (const char* name : {"bEdit", "bAbortEdit"}) fDialog->SetObjectVisible(VString(name), false, false);
  for (const char* name : {"vMethodName", "vReason"}) fDialog->SetObjectEnabled(VString(name), false, false);
}

void VDebugWindowDelegate::DialogClosing(VQzDialog* dialog) {
  DetachListPanes(dialog, {"GlobalWatchView", "WatchView", "StackView"});
  fPanesAttached = false;
  // The view may outlive the window a moment (its area ends with the form): it calls no more.
  fCode->breakPoints = nullptr;
  fCode->toggleBreakPoint = nullptr;
  fCode->markerMoved = nullptr;
  fCode->tipAt = nullptr;
  fCode->pointer = nullptr;
  if (nexa::ICodeEditorArea* area = GetCodeArea()) {
    nexa::ICodeEditorArea::Signals& signals = area->GetSignals();
    signals.breakPointClicked.Disconnect(this);
    signals.markerDragged.Disconnect(this);
    signals.caretChanged.Disconnect(this);
    area->SetTipProvider(nullptr);
  }
}

void VDebugWindowDelegate::ConnectCodeView() {
  fCode->fontSize = MethodEditorPreferences::Get().GetFontSize();
  fCode->lineHeight = fCode->fontSize + 6;
  fCode->breakPoints = [this](std::vector<sLONG>& lines, std::vector<bool>& disabled) {
    lines.clear();
    disabled.clear();
    VDebugContext* debug = fContext.GetDebugContext();
    VDebugger* debugger = debug ? debug->GetDebugger() : nullptr;
    ABreakManager* breaks = debugger ? debugger->GetBreakManager() : nullptr;
    AStackFrame* frame = ShownFrame();
    if (!breaks || !frame || !frame->descriptor) return;
    std::vector<nexa::sWORD> numbers;
    breaks->GetBreakPointsOfMethod(frame->descriptor, lines, numbers, disabled);
  };
  fCode->toggleBreakPoint = [this](sLONG line) { DoCodeViewCommand(kCodeViewToggleBreakPoint, line); };
  fCode->markerMoved = [this](sLONG line) { return MoveMarker(line); };
  fCode->tipAt = [this](sLONG line, sLONG position, VString& out) { return CodeTipAt(line, position, out); };
  fCode->pointer = [this](sLONG& x, sLONG& y) {
    VFormObject* area = fDialog ? fDialog->FindObject(kCodeView) : nullptr;
    nexa::VWindow window = fDialog ? fDialog->GetWindow() : nexa::VWindow();
    if (!area || window.IsNull()) return false;
    nexa::VPoint mouse;
    nexa::VEventMgr::GetMousePosition(mouse);
    window.GlobalToLocal(mouse);
    nexa::VRect bounds;
    area->GetWindowBounds(bounds);
    x = sLONG(mouse.GetX() - bounds.GetX());
    y = sLONG(mouse.GetY() - bounds.GetY());
    return true;
  };
  if (nexa::ICodeEditorArea* area = GetCodeArea()) ConnectCodeArea(*area);
}

nexa::ICodeEditorArea* VDebugWindowDelegate::GetCodeArea() const {
  auto* object = fDialog ? dynamic_cast<VFormObject_CPlugin*>(fDialog->FindObject(kCodeView)) : nullptr;
  return object ? dynamic_cast<nexa::ICodeEditorArea*>(object->GetAreaInstance()) : nullptr;
}

void VDebugWindowDelegate::ConnectCodeArea(nexa::ICodeEditorArea& area) {
  const MethodEditorPreferences& settings = MethodEditorPreferences::Get();
  settings.WriteStyles(area.GetDocument());
  area.GetDocument().SetReadOnly(true);
  area.SetFont(fCode->fontName.IsEmpty() ? settings.GetFontName() : fCode->fontName, fCode->fontSize);
  area.SetLineHeight(nexa::GReal(fCode->lineHeight));
  // The line the process is on shows by its marker, not by a band: the caret stays where it is.
  CodeEditorColors colors;
  colors.caretLine = colors.background;
  area.SetColors(colors);
  area.SetTipProvider([this](sLONG line, sLONG position, VString& out) { return CodeTipAt(line + 1, position, out); });
  // The window scrolls its code only to the marked line: the rest is the user's to scroll to.
  area.ShowScrollBar(true);
  nexa::ICodeEditorArea::Signals& signals = area.GetSignals();
  signals.breakPointClicked.Connect(this, nullptr, [this](sLONG line) {
    if (fCode->toggleBreakPoint) fCode->toggleBreakPoint(line + 1);
    SyncCodeArea();
  });
  signals.markerDragged.Connect(this, nullptr, [this](sLONG, sLONG to) {
    if (fCode->markerMoved && fCode->markerMoved(to + 1)) fCode->marked = to + 1;
    SyncCodeArea();
  });
  // What the user selects in the code (a caret, a word, a part of the lines) is the code's
  // selection: its tips, its copy, its expression watch.
  signals.caretChanged.Connect(this, nullptr, [this] {
    nexa::ICodeEditorArea* shown = GetCodeArea();
    if (!shown) return;
    sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
    shown->GetDocument().GetSelection(startPosition, endPosition, startLine, endLine);
    fCode->SelectPart(startLine + 1, startPosition, endLine + 1, endPosition);
    SyncCodeArea();
  });
  fAreaLoads = -1;
  SyncCodeArea();
}

void VDebugWindowDelegate::SyncCodeArea() {
  nexa::ICodeEditorArea* area = GetCodeArea();
  if (!area) return;
  CodeEditorDocument& document = area->GetDocument();
  if (fAreaLoads != fCodeLoads) {
    fAreaLoads = fCodeLoads;
    VString text;
    for (size_t i = 0; i < fCode->lines.size(); ++i) {
      if (i > 0) text.AppendUniChar(13);
      text.AppendString(fCode->lines[i]);
    }
    document.SetReadOnly(false);
    document.SetText(text);
    document.SetReadOnly(true);
    for (size_t line = 0; line < fCode->styles.size(); ++line) {
      const std::vector<nexa::uBYTE>& styles = fCode->styles[line];
      for (size_t at = 0; at < styles.size();) {
        size_t end = at + 1;
        while (end < styles.size() && styles[end] == styles[at]) ++end;
        document.SetRunStyle(sLONG(line), sLONG(at), sLONG(end), styles[at]);
        at = end;
      }
    }
    // The blocks' nesting, by which the area indents the lines as the method editor does.
    for (size_t line = 0; line < fCode->levels.size(); ++line) document.SetLineLevel(sLONG(line), fCode->levels[line]);
  }
  // The break points as the debugger has them (off ones paler).
  for (const auto& [line, identifier] : std::map<sLONG, sLONG>(document.GetBreakMarks())) document.ClearBreakMark(line);
  std::vector<sLONG> breakLines;
  std::vector<bool> breakOff;
  if (fCode->breakPoints) fCode->breakPoints(breakLines, breakOff);
  for (size_t i = 0; i < breakLines.size(); ++i)
    if (breakLines[i] >= 1 && breakLines[i] <= document.GetLineCount())
      document.SetBreakMark(breakLines[i] - 1, i < breakOff.size() && breakOff[i] ? -1 : 1);
  if (fCode->selectionStart > 0 && fCode->IsPartSelected()) {
    const sLONG last = std::min<sLONG>(fCode->selectionEnd, document.GetLineCount()) - 1;
    document.SelectRange(fCode->selectionFrom, fCode->selectionTo, fCode->selectionStart - 1, last, false);
  } else if (fCode->selectionStart > 0) {
    const sLONG last = std::min<sLONG>(fCode->selectionEnd, document.GetLineCount()) - 1;
    document.SelectRange(0, document.GetLine(last).text.GetLength(), fCode->selectionStart - 1, last, false);
  } else {
    const sLONG at = std::max<sLONG>(fCode->marked - 1, 0);
    document.SelectRange(0, 0, at, at, false);
  }
  area->SetMarkedLine(fCode->marked - 1, fCode->topLevel);
  fCode->topLine = area->GetTopRow();
  if (nexa::VFrame* view = area->GetView()) view->Invalidate();
}

oldbox::VPlugIn* VDebugWindowDelegate::CreateAreaView(VQzDialog*, const VString& area, oldbox::VAreaRecord* record) {
  // A legacy toolbox view: without the toolbox's memory the window shows no code (the text and
  // its commands stay).
  if (area != kCodeView || fCode->view || !oldbox::VMemoryMgr::Get()) return nullptr;
  oldbox::VStr<40> name;
  name.SetCString("CodeView", oldbox::kCharSetAnsi);
  auto* view = new VDebugCodeView(fCode, name, record);
  fCode->ScrollTo(std::max<sLONG>(fCode->marked, 1), view->GetHeight());
  return view;
}

bool VDebugWindowDelegate::MoveMarker(sLONG line) {
  // The line to run next, on the level shown: a caller goes on there once its call returns.
  if (!fStop || !fShownLevel || !fStop->SetNextStatement(*fShownLevel, line)) return false;
  fMarkedLine = line;
  return true;
}

bool VDebugWindowDelegate::CodeTipAt(sLONG line, sLONG position, VString& out) const {
  if (line < 1 || line > fCode->GetLineCount()) return false;
  // Over a part of one line the user selected, the tip is that part's value.
  if (fCode->IsPartSelected() && fCode->selectionStart == line && fCode->selectionEnd == line &&
      position >= fCode->selectionFrom && position < fCode->selectionTo && DescribeExpression(fCode->GetSelectedText(), out))
    return true;
  VString text = fCode->lines[size_t(line - 1)];
  if (text.GetLength() > 0 && text[text.GetLength() - 1] == u'\\') text.Truncate(text.GetLength() - 1);
  CParser parser(true, CParser::GetHostDatabase());
  parser.ParseString(0, text);
  const sLONG index = parser.FindTokenBefore(position, true);
  const CToken* token = index >= 0 ? parser.GetToken(index) : nullptr;
  if (!token || token->fRecord.empty() || position >= token->fEnd) return false;
  // Only what names a value: hovering never evaluates a call.
  switch (token->fRecord[0]) {
    case kTokenLocalVariable: case kTokenProcessVariable: case kTokenInterprocessVariable: case kTokenParameter:
    case kTokenField:
      return DescribeExpression(text.GetSubString(token->fStart + 1, token->fTrimmedEnd - token->fStart), out);
    default:
      return false;
  }
}

AStackFrame* VDebugWindowDelegate::ShownFrame() const {
  return fShownLevel ? fContext.GetCallChain()->FindFrame(fShownLevel) : nullptr;
}

bool VDebugWindowDelegate::DescribeExpression(const VString& text, VString& out) const {
  return ::DescribeExpression(ShownFrame(), &fContext, text, out);
}

bool VDebugWindowDelegate::DescribeToken(Handle code, sLONG position, VString& out) const {
  return ::DescribeToken(ShownFrame(), &fContext, code, position, out);
}

bool VDebugWindowDelegate::IsTopLevelShown() const {
  AStackFrame* frame = ShownFrame();
  return frame && frame == fContext.GetCallChain()->GetTop();
}

void VDebugWindowDelegate::LoadCode(InterpreterState& level) {
  ++fCodeLoads;
  std::vector<VString> lines;
  if (level.code) GetTokensLines(*level.code, 0, lines);
  fCode->SetLines(std::move(lines));
  fMarkedLine = 0;
}

void VDebugWindowDelegate::MarkLine(sLONG line) {
  const sLONG count = fCode->GetLineCount();
  if (count == 0) return;
  line = std::clamp<sLONG>(line, 1, count);
  fMarkedLine = line;
  fCode->marked = line;
  fCode->topLevel = IsTopLevelShown();
  fCode->Select(line, line);
  // Scrolled to it, as the editor's go-to-line does.
  fCode->ScrollTo(line, fCode->view ? fCode->view->GetHeight() : 0);
  RedrawCode();
}

void VDebugWindowDelegate::RedrawCode() {
  if (fCode->view) fCode->view->Refresh();
  SyncCodeArea();
  if (VFormObject* area = fDialog ? fDialog->FindObject(kCodeView) : nullptr) area->Invalidate(true, false);
}

void VDebugWindowDelegate::ShowLevel(InterpreterState* level) {
  AStackFrame* frame = level ? fContext.GetCallChain()->FindFrame(level) : nullptr;
  if (!frame) return;
  const bool changed = !fShownLevel || frame->serial != fShownSerial;
  fShownLevel = level;
  fShownSerial = frame->serial;
  if (changed) LoadCode(*level);
  for (VWatchViewDelegate* pane : {fGlobalWatches.get(), fWatches.get()}) {
    pane->SetCallLevel(frame, &fContext);
    pane->RefreshRows(changed ? 1 : 0);
  }
  if (!fGlobalFilled && fGlobalWatches->GetTreeView()) {
    fGlobalFilled = true;
    AWatchContext global(fGlobalWatches.get());
    global.FillStandardWatches();
  }
  fStack->Refresh();
  if (fDialog) {
    VString name;
    if (frame->descriptor) frame->descriptor->GetName(name, 1);
    fDialog->SetTextVariable(VString("vMethodName"), name);
    fDialog->SetTextVariable(VString("vReason"), fContext.GetDebugContext()->GetReasonText());
    fDialog->SetObjectEnabled(VString("bEdit"), false, true);
    fDialog->SetObjectEnabled(VString("bAbortEdit"), false, true);
    for (const char* button : kStopButtons) fDialog->SetObjectEnabled(VString(button), false, true);
  }
  const sLONG next = NextLineOf(*level);
  MarkLine(next > level->lineCount ? level->lineCount : next);
  if (fDialog) {
    fDialog->MarkVariablesChanged();
    fDialog->RefreshIfChanged();
    // Shown between two events of the window: drawn now, not at the next event.
    RefreshDialog(fDialog->GetRecord());
    nexa::VWindow window = fDialog->GetWindow();
    if (!window.IsNull()) {
      window.Invalidate();
      window.Update();
    }
  }
}

void VDebugWindowDelegate::RunStop(VDebugStop& stop) {
  nexa::VRefPtr<VDebugWindowDelegate> held(this);
  fStop = &stop;
  DebugWindowKeys keysOfThisStop(this);
  nexa::StEventDispatcher keys(&keysOfThisStop);
  ShowLevel(&stop.GetLevel());
  fDialog->BringToFront();
  fDialog->ResetResult();
  fDialog->RunModalLoop();
  fDialog->ResetResult();
  // Ended with no command (the window gone, nobody left to act): the process runs on.
  if (!stop.IsEnded()) stop.Run(false);
  fStop = nullptr;
  SetTimeStamp(uLONG(nexa::VSystem::GetCurrentTicks()));
}

void VDebugWindowDelegate::DetachWatchPanes() {
  for (VWatchViewDelegate* pane : {fGlobalWatches.get(), fWatches.get()}) pane->SetCallLevel(nullptr, &fContext);
}

void VDebugWindowDelegate::EndStop() {
  DetachWatchPanes();
  if (!fDialog) return;
  for (const char* button : kStopButtons) fDialog->SetObjectEnabled(VString(button), false, false);
  fDialog->Accept();
}

bool VDebugWindowDelegate::DoCommand(sLONG command, bool shift) {
  if (!fStop) return false;
  switch (command) {
    case kDebugCommandAbort:
      fStop->Abort();
      EndStop();
      return true;
    case kDebugCommandStepInto: fStop->StepInto(); break;
    case kDebugCommandStepIntoProcess: fStop->StepIntoProcess(); break;
    case kDebugCommandStepOut: fStop->StepOut(); break;
    case kDebugCommandStepOver: fStop->StepOver(); break;
    case kDebugCommandRun: fStop->Run(shift); break;
    case kDebugCommandRefreshWatches:
      for (VWatchViewDelegate* pane : {fGlobalWatches.get(), fWatches.get()}) pane->RefreshRows(0);
      return true;
    case kDebugCommandWatchSelection: return WatchSelection();
    case kDebugCommandSaveWatchSettings:
      SaveWatchSettings();
      return true;
    default: return false;
  }
  EndStop();
  return true;
}

bool VDebugWindowDelegate::AddWatch(AWatch& watch) {
  AWatchContext watches(fWatches.get());
  return watches.AddWatch(watch, false, true) >= 0;
}

namespace {

const char* const kCodeMenuName = "ContextualMenuDebugCode";

void RegisterCodeMenu() {
  static const bool registered = [] {
    nexa::VContextualMenu::RegisterDefinition(VString(kCodeMenuName), [] {
      auto* menu = new nexa::VMenu(VString(kCodeMenuName));
      const struct {
        const char* id;
        const char* title;
      } items[] = {{"gotoDefinition", "Go to Definition"}, {"searchReferences", "Search References"},
                   {"copy", "Copy"},                       {"copyToExpressions", "Copy to Expressions"},
                   {"setNextStatement", "Set Next Statement"}, {"runToCursor", "Run to Cursor"},
                   {"toggleBreakpoint", "Toggle Break Point"}, {"editBreakpoint", "Edit Break Point"}};
      for (const auto& item : items) menu->AppendItem(VString(item.title), VString(item.id));
      return menu;
    });
    return true;
  }();
  (void)registered;
}

}  // namespace

std::vector<std::string> VDebugWindowDelegate::HiddenCodeMenuItems(bool topLevelShown, const VString& selection) {
  std::vector<std::string> hidden = {"gotoDefinition", "searchReferences"};
  if (selection.IsEmpty()) hidden.push_back("copy");
  if (selection.IsEmpty() || selection.Find(VString(u"\r")) > 0) hidden.push_back("copyToExpressions");
  // The next statement is set on the running level only.
  if (!topLevelShown) hidden.push_back("setNextStatement");
  return hidden;
}

VString VDebugWindowDelegate::GetCodeSelection() const { return fCode->GetSelectedText(); }

sLONG VDebugWindowDelegate::GetClickedLine() const {
  return fCode->selectionStart > 0 ? fCode->selectionStart : fCode->GetLineCount() + 1;
}

bool VDebugWindowDelegate::SelectCodeLineAt(const nexa::VPoint& where) {
  VFormObject* object = fDialog ? fDialog->FindObject(kCodeView) : nullptr;
  if (!object) return false;
  nexa::VRect bounds;
  object->GetWindowBounds(bounds);
  if (!bounds.HitTest(where)) return false;
  if (nexa::ICodeEditorArea* area = GetCodeArea()) fCode->topLine = area->GetTopRow();
  const sLONG line = fCode->LineAt(sLONG(where.GetY() - bounds.GetY()));
  // A click in a part the user selected keeps it: the menu copies or watches that part.
  if (line >= fCode->selectionStart && line <= fCode->selectionEnd && !GetCodeSelection().IsEmpty()) return true;
  if (line > fCode->GetLineCount()) {
    fCode->Select(0, 0);
    RedrawCode();
    return false;
  }
  fCode->Select(line, line);
  RedrawCode();
  return true;
}

void VDebugWindowDelegate::ShowCodeMenu(const nexa::VPoint& where) {
  if (!fDialog) return;
  // The window takes the right click before the list sees it: the menu is for the line clicked,
  // as in an editor, not for the one selected before.
  SelectCodeLineAt(where);
  RegisterCodeMenu();
  auto menu = nexa::VRefPtr<nexa::VContextualMenu>::Adopt(new nexa::VContextualMenu(VString(kCodeMenuName)));
  for (const std::string& id : HiddenCodeMenuItems(IsTopLevelShown(), GetCodeSelection()))
    menu->ExcludeCommand(VString(id.c_str()));
  const sLONG line = GetClickedLine();
  if (menu->Show(fDialog->GetWindow(), where)) DoCodeMenuItem(menu->GetChosenCommandID().ToUTF8(), line);
}

bool VDebugWindowDelegate::DoCodeMenuItem(const std::string& id, sLONG line) {
  if (id == "copy") {
    const VString text = GetCodeSelection();
    if (!text.IsEmpty()) nexa::VScrap::GetPublicScrap()->PutText(text);
    return true;
  }
  if (id == "copyToExpressions") {
    const VString text = GetCodeSelection();
    AWatchContext watches(fWatches.get());
    return !text.IsEmpty() && watches.AddWatchFromText(text, false, true) >= 0;
  }
  if (id == "setNextStatement") {
    if (!MoveMarker(line)) return false;
    MarkLine(line);
    return true;
  }
  if (id == "runToCursor") {
    if (!fStop || !fStop->RunToCursor(line, nexa::VEventMgr::IsShiftKeyDown())) return false;
    EndStop();
    return true;
  }
  if (id == "toggleBreakpoint") return DoCodeViewCommand(kCodeViewToggleBreakPoint, line);
  if (id == "editBreakpoint") return DoCodeViewCommand(kCodeViewEditBreakPoint, line);
  return false;
}

bool VDebugWindowDelegate::DoCodeViewCommand(nexa::uLONG command, sLONG line) {
  VDebugContext* debug = fContext.GetDebugContext();
  VDebugger* debugger = debug ? debug->GetDebugger() : nullptr;
  ABreakManager* breaks = debugger ? debugger->GetBreakManager() : nullptr;
  AStackFrame* frame = ShownFrame();
  VCodeDescriptor* method = frame ? frame->descriptor : nullptr;
  if (!breaks || !method) return false;
  // The listed break point of the line, 0 when none.
  auto breakAtLine = [&] {
    std::vector<sLONG> lines;
    std::vector<nexa::sWORD> numbers;
    std::vector<bool> disabled;
    breaks->GetBreakPointsOfMethod(method, lines, numbers, disabled);
    const auto at = std::find(lines.begin(), lines.end(), line);
    return at == lines.end() ? sLONG(0) : sLONG(numbers[size_t(at - lines.begin())]);
  };
  if (command == kCodeViewToggleBreakPoint) {
    if (breakAtLine() != 0)
      breaks->RemoveBreakPointsAtLine(method, line);
    else
      breaks->AddBreakPoint(method, line, true);
    RedrawCode();
    return true;
  }
  if (command == kCodeViewEditBreakPoint) {
    const sLONG number = breakAtLine();
    return number != 0 && EditBreakPoint(*breaks, number);
  }
  return false;
}

void VDebugWindowDelegate::SaveWatchSettings() {
  VDebugContext* debug = fContext.GetDebugContext();
  if (!debug) return;
  AWatchContext watches(fWatches.get());
  nexa::VPtrStream stream;
  SaveWatchList(watches, false, &stream, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
  debug->SetWatchSettingsData(std::vector<uint8_t>(bytes, bytes + stream.GetDataSize()), true);
}

void VDebugWindowDelegate::RestoreWatchSettings() {
  VDebugContext* debug = fContext.GetDebugContext();
  if (!debug || !fWatches->GetTreeView()) return;
  const std::vector<uint8_t>& data = debug->GetWatchSettingsData();
  AWatchContext watches(fWatches.get());
  LoadWatchList(watches, data.data(), data.size());
}

bool VDebugWindowDelegate::WatchSelection() {
  // The part of a line selected, else the first line selected or the caret's.
  const sLONG line = fCode->selectionStart;
  if (line < 1 || line > fCode->GetLineCount()) return false;
  const VString part = fCode->GetSelectedText();
  const bool onePart = fCode->IsPartSelected() && !part.IsEmpty() && part.Find(VString(u"\r")) == 0;
  const VString text = onePart ? part : fCode->lines[size_t(line - 1)];
  if (text.IsEmpty()) return false;
  AWatchContext watches(fWatches.get());
  return watches.AddWatchFromText(text, false, true) >= 0;
}

bool VDebugWindowDelegate::HandleKey(uLONG keyCode, uLONG modifiers) {
  const uLONG mods = modifiers & (nexa::kWSModControl | nexa::kWSModShift | nexa::kWSModAlt);
  if (mods == nexa::kWSModControl) {
    switch (keyCode) {
      case 'R': return DoCommand(kDebugCommandRun);
      case 'S': return DoCommand(kDebugCommandStepOver);
      case 'T': return DoCommand(kDebugCommandStepInto);
      case 'U': return DoCommand(kDebugCommandStepOut);
      case 'K': return DoCommand(kDebugCommandAbort);
      case 'D': return DoCommand(kDebugCommandWatchSelection) || true;
      case 'E': return true;  // swallowed
      default: return false;
    }
  }
  if (mods == 0 && (keyCode == nexa::kKeyReturn || keyCode == nexa::kKeyEnter)) {
    // Only with the focus in the code view or nowhere: elsewhere Return is the focus object's.
    saisierec* controller = fDialog ? fDialog->GetFormController() : nullptr;
    VObjectRecord* focus = controller ? controller->GetCurrentObject() : nullptr;
    if (!focus || focus->name.EqualToString(kCodeView)) return DoCommand(kDebugCommandStepOver);
    // Elsewhere it is the focus object's (a watch pane opens or commits an edit with it): the
    // form would take it for the end of the dialog, which runs the process on.
    if (auto* object = dynamic_cast<VFormObject*>(focus->object)) {
      VFormKeyEvent key;
      key.keyCode = sLONG(keyCode);
      object->KeyDown(key);
    }
    return true;
  }
  return false;
}

bool VDebugWindowDelegate::HandleKeyDown(VQzDialog*, nexa::VKeyEvent* event) {
  return event && HandleKey(event->GetKeyCode(), event->GetModifiers());
}

void VDebugWindowDelegate::ObjectClicked(VQzDialog*, sLONG, const VString& name) {
  const struct {
    const char* name;
    sLONG command;
  } buttons[] = {{"bRun", kDebugCommandRun},
                 {"bStepOver", kDebugCommandStepOver},
                 {"bStepInto", kDebugCommandStepInto},
                 {"bStepOut", kDebugCommandStepOut},
                 {"bStepIntoProcess", kDebugCommandStepIntoProcess},
                 {"bAbort", kDebugCommandAbort},
                 {"bCtrlD", kDebugCommandWatchSelection},
                 {"bSaveSettings", kDebugCommandSaveWatchSettings}};
  for (const auto& b : buttons)
    if (name.EqualToString(VString(b.name))) {
      DoCommand(b.command, b.command == kDebugCommandRun && nexa::VEventMgr::IsShiftKeyDown());
      return;
    }
}

void VDebugWindowDelegate::CloseBoxClicked(VQzDialog*) {
  // Closing a stop runs on; an idle window (its process runs) is put away, kept for the next stop.
  if (fStop)
    DoCommand(kDebugCommandRun);
  else
    Hide();
}

void VDebugWindowDelegate::DetachAndClose() {
  DetachWatchPanes();
  if (!fDialog) return;
  if (fStop) {
    fDialog->Accept();
    return;
  }
  VQzDialog* dialog = fDialog;
  fDialog = nullptr;
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

void VDebugWindowDelegate::Hide() {
  // Parked while its stop runs (a watch evaluating a formula asks the process to park its idle
  // window): the stop goes on; the window is taken back at the next one.
  if (fStop) return;
  if (fDialog) fDialog->HideWindow();
}

VDebugWindowDelegate* OpenDebugWindow(VDBLanguageContext_interpreted& context, InterpreterState* level) {
  VDebugContext* debug = context.GetDebugContext();
  if (!debug) return nullptr;
  auto* current = dynamic_cast<VDebugWindowDelegate*>(debug->GetShownWindow());
  if (!current && debug->GetWindowAside()) {
    debug->TakeWindowAside();
    current = dynamic_cast<VDebugWindowDelegate*>(debug->GetShownWindow());
  }
  if (current && current->GetDialog() && !current->GetDialog()->GetWindow().IsNull()) {
    if (!current->GetDialog()->IsVisible()) current->GetDialog()->ShowWindow();
    return current;
  }
  if (current) debug->CloseShownWindow();
  VQzWindowManager& windows = VQzWindowManager::Get();
  const bool frontAbove3 = windows.GetWindowKind(windows.GetFrontWindow()) > 3;
  VDebugWindowDelegate* made = VDebugWindowDelegate::NewDebugWindow(context, frontAbove3);
  if (!made) return nullptr;
  debug->SetShownWindow(made);
  made->Release();  // the debug context holds it
  // Shift held as it opens: the watch pane starts empty.
  if (!nexa::VEventMgr::IsShiftKeyDown()) made->RestoreWatchSettings();
  (void)level;
  return made;
}
