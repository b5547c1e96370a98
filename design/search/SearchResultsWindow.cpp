#include "design/search/SearchResultsWindow.h"

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "database/VQzDatabase.h"
#include "database/NativeMethodRegistry.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/LanguageNames.h"
#include "design/VCodeDescriptor.h"
#include "design/VMethodInfo.h"
#include "design/VMethodList.h"
#include "design/explorer/DesignEditorWindows.h"
#include "design/explorer/GroupMgr.h"
#include "design/explorer/ObjectQzGroup.h"
#include "design/methodeditor/MethodEditorSearch.h"
#include "design/search/VSRObject.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/values/VDataSource_proxy.h"
#include "lists/VTree.h"
#include "lists/view/VTreeView.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessAPI.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzStringLists.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr sLONG kTimerPeriod = 4;   // ticks between two slices
constexpr uLONG kSliceTicks = 10;   // the most a slice works
constexpr uLONG kSearchWindowTag = uLONG('S') << 24 | uLONG('R') << 16 | uLONG('C') << 8 | 'H';

sLONG gWindowCounter = 0;
std::map<sLONG, VQzDialog*>& OpenWindows() {
  static std::map<sLONG, VQzDialog*> windows;
  return windows;
}

const char* const kKindArrays[] = {"array_C_Kind_Field",    "array_C_Kind_Table",       "array_C_Kind_Form",
                                   "array_C_Kind_FormObject", "array_C_Kind_Method",    "array_C_Kind_Pict",
                                   "array_C_Kind_Menu",     "array_C_Kind_List",        "array_C_Kind_Tips",
                                   "array_C_Kind_Comment",  "array_C_Kind_Variable",    "array_C_Kind_StaticText",
                                   "array_C_Kind_FormatFilter", "array_C_Kind_Script",  "array_C_Kind_StyleSheet"};

VString Text(const char* key, const char* defaultText) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), defaultText);
  return text;
}

// Replacing is offered for the searches whose occurrences can be rewritten.
bool AllowsReplace(const VSRParams& p) {
  return p.fSearchType != kSRTypeFormula && p.fSearchType != kSRTypeAny && p.fSearchType != kSRTypeDependencies &&
         !p.AnyUnusedFlag();
}

VString WindowTitle(const VSRParams& p) {
  if (p.fSearchType == kSRTypeDependencies && p.fObjects.size() > 1) return Text("SR_DependenciesMultiple", "Dependencies");
  if (p.fSearchType == kSRTypeDependencies && p.fObjects.size() == 1)
    return FormatSearchText("SR_DependenciesSingle", "Dependencies of {name}", {{"name", p.fObjects[0]->GetTitleText()}});
  if (p.Flag(kSRUnusedMethods) && p.Flag(kSRUnusedGlobalVariables))
    return Text("SR_UnusedGlobalVar", "Unused methods and global variables");
  if (p.Flag(kSRUnusedMethods)) return VString("<<unused methods>>");
  if (p.Flag(kSRUnusedLocalVariables)) return Text("SR_UnusedLocalVar", "Unused local variables");
  VString title = Text("SR_ResultsTitle", "Search: ");
  title += p.fText;
  return title;
}

void EmptyKindArrays(VQzDialog* dialog) {
  for (const char* name : kKindArrays) {
    auto variable = VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
    VDataSource_array array(variable.Get());
    array.EnsureArrayKind(VT_ARRAY_LONGINT, 0);
    array.DeleteElements(1, array.GetCount());
  }
}

}  // namespace

namespace {
std::set<const SearchList_Delegate*>& LiveDelegates() {
  static std::set<const SearchList_Delegate*> live;
  return live;
}
}  // namespace

bool SearchList_Delegate::IsLive(const SearchList_Delegate* delegate) { return LiveDelegates().count(delegate) > 0; }

SearchList_Delegate::SearchList_Delegate(VQzDatabase* database, VSRParams* params, bool replaceWhenCompleted)
    : fDatabase(database),
      fList(VRefPtr<VTree>::Adopt(new VTree(GetDialogDatabase()))),
      fParams(params),
      fReplaceWhenCompleted(replaceWhenCompleted),
      fWindowNumber(++gWindowCounter) {
  LiveDelegates().insert(this);
}

