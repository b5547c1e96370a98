#include "design/methodeditor/MethodEditorWindow.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "app/base/QzIni.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "design/CParser.h"
#include "design/MethodEditorPreferences.h"
#include "design/MethodText.h"
#include "design/VCodeDescriptor.h"
#include "design/VMethodList.h"
#include "platform/components/CodeEditorDocument.h"
#include "platform/components/CodeEditorPainting.h"
#include "platform/components/VCodeEditorComponent.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "legacy/compat/LegacyRect.h"
#include "lists/VTree.h"
#include "platform/tagwork/VPreferences.h"
#include "platform/vuzorere/MacSystem.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "ui/dialogs/DialogArrays.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "ui/dialogs/VQzDialog.h"
#include "design/methodeditor/ME_MethodPrefsDelegate.h"
#include "design/methodeditor/MethodBreakList.h"
#include "design/methodeditor/MethodEditorClipboards.h"
#include "design/methodeditor/MethodEditorCommands.h"
#include "design/methodeditor/MethodEditorCompletion.h"
#include "design/methodeditor/MethodEditorFiles.h"
#include "design/methodeditor/MethodEditorDefinition.h"
#include "design/methodeditor/MethodEditorLayout.h"
#include "design/methodeditor/MethodEditorMacroProcess.h"
#include "design/methodeditor/MethodEditorMacros.h"
#include "design/methodeditor/MethodEditorPrinting.h"
#include "design/methodeditor/VLegacyLanguageSyntax.h"
#include "design/methodeditor/MethodEditorSearch.h"
#include "database/NativeMethodRegistry.h"
#include "database/VCooperativeMessage.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/CommandParameters.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenuBar.h"
#include "ui/DesignMenus.h"
#include "design/methodeditor/VOMSignalHolder.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fenestra/VMenu.h"
#include "platform/win32/Winspool.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindowActivation.h"
#include "platform/fundus/VFile.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/DateTimeText.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessEvents.h"
#include "security/VSecurityManager.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

constexpr GReal kGutterWidth = CodeEditorMetrics::kGutterWidth;
constexpr GReal kBreakZone = CodeEditorMetrics::kBreakZone;
constexpr GReal kFoldLeft = CodeEditorMetrics::kFoldLeft;
// The design menus' bar of the method editor, across the top of its window.
constexpr sLONG kMethodEditorMenuBar = 4;
const char kMenuItemPrefix[] = "methodeditor:";
constexpr GReal kToolbarHeight = 28;
// The form of the window, how its dialog opens (without a parent window), and where the code
// starts: under the menu bar and the toolbar's row.
const char kMethodEditorForm[] = "ObjectMethodEditor";
// The find text's combo box, and its array of the recent ones.
const char kSearchField[] = "me_SearchFieldW";
constexpr sLONG kMethodEditorWindowOptions = 1024;
constexpr sLONG kEditorTop = sLONG(VMenuBar::kHeight + kToolbarHeight);
const OsType kEditorStateType = MakeOsType('C', 'C', 'P', 'F');
constexpr sLONG kDefaultWidth = 640, kDefaultHeight = 420;
constexpr uLONG kKeyGoToDefinition = kKeyF1 + 11;  // F12
constexpr uLONG kCommandDocumentation = 0x43444F43;  // 'CDOC', the command's number in the first value

class CodeEditorView;

MethodVariableRenamer gVariableRenamer = nullptr;
// The open editors, and the count of their uses.
std::vector<VObjectMethodEditorDelegate*> gOpenEditors;
uLONG8 gLastUse = 0;

}  // namespace

void SetMethodVariableRenamer(MethodVariableRenamer renamer) { gVariableRenamer = renamer; }

namespace {
void PostRunToApplication(uLONG command, sLONG methodID) { PostCommandToProcess(1, command, 0, methodID); }
MethodRunRequester gRunRequester = PostRunToApplication;
}  // namespace

void SetMethodRunRequester(MethodRunRequester requester) { gRunRequester = requester ? requester : PostRunToApplication; }

struct VObjectMethodEditorDelegate final : IMethodEditorSignalTarget, IQzDialogDelegate {
  using Impl = VObjectMethodEditorDelegate;
  using ClosedHandler = MethodEditorWindow::ClosedHandler;
  using Outcome = MethodEditorWindow::Outcome;
  MethodEditorWindow* owner = nullptr;
  VQzDatabase* database = nullptr;
  sLONG methodID = 0;
  VString name;
  VRefPtr<VCodeDescriptor> code;
  std::unique_ptr<CodeEditorDocument> document;
  VLegacyLanguageSyntax* syntax = nullptr;
  std::map<sLONG, sLONG> shownBreaks;  // the break marks as the debugger's list last had them
  // The dialog on the form "ObjectMethodEditor" (retained) and its window; the form's plug-in
  // area "editor" shows the document and hands its keys and presses to the editor's own input.
  VQzDialog* dialog = nullptr;
  VWindow window;
  ICodeEditorArea* area = nullptr;
  VFrame* view = nullptr;
  VRefPtr<VMenuBar> menuBar;
  // The list panes under the code and the list each one shows.
  MethodEditorPanes panes;
  std::array<VRefPtr<VTree>, MethodEditorPanes::kMaxPanes> paneLists;
  bool modified = false;
  ClosedHandler closed;
  // The method's design lock: without it (another editor, process or client holds the method)
  // the window is read-only, so two editors never store over each other.
  VRefPtr<VQzUserLock> lock;
  // The print dialog is a form of the process's; the design tools' own processes have none to
  // show it in (the editor's own dialog gives them a language only for its form's variables), and
  // print the whole text with the page setup as it is.
  bool printAsks = false;
  // Made on the first print, so that its page setup and pages hold while the window is open.
  std::unique_ptr<oldbox::VPrintSession> printSession;
  // What the last command did, in the status line until the next key.
  VString notice;
  CodeEditorMetrics metrics;
  VRefPtr<VFont>& font = metrics.font;
  GReal &charWidth = metrics.charWidth, &lineHeight = metrics.lineHeight, &ascent = metrics.ascent;
  sLONG topRow = 0;
  // The type-ahead tips of the word being typed.
  std::vector<CompletionTip> tips;
  ME_MacroArray macros;
  sLONG tipSelected = 0, tipWordStart = 0;
  // What the code area tells the window, and the connections that turn it into calls; the
  // connections go first when the window closes.
  CodeEditorSignals areaSignals;
  std::unique_ptr<VOMSignalHolder> signalHolder;
  VTask* signalTask = nullptr;
  // The window's events come on the task whose loop runs it: the interface thread's in one
  // program, the design process's fiber in another, and not always the one that opened it. The
  // connections follow the task the events come on, so that a signal the area raises is heard at
  // once and an answer waited for never waits on a task that is not looking.
  void ListenOnCurrentTask() {
    VTask* current = VTask::GetCurrent();
    if (signalHolder && signalTask == current) return;
    signalHolder.reset();
    signalHolder = std::make_unique<VOMSignalHolder>(*this, areaSignals, code.Get(), current);
    signalTask = current;
  }
  sLONG shownCaretLine = -1, shownCaretPosition = -1;
  // The explorer removed the method (or put it in the trash): its text is not stored again.
  bool removed = false;
  // The routines the project's methods call on the editor ("C_INSERT_STRING" inserts a text at
  // the caret, "CE_C_UPDATE_SEARCH_STRING2" marks a text everywhere in the code), offered while
  // the window is open; the matches so marked.
  std::unique_ptr<StNativeMethodRegistration> nativeMethods;
  // The editor's own form calls them too (a list's item double-clicked goes into the code), from
  // the database of its language.
  VQzDatabase* formDatabase = nullptr;
  std::unique_ptr<StNativeMethodRegistration> formNativeMethods;
  // The form's variables are the window's own: two editors open show each their caret and
  // message in the status line (released once the dialog is closed).
  VDBLanguageContext* formContext = nullptr;
  std::unique_ptr<MethodEditorSearch> highlight;
  // Which open editor was used last: the routines act on it.
  uLONG8 lastUsed = 0;
  void ReleaseFormContext() {
    if (VDBLanguageContext* context = std::exchange(formContext, nullptr)) {
      context->ClearContextChain();
      context->Release();
    }
  }
  void MarkUsed();
  void InsertString(const VString& text);
  void HighlightText(const VString& text);

  // The window's menu bar: its items enabled and checked from the editor's state as a menu
  // shows; an item the editor does not handle goes to the application as its command.
  struct MenuDelegate : IMenuDelegate {
    explicit MenuDelegate(Impl& impl) : owner(impl) {}
    void DoMenuItemChosen(VMenuItem* item) override;
    void DoMenuWillShow(VMenu* menu) override;
    Impl& owner;
  };
  MenuDelegate menuDelegate{*this};
  bool IsMenuItemEnabled(sLONG menu, sLONG item);
  // The state of an item the editor decides itself; none for the others (the application's).
  std::optional<bool> EditorItemState(sLONG menu, sLONG item);
  // A button of the toolbar by its number: 1 runs, 4 runs a macro and 5 pastes a copied text as
  // the choice of its menu (the form's, in the button's variable) says, 6 to 14 the user
  // clipboards, 15 and 16 collapse and expand all, 18 edit a read-only method, 19 the properties.
  void ToolbarClicked(sLONG number);
  // What the form's toolbar menus offer: "_me_macro" the names of the macros the toolbar shows,
  // "_me_clipboard" the previews of the texts copied last, "me_tb_content_" 6 to 15 the user
  // clipboards' texts.
  void FillMacroList();
  void FillClipboardPreviews();
  void FillToolbarClipboards();
  bool Run(sLONG choice);
  bool IsMenuItemChecked(sLONG menu, sLONG item) const;

  // IMethodEditorSignalTarget
  void UpdateCommandStates() override { RedrawStatus(); }
  void UpdateStatusVariables() override { RedrawStatus(); }
  void RedrawStatus();
  void ShowEditorContextMenu(sLONG x, sLONG y) override { ShowContextMenu(VPoint(GReal(x), GReal(y))); }
  void ShowTips(const std::vector<CompletionTip>& shown, sLONG, sLONG) override {
    tips = shown;
    tipSelected = 0;
    PlaceTipsWindow();
  }
  void CloseTips() override {
    tips.clear();
    CloseTipsWindow();
  }
  // The type-ahead list under the word: a pop-up of its own, owned by the editor's window, that
  // never takes the focus, so that typing goes on in the code and the list follows the word.
  VWindow tipsWindow;
  // Cleared as the editor goes, for what may still call it back.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  void PlaceTipsWindow();
  void CloseTipsWindow() {
    if (tipsWindow.IsNull()) return;
    VWindow closing = tipsWindow;
    tipsWindow = VWindow();
    closing.Close();
  }
  void FollowTips() override { UpdateTips(); }
  bool GetSelectedTip(CompletionTip& out) override {
    if (tips.empty()) return false;
    out = tips[size_t(std::clamp<sLONG>(tipSelected, 0, sLONG(tips.size()) - 1))];
    return true;
  }
  bool HasTips() override { return !tips.empty(); }
  bool HandleEditorCommand(uLONG command, sLONG value, sLONG) override { return DoCommand(command, value); }
  void RunMacroAtCaret(sLONG index) override {
    const std::vector<ME_Macro>& all = macros.GetMacros();
    if (index >= 0 && index < sLONG(all.size()) && !document->IsReadOnly()) InsertMacro(all[size_t(index)]);
  }
  void AddCopiedText(const VString& text) override {
    if (text.IsEmpty() || !MethodEditorClipboards::Get().AddToHistory(text)) return;
    FillClipboardPreviews();
    if (dialog) dialog->MarkVariablesChanged();
  }
  void UseUserClipboard(sLONG index, bool store) override;
  void CloseRemovedCode() override;

  bool Save();
  // Takes the design lock when it is not held yet and (re)loads the stored text, read-only
  // without the lock; false when the stored code cannot be read.
  bool LockForEditing(VString* outError);
  void Edited();
  void UpdateTips();
  void AcceptTip();
  void StoreWindowState(bool withEditorState);
  void RestoreEditorState();
  std::vector<sLONG> VisibleLines() const;
  sLONG Column(sLONG line, sLONG position) const;
  sLONG PositionAtColumn(sLONG line, sLONG column) const;
  void Caret(sLONG& line, sLONG& position) const {
    sLONG startPosition = 0, startLine = 0;
    document->GetSelection(startPosition, position, startLine, line);
  }
  void MoveCaret(sLONG line, sLONG position) { document->SelectRange(position, position, line, line, true); }
  void ToggleBreakPoint(sLONG line);
  // The text on paper, after the print dialog.
  bool Print();
  // The caret to the line that declares the variable at it, shown when it lies in a fold.
  bool GoToDefinition();
  // The variable at the caret renamed through the rename dialog; false when there is none.
  bool RenameVariable();
  bool DoCommand(uLONG code, sLONG value);
  // The method was deleted, or put in the trash, while the window showed it.
  bool IsMethodGone() const;
  bool IsTrashed() const;
  bool trashedAtOpen = false;
  // A trigger's or a database method's code has no record of the method list: it is gone when
  // its table or its number no longer names it.
  std::function<sLONG()> ownerMethodID;
  // The code area's contextual menu at a point of the window, and its chosen item.
  void ShowContextMenu(const VPoint& where);
  bool DoContextMenuItem(const std::string& id);
  bool ChangeSelectionCase(bool upper);
  // The caret to the start of a line, the folds that hide it opened.
  void GoToLine(sLONG line);
  // The font of the settings, measured (at opening and when its size changes).
  void ApplyFont();
  // The method's properties dialog, while the method may be edited; a new name titles the
  // window.
  bool EditProperties();
  // A method or text file chosen in the open dialog, inserted in place of the selection; the
  // text written to a file named in the save dialog (a method file unless it ends in ".txt").
  bool ImportFile();
  bool ExportFile();
  // The macro's text, its tags expanded, in place of the selection; the caret where its caret
  // tag was.
  void InsertMacro(const ME_Macro& macro);
  // The expansion context of a macro run on the event (0 from the editor's own insertion): its
  // method block runs in its own process, the editor taking no input meanwhile.
  MacroContext MacroContextFor(sLONG event, const VString& selection);
  bool runningMacro = false;
  // The macros that run by themselves on the event (2 on_save, 4 on_load, 8 on_close): each
  // one's text, expanded without a selection, inserted at the caret.
  void RunEventMacros(sLONG event);
  // The status line says the macro's method did not run; the text stays as it was.
  void MacroFailed(const ME_Macro& macro);
  // The lines of the selection made comments, or back into code when they all are comments.
  void ToggleComments();
  // The command whose parentheses the caret is in, as the syntax tip.
  void ShowCallTip();
  // The find bar's buttons: the texts typed are taken as the search's, then it runs.
  void Find(bool replace, bool all);
  // Where the line's text starts: lines show at their nesting depth.
  GReal TextLeft(sLONG line) const { return GetCodeTextLeft(*document, metrics, line); }
  // The marks of the break points the debugger keeps for the method.
  void ShowBreakPoints();
  void Replace(const VString& text);
  void Invalidate();