SearchList_Delegate::~SearchList_Delegate() {
  LiveDelegates().erase(this);
  OpenWindows().erase(fWindowNumber);
  // The rows go before the results they point at.
  if (fList) fList->RemoveAllItems(true, false, true, false, 0);
}

namespace {

SearchList_Delegate* WindowOfCall(void* record, VQzDialog** outDialog) {
  return FindSearchResultsWindow(GetLongParameter(*static_cast<CommandCall*>(record), 1), outDialog);
}

// The routines the results form's buttons call with the window's number ("GFR_C_Window").
void RemoveNative(void* record) {
  VQzDialog* dialog = nullptr;
  if (SearchList_Delegate* window = WindowOfCall(record, &dialog)) window->RemoveSelected(dialog);
}
void RedoNative(void* record) {
  VQzDialog* dialog = nullptr;
  if (SearchList_Delegate* window = WindowOfCall(record, &dialog)) window->Redo(dialog);
}
void ReplaceNative(void* record) {
  VQzDialog* dialog = nullptr;
  if (SearchList_Delegate* window = WindowOfCall(record, &dialog)) window->ConfirmReplace(dialog);
}

}  // namespace

void SearchList_Delegate::DialogCreated(VQzDialog* dialog) {
  InstallNativeMethodFinder();
  fNativeMethods = std::make_unique<StNativeMethodRegistration>(
      FormDatabase(dialog), std::initializer_list<StNativeMethodRegistration::Entry>{
                                {"C_GFR_REMOVE", &RemoveNative}, {"C_GFR_REDO", &RedoNative}, {"C_GFR_REPLACE", &ReplaceNative}});
  const sLONG replace = AllowsReplace(*fParams) ? 1 : 0;
  for (const char* name : {"GFR_Run", "GFR_X_CallersDisplay", "GFR_C_Thermo", "GFR_X_CalledList", "GFR_C_replaceMode"})
    dialog->SetLongVariable(VString(name), 0);
  dialog->SetLongVariable(VString("GFR_C_Window"), fWindowNumber);
  dialog->SetLongVariable(VString("GFR_C_AllowReplace"), replace);
  dialog->SetLongVariable(VString("GFR_C_AllowRename"), replace);
  dialog->SetTextVariable(VString("GFR_C_Message"), VString());
  EmptyKindArrays(dialog);
  dialog->SetObjectEnabled(VString("bReplace"), false, replace != 0);
}

void SearchList_Delegate::StartTimer(VQzDialog* dialog) {
  dialog->SetTimer(kTimerPeriod, 0);
  dialog->SetTickPeriod(kTimerPeriod);
}

void SearchList_Delegate::DialogOpened(VQzDialog* dialog) {
  if (!fOpenedOnce) {
    fOpenedOnce = true;
    dialog->SetTitle(WindowTitle(*fParams));
    dialog->SetWindowTag(kSearchWindowTag);
    fEngine = std::make_shared<VSREngine>(fDatabase, fParams.Get(), dialog);
    dialog->SetLongVariable(VString("GFR_Run"), 0);
    dialog->SetLongVariable(VString("GFR_C_Thermo"), 0);
    fEngine->Start();
    fSearchCompleted = false;
    StartTimer(dialog);
    // The first slice at once: the window opens on what it found already.
    TimerEvent(dialog);
  }
  dialog->SetLongVariable(VString("GFR_X_CalledList"), fList->GetListRef());
  UpdateStatus(dialog);
}

void SearchList_Delegate::DialogClosing(VQzDialog* dialog) {
  dialog->StopTimer();
  dialog->ClearTickPeriod();
  OpenWindows().erase(fWindowNumber);
}

// The window's reference, taken when it opened, goes with it.
void SearchList_Delegate::DialogClosed(VQzDialog* dialog) { dialog->Release(); }

void SearchList_Delegate::DialogDestroyed(VQzDialog*) {
  fNativeMethods.reset();
  if (fList) fList->RemoveAllItems(true, false, true, false, 0);
  fEngine.reset();
  delete this;
}

void SearchList_Delegate::UpdateStatus(VQzDialog* dialog) {
  if (!fEngine) return;
  fEngine->UpdateStatusText();
  dialog->SetTextVariable(VString("GFR_C_Message"), fEngine->GetStatusText());
  dialog->SetLongVariable(VString("GFR_X_CalledList"), fList->GetListRef());
  dialog->MarkVariablesChanged();
}