  // The dialog's side: the window's objects laid out for its size (the code, the list panes
  // under it, the toolbar, the find bar and the status), the clicks on its objects, its end.
  void DialogCreated(VQzDialog* created) override;
  void DialogOpened(VQzDialog* opened) override;
  void DialogClosing(VQzDialog* closing) override;
  void DialogDestroyed(VQzDialog* destroyed) override;
  // The area lets go of the document, which goes with the editor, before its form ends.
  void DetachArea() {
    CloseTipsWindow();
    if (area) {
      area->SetInputFilters(nullptr, nullptr);
      area->SetMarks(nullptr);
      area->SetDocument(nullptr);
    }
    area = nullptr;
    view = nullptr;
    if (menuBar) menuBar->SetDelegate(nullptr);
  }
  void FormDeactivated(VQzDialog* deactivated) override;
  void FormActivated(VQzDialog* activated) override;
  void FormResized(VQzDialog* resized) override;
  // The menu bar's items and the four-character commands that reach the dialog.
  bool HandleMenuSelection(VQzDialog*, sWORD menu, sWORD item) override;
  bool HandleCommand(VQzDialog*, uLONG command, sLONG value, sLONG) override;
  bool WantsCloseBoxEvent(VQzDialog*) override { return true; }
  void CloseBoxClicked(VQzDialog* clicked) override;
  void ObjectClicked(VQzDialog* clicked, sLONG number, const VString& name) override;
  // The objects' clicks: the toolbar, the find bar, the splitters (a double click evens them).
  void HandleMouseEvent(VQzDialog* clicked, VFormObject* object, VMouseEvent* event) override;
  void ObjectHit(const VString& name);
  // The search field: what is typed there becomes the find text, remembered among the recent ones.
  void ObjectDataChanged(VQzDialog* changed, VFormObject* object) override;
  // Its list, the recent find texts newest first, under the current one.
  void FillSearchField();
  void LayoutEditorWindow();
  void SetObjectRect(const char* name, const EditorRect& rect, bool visible);
  void AddMenuBar();
  // The pane's title and its list.
  void FillList(int pane);
  void WritePaneTitle(int pane);
  // The menu of a pane's title: another kind for it, another pane, one less.
  void ShowPaneMenu(int pane);
  // The pane shows another kind of list (with its table, plug-in... number); false for no such pane.
  bool ShowInPane(int pane, nexa::sLONG kind, nexa::sLONG value);
  // The run (1), macro (4) and clipboard (5) buttons' long variables, and what their value does:
  // the run code, the n-th macro the toolbar shows, the history entry c - 1; 0 does nothing.
  static const char* ToolbarVariable(nexa::sLONG number);
  std::vector<nexa::VString> ToolbarMacroNames() const;
  bool DoToolbarChoice(nexa::sLONG number);
  // The panes' kinds and widths (as they show), the lists' height, kept for the next window.
  void SaveListLayout();
  // The code area in the window.
  VRect GetAreaBounds() const;
  // The form's focus to the code area, where typing goes.
  void FocusCode() {
    if (dialog) dialog->GotoObject(VString("editor"));
  }
};

namespace {

VColor StyleColor(const CodeEditorDocument& document, sLONG style) {
  uBYTE red = 0, green = 0, blue = 0;
  document.GetStyleColor(style, red, green, blue);
  return VColor(red, green, blue);
}

// The editor's own input in the code area: the area draws the document, the editor takes its
// keys (completion, shortcuts, macros) and presses (break points, folds, the caret).
class CodeEditorView {
 public:
  explicit CodeEditorView(VObjectMethodEditorDelegate& owner) : fOwner(owner) {}

  bool DoMouseDown(const VPoint& pos, VMouseEvent* event);
  bool DoKeyDown(VKeyEvent* event);
  void TakeFocus();

 private:
  VObjectMethodEditorDelegate& fOwner;
};

// The rows of the type-ahead pop-up: the tips in their styles, the chosen one marked; a click
// chooses a row, a double click takes it as Return does.
class TypeAheadView : public VFrame {
 public:
  TypeAheadView(const VRect& bounds, VObjectMethodEditorDelegate& owner) : VFrame(bounds), fOwner(owner) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override;
  bool DoMouseDown(const VPoint& pos, VMouseEvent* event) override;
  sLONG FirstRow() const;

 private:
  VObjectMethodEditorDelegate& fOwner;
};

sLONG TypeAheadView::FirstRow() const {
  const sLONG rows = GetTypeAheadSize(sLONG(fOwner.tips.size()), 1, 0).rows;
  return std::max<sLONG>(0, fOwner.tipSelected - rows + 1);
}

void TypeAheadView::DoDraw(VGraphicContext* gc, const VRect&) {
  const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
  gc->SetFillColor(VColor(255, 255, 240));
  gc->FillRect(box);
  gc->SetLineColor(VColor(140, 140, 140));
  gc->FrameRect(box);
  if (fOwner.tips.empty()) return;
  gc->SetFont(fOwner.font.Get());
  const GReal rowHeight = GReal(sLONG(fOwner.lineHeight)), top = 3;
  const sLONG rows = GetTypeAheadSize(sLONG(fOwner.tips.size()), 1, 0).rows;
  const sLONG first = FirstRow();
  for (sLONG i = 0; i < rows; ++i) {
    const sLONG index = first + i;
    const CompletionTip& tip = fOwner.tips[size_t(index)];
    if (index == fOwner.tipSelected) {
      gc->SetFillColor(VColor(51, 120, 214));
      gc->FillRect(VRect(1, top + i * rowHeight, box.GetWidth() - 2, rowHeight));
    }
    gc->SetTextColor(index == fOwner.tipSelected ? VColor(255, 255, 255) : StyleColor(*fOwner.document, tip.style));
    gc->DrawText(GetTipLabel(tip), VPoint(6, top + i * rowHeight + fOwner.ascent));
  }
}

bool TypeAheadView::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  const sLONG row = sLONG((pos.GetY() - 3) / std::max<GReal>(GReal(sLONG(fOwner.lineHeight)), 1));
  const sLONG index = FirstRow() + row;
  if (row < 0 || index >= sLONG(fOwner.tips.size())) return true;
  fOwner.tipSelected = index;
  if (event && event->GetClickCount() >= 2) {
    fOwner.AcceptTip();
  } else {
    Invalidate();
  }
  return true;
}

void CodeEditorView::TakeFocus() { fOwner.FocusCode(); }

bool CodeEditorView::DoMouseDown(const VPoint& pos, VMouseEvent* event) {
  if (fOwner.runningMacro) return true;
  fOwner.MarkUsed();
  fOwner.ListenOnCurrentTask();
  TakeFocus();
  fOwner.areaSignals.tipsClosed.Trigger();
  if (event && event->IsContextualMenuEvent()) {
    fOwner.areaSignals.contextMenuRequested.Trigger(sLONG(pos.GetX()), sLONG(pos.GetY()), false);
    fOwner.Invalidate();
    return true;
  }
  const std::vector<sLONG> visible = fOwner.VisibleLines();
  const sLONG row = fOwner.topRow + sLONG(pos.GetY() / fOwner.lineHeight);
  if (row < 0 || row >= sLONG(visible.size())) {
    if (!visible.empty()) {
      const sLONG last = visible.back();
      fOwner.MoveCaret(last, fOwner.document->GetLine(last).text.GetLength());
    }
    fOwner.Invalidate();
    return true;
  }
  const sLONG line = visible[size_t(row)];
  if (pos.GetX() < kBreakZone) {
    fOwner.ToggleBreakPoint(line);
  } else if (pos.GetX() >= kFoldLeft && pos.GetX() < kGutterWidth) {
    const CodeEditorDocument::Line& l = fOwner.document->GetLine(line);
    if (l.opensBlock && l.foldRange > 0) fOwner.document->SetLineFolded(line, !fOwner.document->IsLineFolded(line));
  } else if (pos.GetX() >= kGutterWidth) {
    const sLONG column = sLONG((pos.GetX() - fOwner.TextLeft(line)) / fOwner.charWidth + 0.5);
    fOwner.MoveCaret(line, fOwner.PositionAtColumn(line, std::max<sLONG>(column, 0)));
  }
  fOwner.Invalidate();
  return true;
}

bool CodeEditorView::DoKeyDown(VKeyEvent* event) {
  if (fOwner.runningMacro) return true;
  fOwner.MarkUsed();
  fOwner.ListenOnCurrentTask();
  CodeEditorDocument& document = *fOwner.document;
  CodeEditorSignals& signals = fOwner.areaSignals;
  fOwner.notice.Clear();
  sLONG line = 0, position = 0;
  fOwner.Caret(line, position);
  const bool control = event->IsControlKeyDown();
  const uLONG key = event->GetKeyCode();
  if (control) {
    const VString text = event->GetText();
    const UniChar c = text.IsEmpty() ? 0 : UniChar(u_tolower(text[0]));
    if (key >= kKey0 + 1 && key <= kKey0 + 9) {
      // The user clipboards: Ctrl+Shift+digit keeps the selection, Ctrl+digit puts it back.
      const int index = int(key - kKey0) - 1;
      fOwner.areaSignals.userClipboardRequested.Trigger(index, event->IsShiftKeyDown());
    } else if (c == u'/' || c == u'k' || key == 'K') {
      signals.RequestCommand(MethodEditorCode("mCMT"), 0, 0);
    } else if (c == u's' || key == 'S') {
      signals.RequestCommand(MethodEditorCode("SAVE"), 0, 0);
      fOwner.RedrawStatus();
    } else if (c == u'w' || key == 'W') {
      signals.RequestCommand(MethodEditorCode("CLOS"), 0, 0);
    } else if (c == u'p' || key == 'P') {
      signals.RequestCommand(MethodEditorCode("PRNT"), 0, 0);
    } else if (c == u'i' || key == 'I') {
      signals.RequestCommand(MethodEditorCode("mPRP"), 0, 0);
    } else if (c == u'o' || key == 'O') {
      signals.RequestCommand(MethodEditorCode("mIMP"), 0, 0);
    } else if (c == u'e' || key == 'E') {
      signals.RequestCommand(MethodEditorCode("mEXP"), 0, 0);
    } else if (c == u'c' || key == 'C') {
      VString selected;
      document.GetSelectedText(selected, true);
      signals.textCopied.Trigger(selected);
    } else if (c == u'a' || key == 'A') {
      const sLONG last = document.GetLineCount() - 1;
      document.SelectRange(0, document.GetLine(last).text.GetLength(), 0, last, true);
    } else if (key == kKeyHome || key == kKeyEnd) {
      // The start or the end of the method; with Shift, selected from the caret.
      const sLONG last = document.GetLineCount() - 1;
      const sLONG lastLength = document.GetLine(last).text.GetLength();
      if (!event->IsShiftKeyDown())
        key == kKeyHome ? fOwner.MoveCaret(0, 0) : fOwner.MoveCaret(last, lastLength);
      else if (key == kKeyHome)
        document.SelectRange(0, position, 0, line, true);
      else
        document.SelectRange(position, lastLength, line, last, true);
    } else {
      return false;
    }
    fOwner.Invalidate();
    return true;
  }
  if (key == kKeyGoToDefinition) {
    signals.RequestCommand(MethodEditorCode("mGTD"), 0, 0);
    fOwner.Invalidate();
    return true;
  }
  if (!fOwner.tips.empty()) {
    switch (key) {
      case kKeyDown:
        fOwner.tipSelected = std::min<sLONG>(fOwner.tipSelected + 1, sLONG(fOwner.tips.size()) - 1);
        fOwner.Invalidate();
        return true;
      case kKeyUp:
        fOwner.tipSelected = std::max<sLONG>(fOwner.tipSelected - 1, 0);
        fOwner.Invalidate();
        return true;
      case kKeyTab:
      case kKeyReturn:
      case kKeyEnter:
        fOwner.AcceptTip();
        return true;
      case kKeyEscape:
        // The text stays as typed.
        signals.tipsClosed.Trigger();
        fOwner.Invalidate();
        return true;
      default:
        break;
    }
  }
  // With Shift a move takes the selection along: the area's own moves do.
  if (event->IsShiftKeyDown() &&
      (key == kKeyLeft || key == kKeyRight || key == kKeyUp || key == kKeyDown || key == kKeyHome || key == kKeyEnd)) {
    signals.tipsClosed.Trigger();
    return false;
  }
  const sLONG length = document.GetLine(line).text.GetLength();
  switch (key) {
    case kKeyLeft:
      if (position > 0)
        fOwner.MoveCaret(line, position - 1);
      else if (line > 0)
        fOwner.MoveCaret(line - 1, document.GetLine(line - 1).text.GetLength());
      break;
    case kKeyRight:
      if (position < length)
        fOwner.MoveCaret(line, position + 1);
      else if (line + 1 < document.GetLineCount())
        fOwner.MoveCaret(line + 1, 0);
      break;
    case kKeyUp:
    case kKeyDown: {
      const std::vector<sLONG> visible = fOwner.VisibleLines();
      auto at = std::find(visible.begin(), visible.end(), line);
      if (at == visible.end()) break;
      if (key == kKeyUp && at != visible.begin()) --at;
      if (key == kKeyDown && at + 1 != visible.end()) ++at;
      fOwner.MoveCaret(*at, fOwner.PositionAtColumn(*at, fOwner.Column(line, position)));
      break;
    }
    case kKeyHome:
      fOwner.MoveCaret(line, 0);
      break;
    case kKeyEnd:
      fOwner.MoveCaret(line, length);
      break;
    case kKeyReturn:
    case kKeyEnter: {
      // The new line starts at the indentation of this one.
      VString text("\r");
      const VString& current = document.GetLine(line).text;
      for (sLONG i = 0; i < current.GetLength() && current[i] == u'\t'; ++i) text.AppendUniChar(u'\t');
      fOwner.Replace(text);
      break;
    }
    case kKeyBackspace:
      if (document.IsSelectionEmpty()) {
        if (position > 0)
          document.SelectRange(position - 1, position, line, line, false);
        else if (line > 0)
          document.SelectRange(document.GetLine(line - 1).text.GetLength(), 0, line - 1, line, false);
      }
      fOwner.Replace(VString());
      break;
    case kKeyDelete:
      if (document.IsSelectionEmpty()) {
        if (position < length)
          document.SelectRange(position, position + 1, line, line, false);
        else if (line + 1 < document.GetLineCount())
          document.SelectRange(position, 0, line, line + 1, false);
      }
      fOwner.Replace(VString());
      break;
    case kKeyTab:
      fOwner.Replace(VString("\t"));
      break;
    case kKeyEscape:
      break;
    default: {
      const VString& text = event->GetText();
      if (text.IsEmpty() || text[0] < 32) return false;
      fOwner.Replace(text);
      signals.keyTyped.Trigger(uLONG(text[0]));
      signals.tipsUpdateRequested.Trigger();
      if (text == VString("(")) fOwner.ShowCallTip();
      fOwner.Invalidate();
      return true;
    }
  }
  signals.tipsClosed.Trigger();
  fOwner.Invalidate();
  return true;
}

}  // namespace

void VObjectMethodEditorDelegate::Invalidate() {
  // Keep the caret's row in view.
  sLONG line = 0, position = 0;
  Caret(line, position);
  if (line != shownCaretLine || position != shownCaretPosition) {
    shownCaretLine = line, shownCaretPosition = position;
    areaSignals.caretChanged.Trigger();
  }
  const std::vector<sLONG> visible = VisibleLines();
  const sLONG row = sLONG(std::find(visible.begin(), visible.end(), line) - visible.begin());
  if (view) {
    const sLONG rows = std::max<sLONG>(1, sLONG(view->GetBounds().GetHeight() / lineHeight));
    if (row < topRow) topRow = row;
    if (row >= topRow + rows) topRow = row - rows + 1;
    if (area) area->SetTopRow(topRow);
    view->Invalidate();
  }
  RedrawStatus();
  PlaceTipsWindow();
}

void VObjectMethodEditorDelegate::PlaceTipsWindow() {
  if (tips.empty() || window.IsNull() || !view) {
    CloseTipsWindow();
    return;
  }
  sLONG line = 0, position = 0;
  Caret(line, position);
  const std::vector<sLONG> visible = VisibleLines();
  const sLONG row = sLONG(std::find(visible.begin(), visible.end(), line) - visible.begin());
  if (row >= sLONG(visible.size())) {
    CloseTipsWindow();
    return;
  }
  // Under the caret's line, on the screen; above it where the list would not fit.
  const VRect shown = GetAreaBounds();
  VPoint at(shown.GetX() + TextLeft(line) + charWidth * Column(line, position),
            shown.GetY() + (row - topRow + 1) * lineHeight);
  window.LocalToGlobal(at);
  sLONG workArea[4] = {0, 0, 0, 0};
  std::vector<VRect> screens;
  if (IWindowServer* server = GetWindowServer()) server->GetScreenBounds(screens);
  for (const VRect& screen : screens)
    if (screen.HitTest(at) || &screen == &screens.back()) {
      workArea[0] = sLONG(screen.GetX()), workArea[1] = sLONG(screen.GetY());
      workArea[2] = sLONG(screen.GetRight()), workArea[3] = sLONG(screen.GetBottom());
      break;
    }
  sLONG widest = 0;
  for (const CompletionTip& tip : tips) widest = std::max<sLONG>(widest, sLONG(charWidth * GetTipLabel(tip).GetLength()) + 12);
  const TypeAheadSize size = GetTypeAheadSize(sLONG(tips.size()), sLONG(lineHeight), widest);
  sLONG x = 0, y = 0;
  GetTypeAheadOrigin(sLONG(at.GetX()), sLONG(at.GetY()), workArea, syntax->GetSettings().GetFontSize(), x, y);
  const VRect bounds(GReal(x), GReal(y), GReal(size.width), GReal(size.height));
  if (tipsWindow.IsNull()) {
    tipsWindow = VWindow::Create(EWindowKind::Popup, bounds, VString("TypeAhead"), window);
    if (tipsWindow.IsNull()) return;
    auto rows = VRefPtr<TypeAheadView>::Adopt(new TypeAheadView(VRect(0, 0, bounds.GetWidth(), bounds.GetHeight()), *this));
    rows->SetName(VString("TypeAhead"));
    tipsWindow.GetContentView()->AddChild(rows.Get());
    tipsWindow.Show();
  } else {
    tipsWindow.SetBounds(bounds);
    if (VContentView* content = tipsWindow.GetContentView())
      for (sLONG i = 0; i < content->CountChildren(); ++i)
        content->GetChild(i)->SetBounds(VRect(0, 0, bounds.GetWidth(), bounds.GetHeight()));
  }
  tipsWindow.Invalidate();
}

std::vector<sLONG> VObjectMethodEditorDelegate::VisibleLines() const { return GetVisibleCodeLines(*document); }

sLONG VObjectMethodEditorDelegate::Column(sLONG line, sLONG position) const { return GetCodeColumn(*document, line, position); }

sLONG VObjectMethodEditorDelegate::PositionAtColumn(sLONG line, sLONG column) const {
  return GetCodePositionAtColumn(*document, line, column);
}

void VObjectMethodEditorDelegate::Replace(const VString& text) {
  if (document->IsReadOnly()) return;
  document->ReplaceSelection(text, false);
  Edited();
}

void VObjectMethodEditorDelegate::Edited() {
  sLONG shiftLine = -1, delta = 0;
  document->TakeLineShift(shiftLine, delta);
  const std::vector<sLONG> changed = document->TakeChangedLines();
  // An edit that changed nothing (a Replace without a match) leaves the method as stored: closing
  // would otherwise store it again and drop its saved folds and bookmarks with the new stamp.
  if (changed.empty() && delta == 0) return;
  modified = true;
  FollowBreakMarks(MethodBreakList::Get(), code.Get(), *document, shownBreaks);
  for (sLONG line : changed) syntax->ColorizeLine(*document, line, false);
  syntax->ComputeFolding(*document);
  areaSignals.stateChanged.Trigger();
}

void VObjectMethodEditorDelegate::UpdateTips() {
  sLONG line = 0, position = 0;
  Caret(line, position);
  const VString& text = document->GetLine(line).text;
  std::vector<CompletionTip> found;
  if (document->GetLineKind(document->GetStatementLine(line)) == VLegacyLanguageSyntax::kSQLLineKind)
    found = GetSQLCompletionTips(*document, text.GetSubString(1, std::clamp<sLONG>(position, 0, text.GetLength())),
                                 database, tipWordStart);
  else {
    const VString word = GetWordBefore(text, position, tipWordStart);
    found = GetCompletionTips(*document, word, database, &macros, text.GetSubString(1, tipWordStart));
  }
  if (found.empty())
    areaSignals.tipsClosed.Trigger();
  else
    areaSignals.tipsRequested.Trigger(std::move(found), sLONG(Column(line, tipWordStart)), line);
}

void VObjectMethodEditorDelegate::AcceptTip() {
  CompletionTip chosen;
  if (!areaSignals.RequestCurrentTip(chosen)) return;
  sLONG line = 0, position = 0;
  Caret(line, position);
  areaSignals.tipsClosed.Trigger();
  document->SelectRange(tipWordStart, position, line, line, false);
  if (chosen.macro < 0) {
    Replace(chosen.GetInsertText());
  } else {
    InsertMacro(macros.GetMacros()[size_t(chosen.macro)]);
  }
  Invalidate();
}

void VObjectMethodEditorDelegate::Find(bool replace, bool all) {
  MethodEditorSearch& search = MethodEditorSearch::Get();
  VString find, with;
  if (dialog) {
    find = dialogarrays::TextElement(dialog, kSearchField, 0);
    dialog->GetTextVariable(VString("cReplace"), with);
  }
  if (!search.Accept(find, replace ? &with : nullptr)) return;
  FillSearchField();
  if (all) {
    if (search.ReplaceAll(*document) > 0) Edited();
  } else if (replace && !document->IsReadOnly()) {
    search.ReplaceAndFindNext(*document);
    Edited();
  } else {
    search.FindNext(*document);
  }
  FocusCode();
  Invalidate();
}

MacroContext MethodMacroContext(VQzDatabase* database) {
  MacroContext context;
  VQzDatabase* host = database && database->IsComponent() ? database->GetHostDatabase() : database;
  if (VSecurityManager* security = host ? host->GetSecurityManager() : nullptr) {
    // A process that has not logged in runs as the designer.
    const sLONG user = security->GetCurrentUserID();
    security->GetUserName(user == 0 ? 1 : user, context.currentUser);
  }
  if (const char* user = std::getenv("USER")) context.systemUser = VString(user);
  context.clipboard = [](sLONG number) {
    VString text;
    if (number == 0) {
      if (VScrap* scrap = VScrap::GetPublicScrap()) scrap->GetText(text);
    } else if (const VString* kept = MethodEditorClipboards::Get().GetUser(int(number) - 1)) {
      text = *kept;
    }
    return text;
  };
  auto now = [](DateRecord& date, sLONG& seconds) {
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    date = DateRecord{sWORD(local.tm_mday), sWORD(local.tm_mon + 1), sWORD(local.tm_year + 1900)};
    seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  };
  context.date = [now](sLONG format) {
    DateRecord date;
    sLONG seconds = 0;
    now(date, seconds);
    VString text;
    FormatDate(date, 0, format, text);
    return text;
  };
  context.time = [now](sLONG format) {
    DateRecord date;
    sLONG seconds = 0;
    now(date, seconds);
    VString text;
    FormatTimeSeconds(seconds, format, text);
    return text;
  };
  return context;
}

MacroContext VObjectMethodEditorDelegate::MacroContextFor(sLONG event, const VString& selection) {
  MacroContext context = MethodMacroContext(database);
  context.selection = selection;
  context.methodName = name;
  context.runMethod = [this, event, selection](const VString& code, sLONG version) {
    VString whole;
    document->GetText(whole);
    runningMacro = true;
    MacroMethodResult result = RunMacroMethod(database, code, version, whole, selection, event);
    runningMacro = false;
    return result;
  };
  return context;
}

void VObjectMethodEditorDelegate::InsertMacro(const ME_Macro& macro) {
  VString selection;
  document->GetSelectedText(selection, true);
  const MacroContext context = MacroContextFor(0, selection);
  bool replaceAll = false, failed = false;
  VString text = ExpandMacro(macro, context, &replaceAll, &failed);
  if (failed) {
    // The selection stays: an empty expansion would delete it.
    MacroFailed(macro);
    return;
  }
  if (replaceAll) {
    const sLONG last = document->GetLineCount() - 1;
    document->SelectRange(0, document->GetLine(last).text.GetLength(), 0, last, true);
  }
  // The insertion point goes where the caret tag was.
  VString caret("<");
  caret.AppendString(GetMacroTagName(8)).AppendCString("/>");
  const size_t at = text.View().find(caret.View());
  sLONG caretLine = -1, caretPosition = 0;
  if (at != std::u16string_view::npos) {
    const VString before = text.GetSubString(1, sLONG(at));
    sLONG endPosition = 0, endLine = 0;
    document->GetSelection(caretPosition, endPosition, caretLine, endLine);
    for (sLONG i = 0; i < before.GetLength(); ++i) {
      if (before[i] == u'\r') {
        ++caretLine;
        caretPosition = 0;
      } else {
        ++caretPosition;
      }
    }
    text.Remove(VIndex(at + 1), caret.GetLength());
  }
  Replace(text);
  if (caretLine >= 0) MoveCaret(caretLine, caretPosition);
}

void VObjectMethodEditorDelegate::MacroFailed(const ME_Macro& macro) {
  notice = VString("Macro not run: the method of ");
  notice.AppendString(macro.name).AppendCString(" could not run");
  RedrawStatus();
}

void VObjectMethodEditorDelegate::RunEventMacros(sLONG event) {
  VString caret("<");
  caret.AppendString(GetMacroTagName(8)).AppendCString("/>");
  for (const ME_Macro& macro : macros.GetMacros()) {
    if ((macro.eventMask & event) == 0 || document->IsReadOnly()) continue;
    bool replaceAll = false, failed = false;
    VString text = ExpandMacro(macro, MacroContextFor(event, VString()), &replaceAll, &failed);
    if (failed) {
      MacroFailed(macro);
      continue;
    }
    for (size_t at; (at = text.View().find(caret.View())) != std::u16string_view::npos;)
      text.Remove(VIndex(at + 1), caret.GetLength());
    if (text.IsEmpty() && !replaceAll) continue;
    sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
    document->GetSelection(startPosition, endPosition, startLine, endLine);
    if (replaceAll) {
      const sLONG last = document->GetLineCount() - 1;
      document->SelectRange(0, document->GetLine(last).text.GetLength(), 0, last, true);
    } else {
      // At the caret: what is selected stays.
      MoveCaret(endLine, endPosition);
    }
    Replace(text);
  }
}

void VObjectMethodEditorDelegate::ToggleComments() {
  if (document->IsReadOnly()) return;
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document->GetSelection(startPosition, endPosition, startLine, endLine);
  bool allComments = true;
  for (sLONG line = startLine; line <= endLine; ++line)
    allComments = allComments && VLegacyLanguageSyntax::IsCommentOrBlankLine(document->GetLine(line).text);
  for (sLONG line = startLine; line <= endLine; ++line) {
    VString text = document->GetLine(line).text;
    VLegacyLanguageSyntax::ToggleLineComment(text, !allComments);
    document->SelectRange(0, document->GetLine(line).text.GetLength(), line, line, false);
    document->ReplaceSelection(text, false);
  }
  document->SelectRange(0, document->GetLine(endLine).text.GetLength(), startLine, endLine, true);
  Edited();
}

void VObjectMethodEditorDelegate::ShowCallTip() {
  sLONG line = 0, position = 0;
  Caret(line, position);
  const VString cut = document->GetLine(line).text.GetSubString(1, position);
  if (cut.GetLength() <= 2) return;
  CParser parser(true, CParser::GetHostDatabase());
  parser.ParseString(0, cut);
  VString name;
  bool unused = false;
  parser.CheckLine(name, position, &unused, true);
  if (!name.IsEmpty()) document->ShowSyntaxTip(name);
}

void VObjectMethodEditorDelegate::ToggleBreakPoint(sLONG line) {
  if (document->GetBreakMark(line) != 0) {
    syntax->RemoveBreakpointAtLine(*document, line);
    document->ClearBreakMark(line);
  } else {
    sLONG identifier = 0;
    bool state = false;
    syntax->AddBreakpointAtLine(*document, line, identifier, state);
    // Without a debugger the mark still shows where the designer wants the run to stop.
    document->SetBreakMark(line, identifier != 0 ? identifier : -1);
  }
  shownBreaks = document->GetBreakMarks();
}