void SearchList_Delegate::UpdateProgress(VQzDialog* dialog) {
  if (!fEngine) return;
  sLONG percent = 0;
  if (!fEngine->IsDone() && fEngine->GetProgressMaximum() != 0)
    percent = sLONG(nexa::sLONG8(fEngine->GetProgressPosition()) * 100 / fEngine->GetProgressMaximum());
  dialog->SetLongVariable(VString("GFR_C_Thermo"), std::min<sLONG>(100, std::max<sLONG>(0, percent)));
}

void SearchList_Delegate::TimerEvent(VQzDialog* dialog) {
  if (!fEngine) return;
  if (fSearchCompleted) {
    dialog->StopTimer();
    dialog->ClearTickPeriod();
    fSearchCompleted = false;
    if (fReplaceWhenCompleted && fEngine->GetPhase() == kSRPhaseDone) {
      fReplaceWhenCompleted = false;
      const std::shared_ptr<VSREngine> engine = fEngine;
      engine->StartReplacing(fList.Get());
      if (IsLive(this)) StartTimer(dialog);
    }
    return;
  }
  const sLONG phase = fEngine->GetPhase();
  const uLONG start = nexa::VSystem::GetCurrentTicks();
  if (phase >= kSRPhaseTables && phase <= kSRPhaseDone) {
    do {
      fEngine->Step();
      fEngine->FlushPendingResults(fList.Get());
    } while (nexa::VSystem::GetCurrentTicks() - start < kSliceTicks && fEngine->GetPhase() != kSRPhaseDone);
    if (fEngine->GetPhase() == kSRPhaseDone) {
      UpdateStatus(dialog);
      dialog->SetLongVariable(VString("GFR_W_searchCompleted"), 1);
      fSearchCompleted = true;
    }
    UpdateProgress(dialog);
  } else if (phase == kSRPhaseReplacing || phase == kSRPhaseReplaced) {
    UpdateStatus(dialog);
    while (fEngine->GetPhase() != kSRPhaseReplaced && nexa::VSystem::GetCurrentTicks() - start < kSliceTicks)
      fEngine->ReplaceNext();
    if (fEngine->GetPhase() != kSRPhaseReplaced) {
      // The virtual clock of a scripted run stands still: the slice ends with the queue.
      while (fEngine->GetPhase() == kSRPhaseReplacing && nexa::VSystem::GetCurrentTicks() == start) fEngine->ReplaceNext();
    }
    RefreshListItems();
    if (fEngine->GetPhase() == kSRPhaseReplaced) {
      UpdateStatus(dialog);
      dialog->SetLongVariable(VString("GFR_W_searchCompleted"), 1);
      fSearchCompleted = true;
    }
  }
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
}

void SearchList_Delegate::RefreshListItems() {
  std::function<void(VTree*)> walk = [&](VTree* tree) {
    for (sLONG i = 1; tree && i <= tree->GetItemCount(); ++i) {
      VTreeItem* item = tree->GetItemAt(i);
      if (auto* result = static_cast<VSRObject*>(item->GetUserData())) {
        const sLONG style = result->IsReplaced() ? 2 : 0;
        if (item->GetStyle() != style) item->SetStyle(style);
        const VString title = result->GetTitleText();
        if (!title.EqualToStringRaw(item->GetTextRef())) item->SetText(title);
        VString tip;
        if (result->GetTip(tip)) item->SetTextProperty(VString("Qz_tip"), tip);
      }
      walk(item->GetSubList());
    }
  };
  walk(fList.Get());
  fList->DataChanged();
}

void SearchList_Delegate::Redo(VQzDialog* dialog) {
  if (!fEngine) return;
  fList->RemoveAllItems(true, false, true, false, 1);
  fEngine->Start();
  fSearchCompleted = false;
  StartTimer(dialog);
  dialog->SetLongVariable(VString("GFR_X_CalledList"), fList->GetListRef());
  EmptyKindArrays(dialog);
  UpdateStatus(dialog);
}

VString SearchList_Delegate::ConfirmationTitle() const {
  const sLONG count = fEngine ? fEngine->GetOccurrenceCount() : 0;
  if (count == 1)
    return FormatSearchText("SR_ReplaceConfirmTitle1", "Replace the occurrence of \"{original_text}\" with:",
                            {{"original_text", fParams->fText}});
  return FormatSearchText("SR_ReplaceConfirmTitleN", "Replace all {occurences} occurrences of \"{original_text}\" with:",
                          {{"occurences", VString::Printf("%d", int(count))}, {"original_text", fParams->fText}});
}