namespace {

constexpr uLONG kMethodFileDialogFlags = 0x410000;
constexpr sLONG kMethodFileDialogVariant = 96432367;
constexpr sLONG kImportAlerts = 90, kNothingImported = 76;

// Beside the structure, at first.
void PrepareMethodFileDialog(VFileDialog& dialog, const VWindow& parent, VQzDatabase* database) {
  const std::string folder = database->GetStructureFilePath().parent_path().string() + "/";
  dialog.SetDefaultFolder(VFilePath(VString(folder.c_str())));
  dialog.SetFlags(kMethodFileDialogFlags);
  dialog.SetDialogVariant(kMethodFileDialogVariant);
  dialog.SetFileTypes({"cqz", "txt"});
  dialog.SetParentWindow(parent);
}

}  // namespace

bool VObjectMethodEditorDelegate::ImportFile() {
  if (document->IsReadOnly()) return false;
  VGetFileDialog dialog;
  PrepareMethodFileDialog(dialog, window, database);
  VFilePath path;
  if (!dialog.Run(path)) return false;
  VString text;
  if (!ReadMethodTextFile(std::filesystem::path(path.GetPath().ToUTF8()), text)) {
    ShowIndexedAlert(QzWindowRef(0), kImportAlerts, kNothingImported);
    return false;
  }
  Replace(text);
  return true;
}

bool VObjectMethodEditorDelegate::ExportFile() {
  VPutFileDialog dialog;
  PrepareMethodFileDialog(dialog, window, database);
  dialog.SetDefaultFileName(name);
  VFilePath path;
  if (!dialog.Run(path)) return false;
  VString text;
  document->GetText(text);
  const bool written = WriteMethodTextFile(std::filesystem::path(path.GetPath().ToUTF8()), text);
  // A text that does not tokenize whole makes no method file: said, not passed over.
  notice = VString(written ? "Exported" : "Not exported: the text could not be written");
  return written;
}

bool VObjectMethodEditorDelegate::EditProperties() {
  VString renamed;
  if (!lock || !OpenMethodPrefsDialog(database, methodID, &renamed)) return false;
  name = renamed;
  VString title(name);
  title.AppendCString(" - Method");
  if (!window.IsNull()) window.SetTitle(title);
  return true;
}

bool VObjectMethodEditorDelegate::GoToDefinition() {
  const MethodDefinition definition = FindDefinition(database, *document);
  using Kind = MethodDefinition::Kind;
  switch (definition.kind) {
    case Kind::Command: {
      // The name as a tip; the front process opens the command's help.
      VString commandName;
      GetLocalizedCommandName(definition.number, commandName);
      if (commandName.IsEmpty()) commandName = definition.name;
      document->ShowSyntaxTip(commandName);
      PostCommandToProcess(-1, kCommandDocumentation, definition.number, 0);
      notice = VString("Command ");
      notice.AppendString(commandName);
      return false;
    }
    case Kind::Method:
      notice = VString(definition.number > 0 ? "Project method " : "No project method ");
      notice.AppendString(definition.name);
      return false;
    case Kind::Form:
      notice = VString(definition.number != 0 ? (definition.table != 0 ? "Table form " : "Project form ")
                                               : "No form ");
      notice.AppendString(definition.name);
      return false;
    case Kind::CompilerVariable: {
      // Another method declares it: the status line says which and how.
      VString declaration = definition.declaration.text;
      for (sLONG i = 0; i < declaration.GetLength(); ++i)
        if (declaration[i] == u'\r') {
          declaration.Truncate(i);
          break;
        }
      notice = VString("Declared in ");
      const VMethodList* methods = database->GetMethodList();
      const uBYTE* record = methods ? methods->GetRecordById(definition.number) : nullptr;
      notice.AppendString(record ? GetMethodRecordName(record) : VString("Compiler_"));
      notice.AppendCString(" (line ").AppendLong(definition.declaration.line + 1).AppendCString("): ");
      notice.AppendString(declaration);
      return true;
    }
    case Kind::Variable:
      if (definition.declaration.line >= 0) break;
      [[fallthrough]];
    case Kind::None:
      notice = VString("No declaration found");
      return false;
  }
  GoToLine(definition.declaration.line);
  return true;
}

bool VObjectMethodEditorDelegate::RenameVariable() {
  if (!gVariableRenamer || document->IsReadOnly()) return false;
  const MethodDefinition definition = FindDefinition(database, *document);
  if (definition.kind != MethodDefinition::Kind::Variable && definition.kind != MethodDefinition::Kind::CompilerVariable)
    return false;
  // Parameters ($1...) keep their names.
  if (FindVariableUses(*document, definition.name).empty()) return false;
  const auto renameInMethod = [this](const VString& from, const VString& to) {
    sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
    document->GetSelection(startPosition, endPosition, startLine, endLine);
    const std::vector<VariableUse> uses = FindVariableUses(*document, from);
    // From the last use back, so that the positions still to replace stay where they were.
    for (auto use = uses.rbegin(); use != uses.rend(); ++use) {
      document->SelectRange(use->start, use->start + use->length, use->line, use->line, false);
      Replace(to);
      const sLONG shift = to.GetLength() - use->length;
      // A caret after the use moves with the text; one within it stays.
      if (use->line == startLine && use->start + use->length <= startPosition) startPosition += shift;
      if (use->line == endLine && use->start + use->length <= endPosition) endPosition += shift;
    }
    document->SelectRange(startPosition, endPosition, startLine, endLine, false);
  };
  const auto takenInMethod = [this](const VString& to) { return !FindVariableUses(*document, to).empty(); };
  gVariableRenamer(database, definition.name, renameInMethod, takenInMethod);
  return true;
}

void MethodEditorWindow::GoToLine(sLONG line) {
  if (line >= 1) fImpl->GoToLine(std::min<sLONG>(line, fImpl->document->GetLineCount()) - 1);
}

void VObjectMethodEditorDelegate::GoToLine(sLONG target) {
  for (sLONG line = 0; line < target; ++line)
    if (document->IsLineFolded(line) && line + document->GetLine(line).foldRange >= target)
      document->SetLineFolded(line, false);
  MoveCaret(target, 0);
}

void VObjectMethodEditorDelegate::ApplyFont() {
  const MethodEditorPreferences& settings = syntax->GetSettings();
  metrics.SetFont(settings.GetFontName(), settings.GetFontSize());
}

bool VObjectMethodEditorDelegate::DoCommand(uLONG code, sLONG value) {
  sLONG line = 0, position = 0;
  Caret(line, position);
  const std::vector<ME_Macro>& all = macros.GetMacros();
  auto codeIn = [code](const char(&first)[5], uLONG count) {
    return code >= MethodEditorCode(first) && code < MethodEditorCode(first) + count;
  };
  // The clipboards and macros by number.
  if (codeIn("mPa0", 10)) {
    if (const VString* kept = MethodEditorClipboards::Get().GetUser(int(code - MethodEditorCode("mPa0"))))
      Replace(*kept);
    return true;
  }
  if (codeIn("mHp0", 50)) {
    if (const VString* kept = MethodEditorClipboards::Get().GetHistory(int(code - MethodEditorCode("mHp0"))))
      Replace(*kept);
    return true;
  }
  if (codeIn("mIm0", uLONG(all.size()))) {
    if (!document->IsReadOnly()) InsertMacro(all[size_t(code - MethodEditorCode("mIm0"))]);
    return true;
  }
  // The commands that are one action of the window.
  using Action = void (*)(Impl&, sLONG line);
  static const std::pair<uLONG, Action> kActions[] = {
      {MethodEditorCode("SAVE"), [](Impl& w, sLONG) { w.Save(); }},
      {MethodEditorCode("REVT"), [](Impl& w, sLONG) { w.LockForEditing(nullptr), w.topRow = 0; }},
      {MethodEditorCode("PRNT"), [](Impl& w, sLONG) { w.Print(); }},
      {MethodEditorCode("mGTD"), [](Impl& w, sLONG) { w.tips.clear(), w.GoToDefinition(); }},
      {MethodEditorCode("RnFi"), [](Impl& w, sLONG) { w.RenameVariable(); }},
      {MethodEditorCode("mPRP"), [](Impl& w, sLONG) { w.EditProperties(); }},
      {MethodEditorCode("mIMP"), [](Impl& w, sLONG) { w.ImportFile(); }},
      {MethodEditorCode("mEXP"), [](Impl& w, sLONG) { w.ExportFile(); }},
      {MethodEditorCode("mCMT"), [](Impl& w, sLONG) { w.ToggleComments(); }},
      {MethodEditorCode("mTBP"), [](Impl& w, sLONG at) { w.ToggleBreakPoint(at); }},
      // Find and replace with the texts of the find bar.
      {MethodEditorCode("mFND"), [](Impl& w, sLONG) { if (w.dialog) w.dialog->GotoObject(VString(kSearchField)); }},
      {MethodEditorCode("mFNT"), [](Impl& w, sLONG) { w.Find(false, false); }},
      {MethodEditorCode("mREP"), [](Impl& w, sLONG) { w.Find(true, false); }},
      {MethodEditorCode("mRNX"), [](Impl& w, sLONG) { w.Find(true, false); }},
      {MethodEditorCode("mRAL"), [](Impl& w, sLONG) { w.Find(true, true); }},
  };
  for (const auto& [actionCode, action] : kActions)
    if (actionCode == code) {
      action(*this, line);
      return true;
    }
  switch (code) {
    case MethodEditorCode("CLOS"):
      // File > Close and Ctrl+W close the window as its close box does: asked of the window server,
      // so that it closes once the command that asked has returned (closing deletes the editor).
      if (IWindowServer* server = window.IsNull() ? nullptr : GetWindowServer())
        server->InjectCloseRequest(window.GetNativeWindow());
      return true;
    case MethodEditorCode("mBMT"):
      document->ToggleBookmark(line);
      return true;
    case MethodEditorCode("mFLD"):
    case MethodEditorCode("mUFL"): {
      // The block that holds the caret: its own line when it opens one.
      for (sLONG opening = line; opening >= 0; --opening) {
        const CodeEditorDocument::Line& l = document->GetLine(opening);
        if (l.opensBlock && l.foldRange > 0 && opening + l.foldRange >= line) {
          document->SetLineFolded(opening, code == MethodEditorCode("mFLD"));
          if (code == MethodEditorCode("mFLD")) MoveCaret(opening, 0);
          break;
        }
      }
      return true;
    }
    case MethodEditorCode("mFAL"):
    case MethodEditorCode("mUFA"):
      for (sLONG i = 0; i < document->GetLineCount(); ++i)
        if (document->GetLine(i).opensBlock && document->GetLine(i).foldRange > 0)
          document->SetLineFolded(i, code == MethodEditorCode("mFAL"));
      // The caret does not stay hidden in a fold: it goes to the outermost block that hides it.
      for (sLONG i = 0; code == MethodEditorCode("mFAL") && i < line; ++i)
        if (document->IsLineFolded(i) && i + document->GetLine(i).foldRange >= line) {
          MoveCaret(i, 0);
          break;
        }
      return true;
    case MethodEditorCode("mBFN"):
    case MethodEditorCode("mSFN"): {
      MethodEditorPreferences& settings = syntax->GetSettings();
      settings.SetFontSize(settings.GetFontSize() + (code == MethodEditorCode("mBFN") ? 1 : -1));
      ApplyFont();
      return true;
    }
    case MethodEditorCode("mVLN"):
      syntax->GetSettings().ToggleLineNumbers();
      return true;
    case MethodEditorCode("mSAT"):
    case MethodEditorCode("SasT"):
      SaveListLayout();
      return true;
    case MethodEditorCode("mVLS"):
      // The list panes shown or hidden: the code takes the window's height.
      panes.listsShown = !panes.listsShown;
      if (dialog) dialog->SetLongVariable(VString("me_expand_list"), panes.listsShown ? 1 : 0);
      LayoutEditorWindow();
      return true;
    case MethodEditorCode("mNBM"):
    case MethodEditorCode("mPBM"):
      if (const sLONG next = document->FindBookmark(line, code == MethodEditorCode("mNBM")); next >= 0)
        GoToLine(next);
      return true;
    case MethodEditorCode("mBRA"):
      for (sLONG i = 0; i < document->GetLineCount(); ++i)
        if (document->GetLine(i).bookmark) document->ToggleBookmark(i);
      return true;
    case MethodEditorCode("mNXT"):
    case MethodEditorCode("mPRV"): {
      // The next (previous) line with a structure error, around the end.
      const sLONG count = document->GetLineCount();
      if (count < 2) return true;
      const sLONG step = code == MethodEditorCode("mNXT") ? 1 : count - 1;
      for (sLONG i = (line + step) % count; i != line; i = (i + step) % count)
        if (!document->GetLine(i).errorText.IsEmpty()) {
          GoToLine(i);
          break;
        }
      return true;
    }
    case MethodEditorCode("mSEB"):
    case MethodEditorCode("mSOB"):
    case MethodEditorCode("mEOB"): {
      // The innermost block around the caret: its opening line to its last one.
      for (sLONG opening = line; opening >= 0; --opening) {
        const CodeEditorDocument::Line& l = document->GetLine(opening);
        if (!l.opensBlock || l.foldRange <= 0 || opening + l.foldRange < line) continue;
        const sLONG last = opening + l.foldRange;
        if (code == MethodEditorCode("mSEB"))
          document->SelectRange(0, document->GetLine(last).text.GetLength(), opening, last, true);
        else
          GoToLine(code == MethodEditorCode("mSOB") ? opening : last);
        break;
      }
      return true;
    }
    case MethodEditorCode("mUPC"):
    case MethodEditorCode("mLWC"):
      ChangeSelectionCase(code == MethodEditorCode("mUPC"));
      return true;
    case MethodEditorCode("mEXM"): {
      // The n-th macro the menu shows.
      sLONG n = 0;
      for (const ME_Macro& macro : all)
        if (!macro.hiddenFromMenu && ++n == value) {
          if (!document->IsReadOnly()) InsertMacro(macro);
          break;
        }
      return true;
    }
    // The edit menu's items: the area does them as keys.
    case MethodEditorCode("UNDO"): case MethodEditorCode("REDO"): case MethodEditorCode("CUT "):
    case MethodEditorCode("COPY"): case MethodEditorCode("PAST"): case MethodEditorCode("CLER"):
    case MethodEditorCode("SLAL"):
    // Nothing to do: references are not searched.
    case MethodEditorCode("mSRF"): case MethodEditorCode("mSCA"):
      return true;
    default:
      return false;
  }
}