void SearchList_Delegate::ConfirmReplace(VQzDialog* dialog) {
  if (!fEngine || !AllowsReplace(*fParams) || fEngine->GetPhase() < kSRPhaseDone) return;
  VString answer = fParams->fText;
  const bool asked = AskRequest(ConfirmationTitle(), Text("SR_ReplaceConfirmMessage", "This operation is not undoable."),
                                answer, 0);
  // The window may have closed meanwhile (the program quitting): nothing of it is left to act on.
  if (!IsLive(this)) return;
  if (!asked) {
    dialog->SetLongVariable(VString("GFR_W_searchCompleted"), 1);
    return;
  }
  ReplaceWith(dialog, answer);
}

void SearchList_Delegate::ReplaceWith(VQzDialog* dialog, const VString& text) {
  fParams->fReplacementText = text;
  // The results that will change are taken first, which may ask the designer (an editor's
  // unsaved lines) or say who holds one: the window may close meanwhile.
  const std::shared_ptr<VSREngine> engine = fEngine;
  engine->StartReplacing(fList.Get());
  if (!IsLive(this)) return;
  fSearchCompleted = false;
  StartTimer(dialog);
  UpdateStatus(dialog);
  TimerEvent(dialog);
}

void SearchList_Delegate::RemoveSelected(VQzDialog* dialog) {
  if (!fEngine) return;
  VTreeItem* item = fList->RetainCurrentItem();
  if (!item) return;
  fEngine->RemoveResultItem(item);
  item->Release();
  UpdateStatus(dialog);
}

void SearchList_Delegate::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) {
  if (!object) return;
  VString name;
  object->GetName(name);
  if (name.EqualToStringRaw(VString("Callees_List"))) {
    auto* view = dynamic_cast<VFormObject_Tree*>(object);
    VTreeViewArea* area = view ? view->GetArea() : nullptr;
    VTreeItem* item = area ? area->RetainLastSelectedItem() : nullptr;
    if (item) fList->SetCurrentItem(item);
    if (item && event && event->IsDoubleClic())
      if (auto* result = static_cast<VSRObject*>(item->GetUserData())) result->OpenInEditor(fParams.Get());
    if (item) item->Release();
    return;
  }
  ObjectClicked(dialog, 0, name);
}

void SearchList_Delegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  // Remove, Search Again and Replace are the form's own: their methods call the routines above.
  const std::string clicked = name.ToUTF8();
  if (clicked == "GFR_bEditObject" || clicked == "GFR_bEditObject2") {
    VTreeItem* item = fList->RetainCurrentItem();
    if (auto* result = item ? static_cast<VSRObject*>(item->GetUserData()) : nullptr) result->OpenInEditor(fParams.Get());
    if (item) item->Release();
  } else {
    return;
  }
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
}

VQzDialog* OpenSearchResults(VQzDatabase* database, VSRParams* params, bool replaceWhenCompleted) {
  auto* delegate = new SearchList_Delegate(database, params, replaceWhenCompleted);
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("GFR_Results"), delegate, false);
  if (!dialog) {
    delete delegate;
    return nullptr;
  }
  if (!dialog->OpenWindow(0, 64)) {
    dialog->Release();  // the delegate goes with the dialog
    return nullptr;
  }
  OpenWindows()[delegate->GetWindowNumber()] = dialog;
  return dialog;
}

namespace {

// What the method editors here show and have not stored is stored: a search, and a replace from
// it, see the text the designer sees.
void StoreMethodEditorsShown() {
  for (IDesignEditorWindow* editor : GetDesignEditorWindows())
    if (editor->GetCodeDescriptor() && editor->GetProcess() == CurrentProcessNumber() && editor->IsEditable() &&
        editor->IsModified())
      editor->HandleEditorCommand(kEditorCommandSave, 0);
}

}  // namespace

VQzDialog* ShowSearchResults(VQzDatabase* database, VSRParams* params) {
  StoreMethodEditorsShown();
  for (auto& [number, dialog] : OpenWindows()) {
    SearchList_Delegate* delegate = FindSearchResultsWindow(number);
    if (!delegate || !delegate->GetParams()->IsSameAs(*params)) continue;
    dialog->BringToFront();
    delegate->Redo(dialog);
    return dialog;
  }
  return OpenSearchResults(database, params, false);
}

SearchList_Delegate* FindSearchResultsWindow(sLONG number, VQzDialog** outDialog) {
  auto found = OpenWindows().find(number);
  if (outDialog) *outDialog = found == OpenWindows().end() ? nullptr : found->second;
  if (found == OpenWindows().end()) return nullptr;
  return dynamic_cast<SearchList_Delegate*>(found->second->GetDelegate());
}

sLONG CountSearchResultsWindows() { return sLONG(OpenWindows().size()); }

VSearchListMessage::VSearchListMessage(VQzDatabase* database, VSRParams* params) : fDatabase(database), fParams(params) {}

VSearchListMessage::~VSearchListMessage() = default;

void VSearchListMessage::DoExecute() { ShowSearchResults(fDatabase.Get(), fParams.Get()); }

bool PostSearchResults(VQzDatabase* database, VSRParams* params) {
  const sLONG design = GetDesignProcessNumber();
  nexa::VTask* task = design >= 0 && design != CurrentProcessNumber() ? ProcessTask(design) : nullptr;
  if (!task) {
    ShowSearchResults(database, params);
    return false;
  }
  // The results windows are the design process's: another process never opens or changes them.
  VRefPtr<VSearchListMessage>::Adopt(new VSearchListMessage(database, params))->PostTo(task);
  return true;
}

void RunSearchResultsSlices() {
  std::vector<VQzDialog*> dialogs;
  for (auto& [number, dialog] : OpenWindows()) dialogs.push_back(dialog);
  for (VQzDialog* dialog : dialogs) {
    // A window closed by an earlier one's slice is not reached.
    bool open = false;
    for (auto& [number, d] : OpenWindows()) open = open || d == dialog;
    if (open) dialog->RunIdleTick();
  }
}

void CloseAllSearchResults() {
  while (!OpenWindows().empty()) {
    VQzDialog* dialog = OpenWindows().begin()->second;
    OpenWindows().erase(OpenWindows().begin());
    dialog->Close();
  }
}

// --- the search dialog ---

namespace {

// "C_GLOBAL_FIND_GET_FORMULA"(->text): the formula editor on the text (a formula of the host
// database), which gets the formula the user validated.
void GetFormulaNative(void* record) {
  auto& call = *static_cast<CommandCall*>(record);
  VariableReference reference;
  VDBLanguageContext* language = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!language || !GetPointerParameter(call, 1, &reference) || !reference.isVariable) return;
  auto variable = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(language, reference, kDataSourceConvert));
  VString text;
  variable->GetString(text);
  if (EditFormulaText(0, text)) variable->SetString(text);
}

class GlobalSearch_Delegate : public nexa::VObject, public IQzDialogDelegate {
 public:
  explicit GlobalSearch_Delegate(VQzDatabase* database) : fDatabase(database) { InitGlobalSearchParams(); }