void VObjectMethodEditorDelegate::ShowContextMenu(const VPoint& where) {
  if (window.IsNull()) return;
  RegisterMethodEditorMenu();
  MethodMenuState state;
  state.editable = !document->IsReadOnly();
  state.selectionEmpty = document->IsSelectionEmpty();
  VString scrapText;
  if (VScrap* scrap = VScrap::GetPublicScrap()) scrap->GetText(scrapText);
  state.canPaste = !scrapText.IsEmpty();
  const std::vector<ME_Macro>& all = macros.GetMacros();
  state.macrosInMenu = std::any_of(all.begin(), all.end(), [](const ME_Macro& m) { return !m.hiddenFromMenu; });
  const MethodDefinition definition = FindDefinition(database, *document);
  state.tokenAtCaret = !definition.name.IsEmpty();
  state.definition = definition.kind != MethodDefinition::Kind::None;
  // Parameters ($1...) keep their names.
  const bool parameter = definition.name.GetLength() > 1 && definition.name[0] == u'$' && u_isdigit(definition.name[1]);
  // Only variables: a method is renamed from the explorer, whose renamer this editor cannot reach.
  state.renamable = (definition.kind == MethodDefinition::Kind::Variable && !parameter) ||
                    definition.kind == MethodDefinition::Kind::CompilerVariable;

  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(VString(kMethodEditorMenuName)));
  // The macros of the menu, and the clipboards' texts, as sub-menus.
  if (state.editable && state.macrosInMenu) {
    auto macroMenu = VRefPtr<VMenu>::Adopt(new VMenu(VString("metheditor_macro_submenu")));
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].hiddenFromMenu) continue;
      if (all[i].name == VString("-")) {
        macroMenu->AppendSeparator();
        continue;
      }
      VString id("macro_");
      id.AppendLong(sLONG(i));
      macroMenu->AppendItem(all[i].name, id);
    }
    menu->AttachSubMenu(VString("insert_macro"), macroMenu.Get());
  }
  auto clipMenu = VRefPtr<VMenu>::Adopt(new VMenu(VString("metheditor_history_submenu")));
  const MethodEditorClipboards& clipboards = MethodEditorClipboards::Get();
  bool historyListed = false, userListed = false;
  for (int i = 0; state.editable && i < MethodEditorClipboards::kCount; ++i)
    if (const VString* text = clipboards.GetHistory(i); text && !text->IsEmpty()) {
      VString id("clip_");
      id.AppendLong(i);
      clipMenu->AppendItem(MethodEditorClipboards::ShortenForMenu(*text), id);
      historyListed = true;
    }
  for (int i = 0; i < MethodEditorClipboards::kCount - 1; ++i)
    if (const VString* text = clipboards.GetUser(i); text && !text->IsEmpty()) {
      if (historyListed && !userListed) clipMenu->AppendSeparator();
      userListed = true;
      VString id("user_");
      id.AppendLong(i);
      clipMenu->AppendItem(MethodEditorClipboards::ShortenForMenu(*text), id);
    }
  state.clipboardTexts = historyListed || userListed;
  if (state.clipboardTexts) menu->AttachSubMenu(VString("clipboard_history"), clipMenu.Get());
  for (const std::string& id : HiddenMethodMenuItems(state)) menu->ExcludeCommand(VString(id.c_str()));
  if (menu->Show(window, where)) DoContextMenuItem(menu->GetChosenCommandID().ToUTF8());
}

bool VObjectMethodEditorDelegate::ChangeSelectionCase(bool upper) {
  VString selected;
  document->GetSelectedText(selected, true);
  if (selected.IsEmpty() || document->IsReadOnly()) return false;
  if (upper) selected.ToUpperCase();
  else selected.ToLowerCase();
  sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
  document->GetSelection(startPosition, endPosition, startLine, endLine);
  Replace(selected);
  // The changed text stays selected.
  document->SelectRange(startPosition, endPosition, startLine, endLine, true);
  return true;
}

bool VObjectMethodEditorDelegate::DoContextMenuItem(const std::string& id) {
  VString selected;
  document->GetSelectedText(selected, true);
  auto numbered = [&id](const char* prefix, sLONG& n) {
    const std::string p(prefix);
    if (id.compare(0, p.size(), p) != 0 || id.size() == p.size()) return false;
    n = std::atoi(id.c_str() + p.size());
    return true;
  };
  sLONG n = 0;
  if (id == "copy" || id == "cut") {
    if (selected.IsEmpty()) return false;
    if (VScrap* scrap = VScrap::GetPublicScrap()) scrap->PutText(selected);
    AddCopiedText(selected);
    if (id == "cut") Replace(VString());
    return true;
  }
  if (id == "past") {
    VString text;
    if (VScrap* scrap = VScrap::GetPublicScrap()) scrap->GetText(text);
    if (text.IsEmpty()) return false;
    Replace(text);
    return true;
  }
  if (id == "upper_case" || id == "lower_case") return ChangeSelectionCase(id == "upper_case");
  if (numbered("macro_", n)) return DoCommand(MethodEditorCode("mIm0") + uLONG(n), 0);
  if (numbered("clip_", n)) return DoCommand(MethodEditorCode("mHp0") + uLONG(n), 0);
  if (numbered("user_", n)) return DoCommand(MethodEditorCode("mPa0") + uLONG(n), 0);
  static const struct {
    const char* id;
    uLONG code;
  } kItems[] = {{"comment", MethodEditorCode("mCMT")},
                {"toggle_bookmark", MethodEditorCode("mBMT")},
                {"goto_definition", MethodEditorCode("mGTD")},
                {"search_references", MethodEditorCode("mSRF")},
                {"rename", MethodEditorCode("RnFi")},
                {"toggle_breakpoint", MethodEditorCode("mTBP")}};
  for (const auto& item : kItems)
    if (id == item.id) return DoCommand(item.code, 0);
  return false;
}

bool VObjectMethodEditorDelegate::Print() {
  if (!printSession) printSession = std::make_unique<oldbox::VPrintSession>();
  const MethodEditorPreferences& settings = syntax->GetSettings();
  MethodPrintSettings print;
  print.documentName = name;
  print.fontName = settings.GetFontName();
  print.fontSize = settings.GetFontSize();
  print.lineHeight = sLONG(lineHeight);
  print.ascent = sLONG(ascent);
  print.indentWidth = sLONG(charWidth * std::max<sLONG>(settings.GetIndentation(), 1));
  const bool printed = PrintMethod(*printSession, *document, print, printAsks);
  // The document's name in the documents folder.
  notice = VString(printed ? "Printed as " : "Nothing printed");
  if (printed) notice.AppendString(VString(std::filesystem::path(win32::GetLastPrintedDocument()).filename().c_str()));
  RedrawStatus();
  return printed;
}

void VObjectMethodEditorDelegate::ShowBreakPoints() {
  for (const auto& [line, identifier] : MethodBreakList::Get().MarksOf(code.Get())) document->SetBreakMark(line, identifier);
  shownBreaks = document->GetBreakMarks();
}

void VObjectMethodEditorDelegate::StoreWindowState(bool withEditorState) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  if (!resources) return;
  if (!window.IsNull()) {
    const VRect bounds = window.GetBounds();
    const EditorRect rect{sLONG(bounds.GetY()), sLONG(bounds.GetX()), sLONG(bounds.GetY() + bounds.GetHeight()),
                          sLONG(bounds.GetX() + bounds.GetWidth())};
    const std::vector<uint8_t> bytes = WriteStoredWindowRect(rect);
    resources->WriteResource(OsType(GetWindowRectType(1)), methodID, bytes.data(), bytes.size());
  }
  if (!withEditorState) return;
  MethodEditorState state;
  state.stamp = uint32_t(database->GetMethodCodeStamp(methodID));
  document->GetSelection(state.selStart, state.selEnd, state.selStartLine, state.selEndLine);
  for (sLONG i = 0; i < document->GetLineCount(); ++i) {
    const CodeEditorDocument::Line& l = document->GetLine(i);
    state.lineFlags.push_back(uint8_t((document->IsLineFolded(i) ? 1 : 0) | (l.bookmark ? 2 : 0)));
  }
  const std::vector<uint8_t> bytes = WriteEditorState(state);
  resources->WriteResource(kEditorStateType, methodID, bytes.data(), bytes.size());
}

void VObjectMethodEditorDelegate::RestoreEditorState() {
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  std::vector<uBYTE> bytes;
  if (!resources || !resources->GetResource(kEditorStateType, methodID, bytes)) return;
  const auto state = ReadEditorState(bytes, uint32_t(database->GetMethodCodeStamp(methodID)));
  if (!state || sLONG(state->lineFlags.size()) != document->GetLineCount()) return;
  for (sLONG i = 0; i < document->GetLineCount(); ++i) {
    const uint8_t flags = state->lineFlags[size_t(i)];
    if (flags & 1) document->SetLineFolded(i, true);
    if (flags & 2) document->ToggleBookmark(i);
  }
  document->SelectRange(state->selStart, state->selEnd, state->selStartLine, state->selEndLine, true);
}

MethodEditorWindow::MethodEditorWindow(std::unique_ptr<VObjectMethodEditorDelegate> impl) : fImpl(std::move(impl)) {}

MethodEditorWindow::~MethodEditorWindow() {
  VObjectMethodEditorDelegate& impl = *fImpl;
  impl.CloseTipsWindow();
  *impl.alive = false;
  impl.DetachArea();
  if (!impl.window.IsNull()) impl.window.SetCloseHandler(nullptr);
  impl.window = VWindow();
  if (VQzDialog* dialog = std::exchange(impl.dialog, nullptr)) {
    dialog->ForgetDelegate();
    VQzDialog::CloseAndReleaseDialog(&dialog);
  }
  impl.ReleaseFormContext();
}

VQzDialog* MethodEditorWindow::GetDialog() const { return fImpl->dialog; }

bool MethodEditorWindow::DoToolbarChoice(sLONG number) {
  const bool done = fImpl->DoToolbarChoice(number);
  fImpl->Invalidate();
  return done;
}

bool MethodEditorWindow::ShowInPane(int pane, sLONG kind, sLONG value) {
  const bool done = fImpl->ShowInPane(pane, kind, value);
  fImpl->Invalidate();
  return done;
}

CodeEditorDocument& MethodEditorWindow::GetDocument() { return *fImpl->document; }
CodeEditorSignals& MethodEditorWindow::GetAreaSignals() { return fImpl->areaSignals; }
VWindow MethodEditorWindow::GetWindow() const { return fImpl->window; }
bool MethodEditorWindow::IsModified() const { return fImpl->modified; }
bool MethodEditorWindow::IsEditable() const { return fImpl->lock != nullptr; }

bool MethodEditorWindow::Revert() {
  const bool loaded = fImpl->LockForEditing(nullptr);
  fImpl->topRow = 0;
  fImpl->Invalidate();
  return loaded;
}

bool MethodEditorWindow::Save() { return fImpl->Save(); }
bool MethodEditorWindow::Print() { return fImpl->Print(); }
bool MethodEditorWindow::DoCommand(uLONG code, sLONG value) {
  const bool handled = fImpl->DoCommand(code, value);
  if (handled) fImpl->Invalidate();
  return handled;
}

bool MethodEditorWindow::DoContextMenuItem(const std::string& id) {
  const bool done = fImpl->DoContextMenuItem(id);
  fImpl->Invalidate();
  return done;
}

bool MethodEditorWindow::Run(sLONG choice) { return fImpl->Run(choice); }

bool MethodEditorWindow::DoMenuItem(sLONG menu, sLONG item) {
  const uLONG code = GetMethodEditorMenuCommand(menu, item);
  return code != 0 && DoCommand(code, menu == kMethodEditorMacroMenu ? item : 0);
}

bool MethodEditorWindow::IsMenuItemEnabled(sLONG menu, sLONG item) { return fImpl->IsMenuItemEnabled(menu, item); }

bool MethodEditorWindow::GoToDefinition() {
  const bool found = fImpl->GoToDefinition();
  fImpl->Invalidate();
  return found;
}

std::filesystem::path KeepUnstoredMethodText(const std::filesystem::path& folder, const VString& methodName,
                                             const VString& text) {
  std::string name = methodName.ToUTF8();
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.empty() || name == "." || name == "..") name = "method";
  const std::filesystem::path path = folder / (name + ".unstored.txt");
  std::string bytes = text.ToUTF8();
  std::replace(bytes.begin(), bytes.end(), '\r', '\n');
  if (nexa::ReplaceFileContent(nexa::VFilePath(VString(path.string().c_str())), bytes.data(), bytes.size()) != nexa::VE_OK)
    return {};
  return path;
}

MethodEditorWindow::Outcome MethodEditorWindow::CloseAndStore(std::string* keptPath) {
  VObjectMethodEditorDelegate& impl = *fImpl;
  impl.signalHolder.reset();
  impl.nativeMethods.reset();
  impl.formNativeMethods.reset();
  std::erase(gOpenEditors, &impl);
  impl.tips.clear();
  impl.RunEventMacros(kMacroEventClose);
  const bool changed = impl.modified;
  const bool stored = impl.Save();
  // Nothing is written for a method deleted meanwhile (its text is kept below when it changed).
  if (!impl.IsMethodGone()) impl.StoreWindowState(stored);
  if (!stored) {
    VString text;
    impl.document->GetText(text);
    const std::filesystem::path kept =
        KeepUnstoredMethodText(impl.database->GetStructureFilePath().parent_path(), impl.name, text);
    if (keptPath) *keptPath = kept.string();
  }
  delete this;  // closes the window
  return !stored ? Outcome::NotStored : changed ? Outcome::Saved : Outcome::Unchanged;
}

void VObjectMethodEditorDelegate::MenuDelegate::DoMenuItemChosen(VMenuItem* item) {
  const MenuCommand command = item ? ShownMenuItemCommand(*item, kMenuItemPrefix) : 0;
  if (command == 0 || owner.runningMacro) return;
  const sLONG menu = sLONG(uLONG(command) >> 16), number = command & 0xFFFF;
  if (!owner.owner->DoMenuItem(menu, number)) {
    PostMenuCommand(command);
    return;
  }
  owner.Invalidate();
  owner.RedrawStatus();
}

void VObjectMethodEditorDelegate::MenuDelegate::DoMenuWillShow(VMenu* menu) {
  if (!menu) return;
  // The Window menu lists the windows open now.
  if (VQzMenuBar* bar = GetBuiltInMenuBar(kMethodEditorMenuBar); bar && owner.menuBar && IsShownWindowMenu(*menu, kMenuItemPrefix))
    RefreshShownMenu(*owner.menuBar, *menu, *bar, kMenuItemPrefix, nullptr, this);
  for (sLONG i = 0; i < menu->CountItems(); ++i) {
    VMenuItem* item = menu->GetItem(i);
    const MenuCommand command = item ? ShownMenuItemCommand(*item, kMenuItemPrefix) : 0;
    if (command == 0 || item->GetSubMenu()) continue;
    const sLONG id = sLONG(uLONG(command) >> 16), number = command & 0xFFFF;
    // The application's items keep the state its bar gives them.
    if (const std::optional<bool> state = owner.EditorItemState(id, number)) item->SetEnabled(*state);
    if (id == 189) item->SetChecked(owner.IsMenuItemChecked(id, number));
  }
}

bool VObjectMethodEditorDelegate::IsMenuItemEnabled(sLONG menu, sLONG item) {
  if (const std::optional<bool> state = EditorItemState(menu, item)) return *state;
  // What the editor does not decide is the application's, when it has an action for it.
  sLONG parameter = 0, flag = 0;
  return GetActionForMenuCommand(MakeMenuCommand(sWORD(menu), item), parameter, flag) != 0;
}

std::optional<bool> VObjectMethodEditorDelegate::EditorItemState(sLONG menu, sLONG item) {
  const bool editable = !document->IsReadOnly();
  const sLONG code = menu << 16 | item;
  switch (code) {
    case 1400 << 16 | 8: case 1400 << 16 | 9: case 1400 << 16 | 10:
      return modified;
    case 1400 << 16 | 6:
      return !window.IsNull();
    // The editor keeps no undo of its own: its Undo and Redo do nothing, and show so.
    case 1500 << 16 | 1: case 1500 << 16 | 2:
      return false;
    case 1400 << 16 | 20: case 300 << 16 | 28: {
      VString text;
      document->GetText(text);
      return !text.IsEmpty();
    }
    case 300 << 16 | 27: case 151 << 16 | 8: case 300 << 16 | 6: case 300 << 16 | 7: case 300 << 16 | 13:
    case 300 << 16 | 14: case 190 << 16 | 1: case 190 << 16 | 2: case 190 << 16 | 3: case 190 << 16 | 4:
      return editable;
    case 151 << 16 | 4: case 151 << 16 | 5:
      return !document->IsSelectionEmpty();
    case 300 << 16 | 1:
      return FindDefinition(database, *document).kind != MethodDefinition::Kind::None;
    case 300 << 16 | 2:
      return !FindDefinition(database, *document).name.IsEmpty();
    case 300 << 16 | 24: {
      const std::vector<ME_Macro>& all = macros.GetMacros();
      return editable && std::any_of(all.begin(), all.end(), [](const ME_Macro& m) { return !m.hiddenFromMenu; });
    }
    case 300 << 16 | 30:
      return !IsMethodGone();
    case 300 << 16 | 16: case 300 << 16 | 17:
      for (sLONG i = 0; i < document->GetLineCount(); ++i)
        if (!document->GetLine(i).errorText.IsEmpty()) return true;
      return false;
    default:
      break;
  }
  if (GetMethodEditorMenuCommand(menu, item) != 0) return true;
  return std::nullopt;
}

bool VObjectMethodEditorDelegate::IsMenuItemChecked(sLONG menu, sLONG item) const {
  if (menu != 189) return false;
  if (item == 1) return panes.listsShown;
  if (item == 2) return syntax->GetSettings().GetShowLineNumbers();
  return false;
}

bool VObjectMethodEditorDelegate::Run(sLONG choice) {
  const uLONG code = GetMethodEditorRunCommand(choice);
  if (code == 0) return false;
  // What runs is what is stored: a text that could not be stored would run its older code.
  if (!Save()) {
    notice = VString("Not run: the method could not be stored");
    RedrawStatus();
    return false;
  }
  gRunRequester(code, methodID);
  return true;
}

const char* VObjectMethodEditorDelegate::ToolbarVariable(sLONG number) {
  return number == 1 ? "me_tb_run" : number == 4 ? "me_tb_macro" : number == 5 ? "me_tb_clipboard" : "";
}

std::vector<VString> VObjectMethodEditorDelegate::ToolbarMacroNames() const {
  std::vector<VString> names;
  for (const ME_Macro& macro : macros.GetMacros())
    if (!macro.hiddenFromToolbar) names.push_back(macro.name);
  return names;
}

bool VObjectMethodEditorDelegate::DoToolbarChoice(sLONG number) {
  const char* variable = ToolbarVariable(number);
  const sLONG chosen = dialog && *variable ? dialog->GetLongVariable(VString(variable)) : 0;
  if (chosen <= 0) return false;
  if (number == 1) return Run(chosen);
  if (document->IsReadOnly()) return false;
  if (number == 4) {
    // The n-th of the macros the toolbar shows.
    const std::vector<ME_Macro>& all = macros.GetMacros();
    sLONG n = 0;
    for (size_t i = 0; i < all.size(); ++i)
      if (!all[i].hiddenFromToolbar && ++n == chosen) {
        RunMacroAtCaret(sLONG(i));
        return true;
      }
    return false;
  }
  const VString* text = chosen <= MethodEditorClipboards::kCount ? MethodEditorClipboards::Get().GetHistory(int(chosen - 1)) : nullptr;
  if (!text || text->IsEmpty()) return false;
  return DoCommand(MethodEditorCode("mHp0") + uLONG(chosen - 1), 0);
}

void VObjectMethodEditorDelegate::ToolbarClicked(sLONG number) {
  if (runningMacro) return;
  if (number == 1 || number == 4 || number == 5) {
    // The button's own method showed its menu and wrote the choice in the button's variable.
    DoToolbarChoice(number);
  } else if (number >= 6 && number <= 14) {
    UseUserClipboard(number - 6, VEventMgr::IsShiftKeyDown() || VEventMgr::IsAlternateKeyDown());
  } else if (number == 15 || number == 16) {
    DoCommand(MethodEditorCode(number == 15 ? "mFAL" : "mUFA"), 0);
  } else if (number == 17) {
    DoCommand(MethodEditorCode("mVLS"), 0);
  } else if (number == 18) {
    if (document->IsReadOnly()) DoCommand(MethodEditorCode("REVT"), 0);
  } else if (number == 19) {
    DoCommand(MethodEditorCode("mPRP"), 0);
  }
  // A toolbar keeps no focus: typing goes on in the code.
  FocusCode();
  Invalidate();
  RedrawStatus();
}

namespace {

// The database of the method that calls a routine (its host's for a component's method).
const IQzLanguageDatabase* CallingDatabase(const CommandCall& call) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (context && context->GetHostContext()) context = context->GetHostContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  return root ? root->GetDatabase() : nullptr;
}

// The editor the project's routines act on: of the open editors of the calling method's
// database, the one used last; null when none is open there. Only on the windows' task, where
// editors open and close.
VObjectMethodEditorDelegate* EditorOfRoutines(const IQzLanguageDatabase* database) {
  VObjectMethodEditorDelegate* chosen = nullptr;
  for (VObjectMethodEditorDelegate* editor : gOpenEditors)
    if ((static_cast<const IQzLanguageDatabase*>(editor->database) == database ||
         static_cast<const IQzLanguageDatabase*>(editor->formDatabase) == database) &&
        (!chosen || editor->lastUsed > chosen->lastUsed))
      chosen = editor;
  return chosen;
}

// The editor's document and view belong to the windows' task: a call from a preemptive task is
// sent there, and finds its editor when it runs.
void RunOnEditorOfCaller(const CommandCall& call, std::function<void(VObjectMethodEditorDelegate&)> edit) {
  const IQzLanguageDatabase* database = CallingDatabase(call);
  RunFunctionInMainTask([database, edit = std::move(edit)] {
    if (VObjectMethodEditorDelegate* editor = EditorOfRoutines(database)) edit(*editor);
  });
}

void InsertStringRoutine(void* record) {
  const CommandCall& call = *static_cast<CommandCall*>(record);
  VString text;
  GetTextParameter(call, 1, text);
  RunOnEditorOfCaller(call, [text](VObjectMethodEditorDelegate& editor) { editor.InsertString(text); });
}

void UpdateSearchStringRoutine(void* record) {
  const CommandCall& call = *static_cast<CommandCall*>(record);
  VString text;
  GetTextParameter(call, 1, text);
  RunOnEditorOfCaller(call, [text](VObjectMethodEditorDelegate& editor) { editor.HighlightText(text); });
}

}  // namespace

void VObjectMethodEditorDelegate::MarkUsed() { lastUsed = ++gLastUse; }

void VObjectMethodEditorDelegate::InsertString(const VString& text) {
  if (text.IsEmpty() || document->IsReadOnly()) return;
  static const VString kMacroPrefix("Macro:");
  if (text.BeginsWith(kMacroPrefix)) {
    // As the macros menu's item of that number.
    const VString number = text.GetSubString(kMacroPrefix.GetLength() + 1, text.GetLength() - kMacroPrefix.GetLength());
    DoCommand(MethodEditorCode("mEXM"), sLONG(std::atol(number.ToUTF8().c_str())));
  } else {
    sLONG startPosition = 0, endPosition = 0, startLine = 0, endLine = 0;
    document->GetSelection(startPosition, endPosition, startLine, endLine);
    const bool sql = document->GetLineKind(document->GetStatementLine(startLine)) == VLegacyLanguageSyntax::kSQLLineKind;
    Replace(sql && text[0] == u'[' ? ToSQLReference(text) : text);
  }
  Invalidate();
}

void VObjectMethodEditorDelegate::HighlightText(const VString& text) {
  if (text.IsEmpty()) {
    highlight.reset();
  } else {
    highlight = std::make_unique<MethodEditorSearch>();
    highlight->Accept(text);
    highlight->fCaseSensitive = MethodEditorSearch::Get().fCaseSensitive;
    highlight->fWholeWord = MethodEditorSearch::Get().fWholeWord;
  }
  if (!area) return;
  if (const MethodEditorSearch* marks = highlight.get())
    area->SetMarks([marks](const VString& text, std::vector<std::pair<sLONG, sLONG>>& out) {
      const sLONG count = marks->GetFindText().GetLength();
      for (sLONG at = marks->FindInLine(text, 0, false); at >= 0 && count > 0; at = marks->FindInLine(text, at + count, false))
        out.emplace_back(at, count);
    });
  else
    area->SetMarks(nullptr);
}

void VObjectMethodEditorDelegate::RedrawStatus() {
  if (!dialog) return;
  // The caret's place, and the line's structure error, or what the last command did, or the
  // syntax tip of the command typed.
  sLONG line = 0, position = 0;
  Caret(line, position);
  VString where;
  where.AppendPrintf("%d:%d", int(line + 1), int(position + 1));
  if (document->IsReadOnly())
    where.AppendCString(" read-only");
  else if (modified)
    where.AppendCString(" *");
  const VString& error = document->GetLine(line).errorText;
  const VString& said = !error.IsEmpty() ? error : !notice.IsEmpty() ? notice : document->GetSyntaxTip();
  VString shownError, shownWhere;
  dialog->GetTextVariable(VString("vError"), shownError);
  dialog->GetTextVariable(VString("vCursorPos"), shownWhere);
  if (shownError == said && shownWhere == where) return;
  dialog->SetTextVariable(VString("vError"), said);
  dialog->SetTextVariable(VString("vCursorPos"), where);
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
}

void VObjectMethodEditorDelegate::UseUserClipboard(sLONG index, bool store) {
  if (index < 0 || index > 9) return;
  if (!store) {
    DoCommand(MethodEditorCode("mPa0") + uLONG(index), 0);
    return;
  }
  if (document->IsSelectionEmpty()) {
    vuzorere::SysBeep(5);
  } else {
    VString selected;
    document->GetSelectedText(selected, true);
    MethodEditorClipboards::Get().SetUser(int(index), selected);
    FillToolbarClipboards();
    LayoutEditorWindow();
  }
  if (dialog) dialog->MarkVariablesChanged();
}

void VObjectMethodEditorDelegate::FillMacroList() {
  if (dialog) dialogarrays::FillTextArray(dialog, "_me_macro", ToolbarMacroNames(), 0);
}

void VObjectMethodEditorDelegate::FillClipboardPreviews() {
  if (dialog) dialogarrays::FillTextArray(dialog, "_me_clipboard", MethodEditorClipboards::Get().GetHistoryPreviews(), 0);
}

void VObjectMethodEditorDelegate::FillToolbarClipboards() {
  for (int i = 0; dialog && i < MethodEditorClipboards::kCount; ++i)
    if (const VString* text = MethodEditorClipboards::Get().GetUser(i))
      dialog->SetTextVariable(VString(("me_tb_content_" + std::to_string(i + 6)).c_str()), *text);
}

void VObjectMethodEditorDelegate::CloseRemovedCode() {
  // Whatever was typed is kept beside the structure, as for any text that cannot be stored.
  removed = true;
  // Not while a macro's method runs: the editor is still inserting its answer; it stores nothing
  // when it closes later.
  if (runningMacro) return;
  auto heard = std::move(closed);
  std::string kept;
  const Outcome outcome = owner->CloseAndStore(&kept);
  if (heard) heard(outcome, kept);
}

VQzTokens* NewMethodTokensToStore(const VString& text, sWORD* outResult) {
  sWORD result = kMethodTextOK;
  VQzTokens* tokens = NewMethodTokensFromText(0, text, nullptr, &result);
  if (outResult) *outResult = result;
  // Tokens cut at the line limit would store a shorter method than the one typed.
  if (tokens && result != kMethodTextOK) {
    tokens->Release();
    return nullptr;
  }
  return tokens;
}

bool VObjectMethodEditorDelegate::LockForEditing(VString* outError) {
  if (!lock)
    if (VQzUserLockManager* manager = GetUserLockManager(database))
      lock = VRefPtr<VQzUserLock>::Adopt(manager->LockMethod(methodID, name, "LOCKED_CS_ExplainCantEdit",
                                                             kQzLockFlag_Dialog, nullptr, nullptr));
  // Read after the lock is taken: the text the last holder stored, not the one before.
  sWORD error = 0;
  VRefPtr<VQzTokens> tokens = database->LoadMethodTokens(methodID, &error);
  VString text;
  if (tokens) {
    GetTokensText(*tokens, 0, text);
  } else if (error != -5 && error != 0) {
    if (outError) *outError = VString("the method's code cannot be read");
    return false;
  }
  document->SetReadOnly(false);
  document->SetText(text);
  syntax->ColorizeAll(*document);
  document->TakeChangedLines();
  sLONG shiftLine = -1, delta = 0;
  document->TakeLineShift(shiftLine, delta);
  document->SetReadOnly(!lock);
  // The form's own methods (the toolbar's menus) offer nothing to a read-only text.
  if (dialog) dialog->SetLongVariable(VString("me_lock"), lock ? 0 : 1);
  modified = false;
  tips.clear();
  ShowBreakPoints();
  return true;
}