  void DialogCreated(VQzDialog* dialog) override {
    // The choices in the order of their codes (the dialog keys, the comparison choices).
    FillArray(dialog, "GFR_R_Type", 442,
              {"Text", "Comment", "Formula", "Language object", "Method", "Form", "Table or field", "Variable",
               "Constant", "Literal text", "Command", "Plug-in command", "Any object"});
    FillArray(dialog, "GFR_R_WhatOperator", 452, {"Contains / Is", "Whole word / Contains", "Begins with", "Ends with"});
    VSRParams* global = GetGlobalSearchParams();
    dialog->SetTextVariable(VString("GFR_R_textToFind"), MethodEditorSearch::Get().GetFindText());
    dialog->SetLongVariable(VString("GFR_R_inForm"), global->Flag(kSRInForms) ? 1 : 0);
    dialog->SetLongVariable(VString("GFR_R_inMethod"), global->Flag(kSRInMethods) ? 1 : 0);
    dialog->SetLongVariable(VString("GFR_R_caseSensitive"), global->Flag(kSRCaseSensitive) ? 1 : 0);
    dialog->SetLongVariable(VString("GFR_R_whith"), 1);
    dialog->SetLongVariable(VString("GFR_dateOperator"), 1);
    // The texts searched before, newest first; element 0 the text to find.
    const std::vector<VString>& found = GetFindHistory();
    SetTextArray(dialog, "GFR_X_WhatValue", std::vector<VString>(found.rbegin(), found.rend()), 0,
                 &MethodEditorSearch::Get().GetFindText());
    InstallNativeMethodFinder();
    fNativeMethods = std::make_unique<StNativeMethodRegistration>(
        FormDatabase(dialog),
        std::initializer_list<StNativeMethodRegistration::Entry>{{"C_GLOBAL_FIND_GET_FORMULA", &GetFormulaNative}});
    dialog->MarkVariablesChanged();
  }
  void DialogOpened(VQzDialog* dialog) override {
    FillFolders(dialog);
    dialog->GotoObject(VString("GFR_R_textToFind"));
  }
  bool CanAccept(VQzDialog* dialog) override {
    static const char* const kKeys[] = {"text", "comment", "formula", "object", "method", "form", "structure",
                                        "variable", "constant", "string", "command", "plugin", ""};
    SRDialogChoices choices;
    const sLONG type = Selected(dialog, "GFR_R_Type");
    choices.typeKey = VString(type >= 1 && type <= 13 ? kKeys[type - 1] : "text");
    dialog->SetTextVariable(VString("GFR_R_what"), choices.typeKey);
    choices.comparison = Selected(dialog, "GFR_R_WhatOperator");
    dialog->GetTextVariable(VString("GFR_R_textToFind"), choices.text);
    choices.dateChoice = dialog->GetLongVariable(VString("GFR_dateOperator"));
    choices.inForms = dialog->GetLongVariable(VString("GFR_R_inForm")) != 0;
    choices.inMethods = dialog->GetLongVariable(VString("GFR_R_inMethod")) != 0;
    choices.caseSensitive = dialog->GetLongVariable(VString("GFR_R_caseSensitive")) != 0;
    // The folder shown at that position; none for the first or for a position the popup lacks.
    const sLONG folder = Selected(dialog, "GFR_X_Folders");
    choices.folder = folder >= 1 && folder <= sLONG(fFolders.size()) ? fFolders[size_t(folder - 1)] : 0;
    AcceptGlobalSearchChoices(choices);
    return true;
  }
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent*) override {
    if (!object) return;
    VString name;
    object->GetName(name);
    if (name.EqualToStringRaw(VString("cFind"))) dialog->Accept();
    else if (name.EqualToStringRaw(VString("bCancel"))) dialog->Cancel();
  }

 private:
  static VRefPtr<VDataSource_variable> Variable(VQzDialog* dialog, const char* name) {
    return VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
  }
  // A text array of the dialog made to hold `texts`, `selected` chosen (0: the element the
  // array keeps beside them, set to `zero`).
  static void SetTextArray(VQzDialog* dialog, const char* name, const std::vector<VString>& texts, sLONG selected,
                           const VString* zero = nullptr) {
    VRefPtr<VDataSource_variable> variable = Variable(dialog, name);
    VDataSource_array array(variable.Get());
    array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
    array.DeleteElements(1, array.GetCount());
    for (const VString& text : texts) array.AppendText(text);
    if (zero) array.SetTextElement(0, *zero);
    array.SetSelectedElement(selected);
  }
  // The localized list's texts, each built-in text in place of one it lacks.
  static void FillArray(VQzDialog* dialog, const char* name, sLONG list, std::initializer_list<const char*> builtIn) {
    std::vector<VString> texts;
    for (const char* text : builtIn) {
      VString localized;
      if (!LookupIndexedString(localized, list, sLONG(texts.size() + 1)) || localized.IsEmpty()) localized = VString(text);
      texts.push_back(localized);
    }
    SetTextArray(dialog, name, texts, 1);
  }
  static sLONG Selected(VQzDialog* dialog, const char* name) {
    VRefPtr<VDataSource_variable> variable = Variable(dialog, name);
    VDataSource_array array(variable.Get());
    return array.GetSelectedElement();
  }
  // The explorer's groups, the one the search had last selected (a group since gone: the popup's
  // own choice).
  void FillFolders(VQzDialog* dialog) {
    std::vector<VString> texts;
    std::vector<ObjectQzGroup*> groups;
    sLONG selected = 1;
    if (GroupMgr* manager = GetGroupMgr(fDatabase)) manager->FillGroupPopup(texts, selected, 0, groups);
    else texts.push_back(VString("No group"));
    fFolders.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
      const sLONG id = i < groups.size() && groups[i] ? groups[i]->GetID() : 0;
      fFolders.push_back(id);
      if (id != 0 && id == GetGlobalSearchParams()->fFolder) selected = sLONG(i + 1);
    }
    SetTextArray(dialog, "GFR_X_Folders", texts, selected);
    dialog->MarkVariablesChanged();
  }

  VQzDatabase* fDatabase;
  std::vector<sLONG> fFolders;  // the group id of each position of the popup, 0 for none
  std::unique_ptr<StNativeMethodRegistration> fNativeMethods;
};

}  // namespace