bool VObjectMethodEditorDelegate::IsTrashed() const {
  const VMethodList* methods = database->GetMethodList();
  const uBYTE* record = methods ? methods->GetRecordById(methodID) : nullptr;
  return record && record[kMethodRecordTrashed] != 0;
}

bool VObjectMethodEditorDelegate::IsMethodGone() const {
  const VMethodList* methods = database->GetMethodList();
  if (ownerMethodID) return removed || ownerMethodID() != methodID;
  return removed || (methods && (!methods->GetRecordById(methodID) || (IsTrashed() && !trashedAtOpen)));
}

bool VObjectMethodEditorDelegate::Save() {
  Impl& impl = *this;
  if (!impl.modified || impl.document->IsReadOnly()) return true;
  // Deleted while it was open (the explorer deletes without the method's lock): written back, its
  // code would come back under a number no method has, and the typed text be reported stored.
  // Put in the trash meanwhile, it is not changed either.
  if (IsMethodGone()) return false;
  RunEventMacros(kMacroEventSave);
  VString text;
  impl.document->GetText(text);
  auto tokens = VRefPtr<VQzTokens>::Adopt(NewMethodTokensToStore(text));
  if (!tokens || impl.database->SaveMethodTokens(*tokens, impl.methodID) != 0) return false;
  impl.modified = false;
  return true;
}

MethodEditorWindow* MethodEditorWindow::Open(VQzDatabase* database, const VString& methodName, ClosedHandler closed,
                                             VString* outError) {
  return Open(database, *VRefPtr<VProjectMethodDesc>::Adopt(new VProjectMethodDesc(database, methodName)),
              std::move(closed), outError);
}

MethodEditorWindow* MethodEditorWindow::Open(VQzDatabase* database, const VCodeDescriptor& code, ClosedHandler closed,
                                             VString* outError) {
  auto fail = [&](const char* why) -> MethodEditorWindow* {
    if (outError) *outError = VString(why);
    return nullptr;
  };
  if (!database) return fail("no database is open");
  VString methodName;
  code.GetName(methodName, 0);
  std::function<sLONG()> ownerMethodID;
  if (auto* trigger = dynamic_cast<const VTriggerMethodDesc*>(&code)) {
    // The table's trigger now, not the code id the descriptor was made with.
    const sLONG table = trigger->GetTableNumber();
    ownerMethodID = [database, table]() -> sLONG {
      VQzDatabase_application_impl* application = database->GetApplicationDatabase();
      const VDBQzTableProxy* proxy = GetDatabaseTableProxy(database, table);
      return application && proxy ? application->GetTriggerMethodId(proxy) : 0;
    };
  } else if (auto* method = dynamic_cast<const VDatabaseMethodDesc*>(&code)) {
    const sLONG kind = method->GetNumber() ? method->GetNumber() : FindDatabaseMethodKind(method->GetMethodName().ToUTF8());
    if (kind > 0) methodName = VString(GetDatabaseMethodName(kind));
    ownerMethodID = [database, kind]() -> sLONG { return kind > 0 ? database->GetDatabaseMethod(kind) : 0; };
  } else if (code.GetKind() != kCodeProjectMethod) {
    return fail("the method editor does not edit that kind of code");
  }
  const sLONG id = ownerMethodID ? ownerMethodID() : database->FindProjectMethod(methodName);
  if (id <= 0)
    return fail(!ownerMethodID ? "the project has no method of that name"
                : code.GetKind() == kCodeTriggerMethod ? "the table has no trigger"
                                                        : "the database has no such database method");
  if (code.GetKind() == kCodeTriggerMethod) database->GetMethodName(id, methodName);

  auto impl = std::make_unique<VObjectMethodEditorDelegate>();
  impl->database = database;
  impl->methodID = id;
  impl->name = methodName;
  impl->closed = std::move(closed);
  impl->syntax = &VLegacyLanguageSyntax::Get();
  impl->code = VRefPtr<VCodeDescriptor>::Adopt(new VCodeDescriptor(code.GetKind(), id, database));
  impl->syntax->SetBreakpoints(&MethodBreakList::Get());
  impl->trashedAtOpen = impl->IsTrashed();
  impl->ownerMethodID = std::move(ownerMethodID);
  impl->document = std::make_unique<CodeEditorDocument>(
      new VLegacyLanguageSyntaxParams(nullptr, impl->code.Get(), 0, 0, CParser::GetHostDatabase()));
  impl->syntax->AttachDocument(*impl->document);
  if (!impl->LockForEditing(outError)) return nullptr;
  impl->RestoreEditorState();
  // The macros of the user's folder, then of the structure's.
  std::vector<std::filesystem::path> folders = {std::filesystem::path(GetQzIniPath()).parent_path(),
                                                database->GetStructureFilePath().parent_path()};
  for (const std::filesystem::path& file : ListMacroFiles(folders)) impl->macros.LoadFile(file);
  impl->RunEventMacros(kMacroEventLoad);

  // The window where it was left, at least 380 by 350.
  VRect bounds(80, 80, kDefaultWidth, kDefaultHeight);
  if (CPseudoResManager* resources = database->GetPseudoResourceManager()) {
    std::vector<uBYTE> bytes;
    if (resources->GetResource(OsType(GetWindowRectType(1)), id, bytes))
      if (const auto rect = ReadStoredWindowRect(std::vector<uint8_t>(bytes.begin(), bytes.end())))
        bounds = VRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  }
  const taskuser* user = GetCurrentTaskUser();
  impl->printAsks = user && user->GetLanguageContext();
  // The form's code area is the code editor component's.
  RegisterCodeEditorComponent();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs) return fail("the method editor's form cannot be loaded");
  impl->formContext = dialogs->NewProcessContext(nullptr, nullptr);
  VQzDialog* dialog = NewDialogFromFormInContext(dialogs, impl->formContext, VString(kMethodEditorForm), impl.get(), false);
  if (!dialog) {
    impl->ReleaseFormContext();
    return fail("the method editor's form cannot be loaded");
  }
  impl->dialog = dialog;
  auto* editor = new MethodEditorWindow(std::move(impl));
  VObjectMethodEditorDelegate& shown = *editor->fImpl;
  shown.owner = editor;
  if (!dialog->OpenWindow(0, kMethodEditorWindowOptions) || dialog->GetWindow().IsNull() || !shown.area) {
    delete editor;
    return fail("no window can be opened");
  }
  VString title(methodName);
  title.AppendCString(" - Method");
  dialog->SetTitle(title);
  // The Window menu lists it among the methods.
  dialog->SetWindowTag(MakeOsType('P', 'R', 'O', 'C'));
  shown.window = dialog->GetWindow();
  shown.window.SetBounds(bounds);
  shown.ApplyFont();
  shown.AddMenuBar();
  shown.LayoutEditorWindow();
  InstallNativeMethodFinder();
  const std::initializer_list<StNativeMethodRegistration::Entry> routines = {
      {"C_INSERT_STRING", &InsertStringRoutine}, {"CE_C_UPDATE_SEARCH_STRING2", &UpdateSearchStringRoutine}};
  shown.nativeMethods = std::make_unique<StNativeMethodRegistration>(database, routines);
  shown.formDatabase = FormDatabase(dialog);
  if (shown.formDatabase && shown.formDatabase != database)
    shown.formNativeMethods = std::make_unique<StNativeMethodRegistration>(shown.formDatabase, routines);
  gOpenEditors.push_back(&shown);
  shown.MarkUsed();
  // Heard on the interface thread's task until an event shows which task runs the window.
  shown.signalTask = VTask::GetMain() ? VTask::GetMain() : VTask::GetCurrent();
  shown.signalHolder = std::make_unique<VOMSignalHolder>(shown, shown.areaSignals, shown.code.Get(), shown.signalTask);
  // The close box ends the editor before the form hears of it: the form's own handling goes on
  // using the controller that closing the dialog ends.
  shown.window.SetCloseHandler([editor](VWindow&) { editor->fImpl->CloseBoxClicked(nullptr); });
  shown.FocusCode();
  shown.RedrawStatus();
  return editor;
}

void VObjectMethodEditorDelegate::DialogCreated(VQzDialog* created) {
  dialog = created;
  // A project method: it runs from the editor, has no lock information of its own, and is
  // read-only until its lock is taken.
  dialog->SetLongVariable(VString("me_lock_info"), 0);
  dialog->SetLongVariable(VString("me_lock_run"), 0);
  dialog->SetLongVariable(VString("me_lock"), 1);
  // The find bar starts with the texts of the last search.
  dialogarrays::FillTextArray(dialog, kSearchField, {}, 0);
  FillSearchField();
  dialog->SetTextVariable(VString("cReplace"), MethodEditorSearch::Get().GetReplaceText());
  dialog->SetTextVariable(VString("vError"), VString());
  dialog->SetTextVariable(VString("vCursorPos"), VString());
}

void VObjectMethodEditorDelegate::DialogOpened(VQzDialog*) {
  dialog->SetLongVariable(VString("me_nb_liste"), 0);
  auto* object = dynamic_cast<VFormObject_CPlugin*>(dialog->FindObject(VString("editor")));
  area = object ? dynamic_cast<ICodeEditorArea*>(object->GetAreaInstance()) : nullptr;
  if (!area) return;
  view = area->GetView();
  area->SetDocument(document.get());
  area->SetInputFilters([this](VKeyEvent* event) { return CodeEditorView(*this).DoKeyDown(event); },
                        [this](const VPoint& where, VMouseEvent* event) {
                          return CodeEditorView(*this).DoMouseDown(where, event);
                        });
  const MethodEditorPreferences& settings = syntax->GetSettings();
  CodeEditorColors colors;
  colors.background = settings.GetColor(MethodEditorPreferences::kBackground);
  colors.caretLine = settings.GetColor(MethodEditorPreferences::kCursorLineBackground);
  colors.selection = settings.GetColor(MethodEditorPreferences::kHighlightBackground);
  area->SetColors(colors);
  dialog->SetLongVariable(VString("me_lock"), lock ? 0 : 1);
  FillMacroList();
  FillToolbarClipboards();
  FillClipboardPreviews();
  // The panes' layout as the designer left it.
  panes.Read(database ? database->GetUserPreferences() : nullptr);
  for (int i = 0; i < panes.count; ++i) FillList(i);
  dialog->SetLongVariable(VString("me_nb_liste"), panes.count);
  dialog->SetLongVariable(VString("me_expand_list"), panes.listsShown ? 1 : 0);
}

namespace {

// The number an item of the design tools' lists stands for: a table's item holds its table as its
// user data, a plug-in's its number as "X".
sLONG ItemNumber(const VTreeItem* item, bool table) {
  if (!table) return item->GetLongProperty(VString("X"));
  const auto* proxy = static_cast<const VDBQzTableProxy*>(item->GetUserData());
  return proxy ? proxy->GetTableNumber() : 0;
}

// The text of the list's item of that number (its "title" when it has one); empty for none.
VString ItemTextOfNumber(const VTree* list, sLONG number, bool table) {
  for (sLONG i = 1; list && i <= list->GetItemCount(); ++i) {
    const VTreeItem* item = list->GetItemAt(i);
    if (ItemNumber(item, table) != number) continue;
    VString title;
    return item->GetTextProperty(VString("title"), title) ? title : item->GetTextRef();
  }
  return VString();
}

}  // namespace

void VObjectMethodEditorDelegate::WritePaneTitle(int pane) {
  if (pane < 0 || pane >= MethodEditorPanes::kMaxPanes || !dialog) return;
  const MethodEditorPanes::Pane& shownPane = panes.panes[size_t(pane)];
  const MethodEditorListSource source = GetMethodEditorListSource();
  // A table's pane is titled with the table's name, a folder's with its kind and name.
  const bool table = shownPane.kind == kListTable, folder = shownPane.kind == kListOneFolder;
  const VString name =
      (table || folder) && source
          ? ItemTextOfNumber(source(database, table ? kListTableNames : kListFolderNames, 0, VString()), shownPane.value, table)
          : shownPane.parameter;
  const std::string title = "me_titre" + std::to_string(pane + 1);
  dialog->SetObjectTitle(VString(title.c_str()), false, GetListKindTitle(shownPane.kind, name));
}

void VObjectMethodEditorDelegate::FillList(int pane) {
  if (pane < 0 || pane >= MethodEditorPanes::kMaxPanes) return;
  const MethodEditorPanes::Pane& shownPane = panes.panes[size_t(pane)];
  const std::string number = std::to_string(pane + 1);
  const MethodEditorListSource source = GetMethodEditorListSource();
  WritePaneTitle(pane);
  VTree* list = source ? source(database, shownPane.kind, shownPane.value, shownPane.parameter) : nullptr;
  paneLists[size_t(pane)] = VRefPtr<VTree>(list);
  if (list) dialog->SetLongVariable(VString(("me_lh_liste" + number).c_str()), list->GetListRef());
}

void RefreshMethodEditorTitles() {
  for (VObjectMethodEditorDelegate* editor : gOpenEditors) {
    if (!editor->dialog || !editor->panes.listsShown) continue;
    for (int i = 0; i < editor->panes.count; ++i) editor->WritePaneTitle(i);
    editor->dialog->MarkVariablesChanged();
    editor->dialog->RefreshIfChanged();
  }
}