bool RunGlobalSearchDialog(VQzDatabase* database) {
  GlobalSearch_Delegate delegate(database);
  return RunProgramDialogForm(VString("GFR_GlobalFind"), Text("SR_FindInDesign", "Find in Design"), delegate) == 1;
}

void SearchAgain(VQzDatabase* database) {
  if (!RunGlobalSearchDialog(database)) return;
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams(*GetGlobalSearchParams()));
  PostSearchResults(database, params.Get());
}

void SearchUnusedObjects(VQzDatabase* database, bool methods, bool globals, bool locals) {
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = kSRTypeUnused;
  params->SetFlag(kSRUnusedMethods, methods);
  params->SetFlag(kSRUnusedGlobalVariables, globals);
  params->SetFlag(kSRUnusedLocalVariables, locals);
  params->SetFlag(kSRUserStartupMethods, true);
  PostSearchResults(database, params.Get());
}

namespace {
// A search of one object's uses: any date, no folder, without case.
VRefPtr<VSRParams> NewObjectSearch(uLONG searchType) {
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fSearchType = searchType;
  params->fOperator = kSROperatorIs;
  params->fDateOperator = kSRDateAny;
  params->fDate = 0;
  params->fFolder = 0;
  params->SetFlag(kSRCaseSensitive, false);
  return params;
}
}  // namespace

void SearchCallers(VQzDatabase* database, sLONG methodID) {
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  VString name;
  if (!list || methodID <= 0 || !list->GetMethodNameById(methodID, name) || name.IsEmpty()) return;
  VRefPtr<VSRParams> params = NewObjectSearch(kSRTypeMethod);
  params->fText = name;
  for (SRFlag flag : {kSRInMethods, kSRMenuItemMethods, kSRUserStartupMethods, kSRInForms}) params->SetFlag(flag, true);
  PostSearchResults(database, params.Get());
}

void SearchDependencies(VQzDatabase* database, const std::vector<sLONG>& methodIDs) {
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  if (!list) return;
  VRefPtr<VSRParams> params = NewObjectSearch(kSRTypeDependencies);
  for (SRFlag flag : {kSRFieldNames, kSRTableNames, kSRPluginCommands}) params->SetFlag(flag, true);
  for (const sLONG id : methodIDs) {
    VString name;
    if (id <= 0 || !list->GetMethodNameById(id, name)) continue;
    auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VProjectMethodDesc(database, name, id));
    params->fObjects.emplace_back(VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get())));
  }
  if (params->fObjects.empty()) return;
  PostSearchResults(database, params.Get());
}

namespace {

void StartRename(VQzDatabase* database, const VString& oldName, const VString& newName, bool method) {
  auto params = VRefPtr<VSRParams>::Adopt(new VSRParams());
  params->fText = oldName;
  params->fReplacementText = newName;
  params->fOperator = kSROperatorIs;
  params->fSearchType = method ? kSRTypeMethod : kSRTypeVariable;
  params->SetFlag(kSRVariables, true);
  if (method) params->SetFlag(kSRMenuItemMethods, true);
  OpenSearchResults(database, params.Get(), true);
}

}  // namespace

namespace {

// The title of the first menu item (of a menu bar or a shared menu) that runs the method.
VString MenuItemRunning(VQzDatabase* database, const VString& method) {
  VMenuList* menus = database ? database->GetMenuList() : nullptr;
  if (!menus) return VString();
  std::vector<VTreeMenu*> roots, shared;
  menus->ListMenuBars(roots);
  menus->ListSharedMenus(shared);
  roots.insert(roots.end(), shared.begin(), shared.end());
  std::function<VString(VTreeMenu*)> find = [&](VTreeMenu* menu) {
    for (sLONG i = 1; menu && i <= menu->GetItemCount(); ++i) {
      VTreeMenuItem* item = menu->GetMenuItemAt(i);
      if (!item) continue;
      if (item->GetMethodName().EqualToString(method)) return item->GetText();
      if (VString below = find(item->GetSubMenu()); !below.IsEmpty()) return below;
    }
    return VString();
  };
  VString title;
  for (VTreeMenu* root : roots) {
    if (title.IsEmpty()) title = find(root);
    root->Release();  // listed retained
  }
  return title;
}

// Whether the menus can be rewritten now: nobody else edits them.
bool MenusCanChange(VQzDatabase* database) {
  VQzUserLockManager* locks = GetUserLockManager(database);
  VQzUserLock* lock = locks ? locks->LockMenus(0, nullptr, nullptr) : nullptr;
  if (!lock) return false;
  lock->Release();
  return true;
}

}  // namespace

bool RenameProjectMethod(VQzDatabase* database, const VString& oldName, const VString& newName, bool inCode) {
  VMethodList* list = database ? database->GetMethodList() : nullptr;
  const sLONG id = list ? list->FindIdByName(oldName) : 0;
  if (!id) return false;
  // The method's owner decides who may change it, its name included.
  if (auto info = VRefPtr<VMethodInfo>::Adopt(list->RetainMethodInfoById(id, database)); info && !info->CanModify()) {
    ShowAlert(FormatSearchText("SR_RenameMethodNotAllowed", "You are not allowed to change the method \"{name}\".",
                               {{"name", oldName}}),
              0);
    return false;
  }
  VString name = newName;
  name.RemoveWhiteSpaces();
  // Names of methods are 31 characters at the most.
  constexpr sLONG kLongestName = 31;
  if (name.GetLength() > kLongestName) {
    VString limit;
    limit.FromLong(kLongestName);
    ShowAlert(FormatSearchText("SR_RenameMethodTooLong",
                               "The name \"{name}\" is too long for a method: a method's name has at most {limit} characters.",
                               {{"name", name}, {"limit", limit}}),
              0);
    return false;
  }
  // Every call line is rewritten with the new name and read again as code: a name that does not
  // read back as one method name (an expression, a command) would change what the callers run.
  if (!IsValidNameToken(name) || VLegacyLanguage::Get().FindCommand(name) != 0) {
    ShowIndexedAlert(QzWindowRef(0), 172, 3);
    return false;
  }
  const sLONG other = list->FindIdByName(name);
  if (name.IsEmpty() || (other != 0 && other != id)) {
    ShowAlert(FormatSearchText("SR_RenameMethodTaken", "The name \"{name}\" cannot be given to the method: another method has it, or it is not a method name.",
                               {{"name", name}}),
              0);
    return false;
  }
  // A menu item runs the method by its name: the rename rewrites it with the code, under the
  // menus' lock. Without the code's rewrite, or with the menus edited elsewhere, the item would be
  // left running nothing.
  if (const VString item = MenuItemRunning(database, oldName); !item.IsEmpty() && (!inCode || !MenusCanChange(database))) {
    ShowAlert(FormatSearchText("SR_RenameMethodInMenu",
                               "The method \"{name}\" cannot be renamed: the menu item \"{item}\" runs it and its menu "
                               "cannot be changed now.",
                               {{"name", oldName}, {"item", item}}),
              0);
    return false;
  }
  // An editor's lines not stored yet are read while the old name still names the method: read
  // after the rename, their calls would name nothing and the callers' update would miss them.
  if (inCode) StoreMethodEditorsShown();
  if (!list->RenameMethod(id, name)) return false;
  // Its editor, when one is open, shows the new name.
  RetitleMethodEditor(database, id);
  if (inCode) StartRenameMethodInAllCode(database, oldName, name);
  return true;
}

void StartRenameVariableInAllCode(VQzDatabase* database, const VString& oldName, const VString& newName) {
  StartRename(database, oldName, newName, false);
}

void StartRenameMethodInAllCode(VQzDatabase* database, const VString& oldName, const VString& newName) {
  StartRename(database, oldName, newName, true);
}