void VObjectMethodEditorDelegate::ShowPaneMenu(int pane) {
  if (!dialog || window.IsNull() || pane < 0 || pane >= panes.count) return;
  RegisterPaneMenu();
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(VString(kPaneMenuName)));
  const MethodEditorListSource source = GetMethodEditorListSource();
  VTree* folderList = source ? source(database, kListFolderNames, 0, VString()) : nullptr;
  for (const std::string& id :
       HiddenPaneMenuItems(panes.count, !panes.currentTableName.IsEmpty(), folderList && folderList->HasItems()))
    menu->ExcludeCommand(VString(id.c_str()));
  // The tables, the folders and the plug-ins, each an item of its sub-menu; their numbers in the
  // menu's order.
  std::vector<sLONG> tables, folders, plugins;
  const MethodEditorPanes::Pane& shownPane = panes.panes[size_t(pane)];
  const struct {
    sLONG list;
    const char* menuName;
    const char* prefix;
    sLONG kind;
    std::vector<sLONG>& numbers;
  } subMenus[] = {{kListTableNames, "MethodViewSubMenuTables", "MVTables", kListTable, tables},
                  {kListFolderNames, "MethodViewSubMenuFolders", "MVOneFolder", kListOneFolder, folders},
                  {kListAllPlugins, "MethodViewSubMenuPlugIns", "MVOnePlugIn", kListOnePlugin, plugins}};
  for (const auto& sub : subMenus) {
    VTree* list = sub.list == kListFolderNames ? folderList : source ? source(database, sub.list, 0, VString()) : nullptr;
    if (!list || !list->HasItems()) {
      menu->ExcludeCommand(VString(sub.menuName));
      continue;
    }
    auto items = VRefPtr<VMenu>::Adopt(new VMenu(VString(sub.menuName)));
    for (sLONG i = 1; i <= list->GetItemCount(); ++i) {
      const VTreeItem* item = list->GetItemAt(i);
      const std::string id = sub.prefix + std::to_string(i);
      items->AppendItem(item->GetTextRef(), VString(id.c_str()));
      sub.numbers.push_back(ItemNumber(item, sub.kind == kListTable));
      if (shownPane.kind == sub.kind && sub.numbers.back() == shownPane.value) items->CheckCommand(VString(id.c_str()), true);
    }
    menu->AttachSubMenu(VString(sub.menuName), items.Get());
  }
  menu->CheckCommand(VString(GetListKindKey(shownPane.kind)), true);
  // Under the title's bottom left corner.
  VRect title;
  const std::string titleName = "me_titre" + std::to_string(pane + 1);
  if (VFormObject* object = dialog->FindObject(VString(titleName.c_str()))) object->GetWindowBounds(title);
  if (!menu->Show(window, VPoint(title.GetX(), title.GetBottom()))) return;
  const PaneMenuChoice choice = ChoosePaneMenuItem(menu->GetChosenCommandID().ToUTF8(), tables, folders, plugins);
  if (choice.kind == kPaneMenuAddPane) {
    if (panes.AddPane() == 0) return;
    FillList(panes.count - 1);
  } else if (choice.kind == kPaneMenuRemovePane) {
    if (!panes.RemovePane(pane)) {
      vuzorere::SysBeep(5);
      return;
    }
    for (int i = pane; i < MethodEditorPanes::kMaxPanes; ++i) {
      paneLists[size_t(i)] = i + 1 < MethodEditorPanes::kMaxPanes ? paneLists[size_t(i + 1)] : VRefPtr<VTree>();
      if (i < panes.count) FillList(i);
    }
  } else if (choice.kind != 0) {
    ShowInPane(pane, choice.kind, choice.value);
    return;
  } else {
    return;
  }
  dialog->SetLongVariable(VString("me_nb_liste"), panes.count);
  LayoutEditorWindow();
}

bool VObjectMethodEditorDelegate::ShowInPane(int pane, sLONG kind, sLONG value) {
  if (!dialog || pane < 0 || pane >= panes.count || kind == 0) return false;
  MethodEditorPanes::Pane& changed = panes.panes[size_t(pane)];
  changed.kind = kind;
  changed.value = value;
  // A plug-in's pane keeps the plug-in's name, by which it is found again.
  changed.parameter.Clear();
  const MethodEditorListSource source = GetMethodEditorListSource();
  if (kind == kListOnePlugin && source)
    changed.parameter = ItemTextOfNumber(source(database, kListAllPlugins, 0, VString()), value, false);
  FillList(pane);
  dialog->SetLongVariable(VString("me_nb_liste"), panes.count);
  LayoutEditorWindow();
  return true;
}

void VObjectMethodEditorDelegate::SaveListLayout() {
  VPreferences* preferences = database ? database->GetUserPreferences() : nullptr;
  if (!preferences || !dialog || window.IsNull()) return;
  // The widths as the titles show them.
  const GReal width = window.GetBounds().GetWidth();
  for (int i = 0; i < panes.count && width > 0; ++i) {
    const std::string titleName = "me_titre" + std::to_string(i + 1);
    VFormObject* title = dialog->FindObject(VString(titleName.c_str()));
    if (!title || panes.panes[size_t(i)].kind == 0) continue;
    VRect at;
    title->GetWindowBounds(at);
    panes.panes[size_t(i)].width = at.GetWidth() * 100 / width;
  }
  panes.Write(preferences);
  if (database->SaveUserPreferences()) preferences->SetChanged(false);
}

void VObjectMethodEditorDelegate::AddMenuBar() {
  VContentView* content = window.GetContentView();
  if (!content) return;
  menuBar = VRefPtr<VMenuBar>::Adopt(new VMenuBar(window.GetBounds().GetWidth()));
  menuBar->SetName(VString("Method"));
  menuBar->SetDelegate(&menuDelegate);
  // The items hear their menu about to show: the editor's own ones are enabled as it can act.
  if (VQzMenuBar* bar = GetBuiltInMenuBar(kMethodEditorMenuBar))
    FillShownMenuBar(*menuBar, *bar, kMenuItemPrefix, nullptr, &menuDelegate);
  content->AddChild(menuBar.Get());
}

void VObjectMethodEditorDelegate::SetObjectRect(const char* name, const EditorRect& rect, bool visible) {
  VFormObject* object = dialog->FindObject(VString(name));
  if (!object) return;
  object->SetBounds(LegacyRect{sWORD(rect.top), sWORD(rect.left), sWORD(rect.bottom), sWORD(rect.right)}, true);
  dialog->SetObjectVisible(VString(name), false, visible);
}

void VObjectMethodEditorDelegate::LayoutEditorWindow() {
  if (!dialog || window.IsNull()) return;
  const VRect bounds = window.GetBounds();
  const sLONG width = sLONG(bounds.GetWidth()), height = sLONG(bounds.GetHeight());
  EditorWindowLayout layout;
  // The lists' chosen height stays as chosen: a window made small and large again shows it again.
  if (!::LayoutEditorWindow(width, height, panes, layout)) return;
  if (menuBar) menuBar->SetBounds(VRect(0, 0, bounds.GetWidth(), VMenuBar::kHeight));
  // The toolbar's row keeps its place; the code starts under it.
  layout.editor.top = std::max<sLONG>(layout.editor.top, kEditorTop);
  SetObjectRect("editor", layout.editor, true);
  SetObjectRect("me_Split_liste", layout.splitter, layout.splitterShown);
  for (int i = 0; i < MethodEditorPanes::kMaxPanes; ++i) {
    std::string number = std::to_string(i + 1);
    const bool shownPane = i < sLONG(layout.panes.size());
    const EditorWindowLayout::PaneRects rects = shownPane ? layout.panes[size_t(i)] : EditorWindowLayout::PaneRects{};
    SetObjectRect(("me_split" + number).c_str(), rects.split, shownPane);
    SetObjectRect(("me_titre" + number).c_str(), rects.title, shownPane);
    SetObjectRect(("me_lh_liste" + number).c_str(), rects.list, shownPane);
  }
  // The find bar, the caret's place and the status in the strip at the bottom.
  const struct {
    const char* name;
    sLONG left, right;
  } strip[] = {{"me_PC_SF1", 4, 26},         {kSearchField, 28, 128},  {"cReplace", 134, 254},   {"bFind", 260, 310},
               {"bReplace", 314, 374},       {"bReplaceAll", 378, 458}, {"vCursorPos", 464, 524},
               {"vError", 530, std::max<sLONG>(width - 4, 540)}};
  // Narrower than the strip's 640, its objects narrow with the window.
  const auto across = [width](sLONG x) { return width >= 640 ? x : x * width / 640; };
  for (const auto& object : strip)
    SetObjectRect(object.name, EditorRect{height - 21, across(object.left), height - 3, across(object.right)}, true);
  if (area) {
    area->SetTopRow(topRow);
    Invalidate();
  }
}

VRect VObjectMethodEditorDelegate::GetAreaBounds() const {
  VRect bounds;
  if (VFormObject* object = dialog ? dialog->FindObject(VString("editor")) : nullptr) object->GetWindowBounds(bounds);
  return bounds;
}

void VObjectMethodEditorDelegate::DialogClosing(VQzDialog*) {
  // Closed by others (its process ends with its forms): what was typed is stored as closing
  // stores it, and the editor's handle keeps a text no window shows.
  const bool stored = Save();
  if (!IsMethodGone()) StoreWindowState(stored);
  DetachArea();
  window = VWindow();
}

void VObjectMethodEditorDelegate::DialogDestroyed(VQzDialog*) { dialog = nullptr; }

bool VObjectMethodEditorDelegate::HandleMenuSelection(VQzDialog*, sWORD menu, sWORD item) {
  if (runningMacro || !owner) return false;
  const bool handled = owner->DoMenuItem(menu, item);
  if (handled) RedrawStatus();
  return handled;
}

bool VObjectMethodEditorDelegate::HandleCommand(VQzDialog*, uLONG command, sLONG value, sLONG) {
  return !runningMacro && owner && owner->DoCommand(command, value);
}

void VObjectMethodEditorDelegate::FormDeactivated(VQzDialog*) { CloseTips(); }

void VObjectMethodEditorDelegate::FormActivated(VQzDialog*) {
  if (!dialog) return;
  // What another editor copied or kept meanwhile.
  FillMacroList();
  FillToolbarClipboards();
  FillClipboardPreviews();
  dialog->SetLongVariable(VString("me_expand_list"), panes.listsShown ? 1 : 0);
  LayoutEditorWindow();
  RedrawStatus();
}

void VObjectMethodEditorDelegate::FormResized(VQzDialog*) { LayoutEditorWindow(); }

void VObjectMethodEditorDelegate::CloseBoxClicked(VQzDialog*) {
  // Not while a macro's method runs: the editor is still inserting its answer.
  if (runningMacro) return;
  auto heard = std::move(closed);
  std::string kept;
  const MethodEditorWindow::Outcome outcome = owner->CloseAndStore(&kept);
  if (heard) heard(outcome, kept);
}

void VObjectMethodEditorDelegate::HandleMouseEvent(VQzDialog*, VFormObject* object, VMouseEvent* event) {
  if (!object || runningMacro) return;
  VString name;
  object->GetName(name);
  const bool second = (event && event->IsDoubleClic()) ||
                      (VEventMgr::GetLastPressedButton() == kWSButtonLeft && VEventMgr::GetLastPressClickCount() == 2);
  const std::string clicked = name.ToUTF8();
  // The form's own methods learn which lists show from a click elsewhere than on the titles, the
  // toolbar, the search button or the lists' splitter.
  const auto begins = [&clicked](const char* prefix) { return clicked.compare(0, std::strlen(prefix), prefix) == 0; };
  if (!second) FillMacroList();
  if (!begins("me_titre") && !begins("me_tb_") && clicked != "me_PC_SF1" && clicked != "me_Split_liste") {
    VRefPtr<VDataSource_variable> kinds = dialogarrays::DialogVariable(dialog, "_me_liste");
    VDataSource_array array(kinds.Get());
    array.EnsureArrayKind(VT_ARRAY_REAL, 0);
    array.DeleteElements(1, array.GetCount());
    for (int i = 0; panes.listsShown && i < panes.count; ++i) array.AppendReal(double(panes.panes[size_t(i)].kind));
  }
  if (second && clicked == "me_Split_liste") {
    // A third of the window again.
    panes.listHeight = 0;
    LayoutEditorWindow();
  } else if (second && clicked.compare(0, 8, "me_split") == 0) {
    panes.EqualWidths();
    LayoutEditorWindow();
  } else if (second && clicked.compare(0, 11, "me_lh_liste") == 0) {
    // A list's item double-clicked goes into the code at the caret.
    const sLONG pane = sLONG(std::atol(clicked.c_str() + 11)) - 1;
    VTree* list = pane >= 0 && pane < MethodEditorPanes::kMaxPanes ? paneLists[size_t(pane)].Get() : nullptr;
    auto item = list ? VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(list, dialog->GetRecord())) : VRefPtr<VTreeItem>();
    // A macro's item runs the macro, as the macros menu's item of its place.
    VString macro("Macro:");
    if (item && panes.panes[size_t(pane)].kind == kListMacros) macro.AppendLong(item->GetLongProperty(VString("X")));
    if (item) InsertString(panes.panes[size_t(pane)].kind == kListMacros ? macro : item->GetTextRef());
    FocusCode();
  } else if (!second || clicked.compare(0, 8, "me_split") != 0) {
    // A button clicked twice quickly is clicked twice.
    ObjectHit(name);
  }
}

void VObjectMethodEditorDelegate::ObjectClicked(VQzDialog*, sLONG, const VString& name) { ObjectHit(name); }

void VObjectMethodEditorDelegate::ObjectDataChanged(VQzDialog*, VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  if (!dialog || name != VString(kSearchField)) return;
  MethodEditorSearch& search = MethodEditorSearch::Get();
  const VString typed = dialogarrays::TextElement(dialog, kSearchField, 0);
  if (!typed.IsEmpty()) search.Accept(typed);
  FillSearchField();
  RedrawStatus();
}

void VObjectMethodEditorDelegate::FillSearchField() {
  if (!dialog) return;
  const MethodEditorSearch& search = MethodEditorSearch::Get();
  std::vector<VString> recent(search.GetRecentFindTexts().rbegin(), search.GetRecentFindTexts().rend());
  dialogarrays::FillTextArray(dialog, kSearchField, recent, 0);
  dialogarrays::SetTextElement(dialog, kSearchField, 0, search.GetFindText());
}

void VObjectMethodEditorDelegate::ObjectHit(const VString& name) {
  const std::string clicked = name.ToUTF8();
  if (clicked.compare(0, 6, "me_tb_") == 0 && clicked.size() > 6) {
    ToolbarClicked(sLONG(std::atol(clicked.c_str() + 6)));
  } else if (clicked == "me_PC_SF1") {
    // As the Find menu's first item, the search field's list refilled.
    DoCommand(MethodEditorCode("mFND"), 0);
    FillSearchField();
  } else if (clicked == "bFind" || clicked == "bReplace" || clicked == "bReplaceAll") {
    Find(clicked != "bFind", clicked == "bReplaceAll");
  } else if (clicked.compare(0, 8, "me_titre") == 0 && clicked.size() > 8) {
    ShowPaneMenu(sLONG(std::atol(clicked.c_str() + 8)) - 1);
    // A title keeps no focus: typing goes on in the code.
    FocusCode();
  } else if (clicked == "me_Split_liste") {
    // The lists as high as the window leaves under the splitter.
    if (VFormObject* splitter = dialog->FindObject(name)) {
      VRect at;
      splitter->GetWindowBounds(at);
      panes.listHeight = std::max<sLONG>(sLONG(window.GetBounds().GetHeight() - at.GetBottom()) - 41, 65);
      LayoutEditorWindow();
    }
  }
}
