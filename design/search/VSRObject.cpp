#include "design/search/VSRObject.h"

#include "database/TableProxyHelpers.h"
#include "design/LayoutObject.h"
#include "design/EditableObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/SubFormObject.h"
#include "database/VDBQzTableProxy.h"
#include "runtime/QzProcessAPI.h"
#include <memory>
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/VFormEditorWindow.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VComment.h"
#include "design/explorer/DesignEditorWindows.h"
#include "design/explorer/VExplorer.h"
#include "design/search/VSREngine.h"
#include "design/search/VSRParams.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VQzTokens.h"
#include "resources/VQzUserLockManager.h"
#include "language/interpreter/TokenLine.h"
#include "security/VSecurityManager.h"
#include "security/VSecurityItem.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "platform/fundus/VValueBag.h"
#include "forms/VFilterManager_resource.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "resources/VTipsManager.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

const char* const kSRDragTypePrefix = "org.qzdeskrun";

namespace {

constexpr nexa::OsType kMethodComment = nexa::OsType('C') << 24 | nexa::OsType('C') << 16 | nexa::OsType('H') << 8 | 'E';
constexpr nexa::OsType kFormComment = nexa::OsType('F') << 24 | nexa::OsType('O') << 16 | nexa::OsType('H') << 8 | 'E';

VString DragType(const char* suffix) {
  VString type(kSRDragTypePrefix);
  type.AppendCString(suffix);
  return type;
}

VQzDatabase* DatabaseOf(const VCodeDescriptor* descriptor) {
  return descriptor ? dynamic_cast<VQzDatabase*>(descriptor->GetDatabase()) : nullptr;
}

// The name of a piece of code as the results show it.
VString CodeTitle(const VCodeDescriptor* descriptor) {
  VString title;
  if (!descriptor) return title;
  switch (descriptor->GetKind()) {
    case kCodeTriggerMethod: {
      auto* trigger = static_cast<const VTriggerMethodDesc*>(descriptor);
      title = VString("Trigger of ");
      VString table;
      GetTableReferenceText(GetTableProxy(trigger->GetTableNumber()), table);
      title += table;
      return title;
    }
    case kCodeFormMethod: {
      auto* form = static_cast<const VFormMethodDesc*>(descriptor);
      if (form->GetTableNumber() > 0) {
        GetTableReferenceText(GetTableProxy(form->GetTableNumber()), title);
        title += VString(".");
      }
      title += form->GetFormName();
      return title;
    }
    default: descriptor->GetName(title, 0); return title;
  }
}

}  // namespace

VFormList* FormListOf(VQzDatabase* database, VDBQzTableProxy* table) {
  if (!database) return nullptr;
  return table ? database->GetTableFormList(table) : database->GetProjectFormList();
}

sLONG TriggerCodeOf(VQzDatabase* database, VDBQzTableProxy* table) {
  VQzDatabase_application_impl* application = database && table ? database->GetApplicationDatabase() : nullptr;
  return application ? application->GetTriggerMethodId(table) : 0;
}

VString FormatSearchText(const char* key, const char* defaultText,
                         const std::vector<std::pair<const char*, VString>>& values) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), defaultText);
  for (const auto& [name, value] : values) {
    VString placeholder("{");
    placeholder.AppendCString(name).AppendUniChar(u'}');
    for (nexa::VIndex at = text.FindRawString(placeholder); at > 0;
         at = text.FindRawString(placeholder, at + value.GetLength()))
      text.Replace(value, at, placeholder.GetLength());
  }
  return text;
}

VString MakeLineTitle(sLONG line, const VString& text) {
  if (line <= 0) return text;
  VString word;
  GetLocalizedStringOrDefault(word, VString("SR_LineWord"), "Line ");
  word.AppendLong(line).AppendCString(" : ").AppendString(text);
  return word;
}

std::vector<std::pair<VString, sLONG>> SplitCommentLines(const VString& text) {
  std::vector<std::pair<VString, sLONG>> lines;
  const sLONG length = text.GetLength();
  sLONG start = 0;
  for (sLONG i = 0; i < length; ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text.GetSubString(start + 1, i - start), start);
    if (text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < length) lines.emplace_back(text.GetSubString(start + 1, length - start), start);
  return lines;
}

std::vector<std::pair<VString, sLONG>> MethodTextLines(const VQzTokens& tokens, sLONG table, bool split) {
  std::vector<VString> lines;
  GetTokensLines(tokens, table, lines);
  std::vector<std::pair<VString, sLONG>> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<VString> parts;
    if (split) lines[i].GetSubStrings(u'\r', parts, true);
    if (parts.empty()) parts.push_back(lines[i]);
    for (VString& part : parts) out.emplace_back(part, sLONG(i) + 1);
  }
  return out;
}

VFormInfo* VSRObject::RetainFormInfo() const {
  VDBQzTableProxy* table = nullptr;
  VString name;
  VQzDatabase* database = GetDatabase();
  if (!database || !GetFormKey(&table, name)) return nullptr;
  VFormList* forms = FormListOf(database, table);
  return forms ? forms->NewFormInfoByName(name) : nullptr;
}

// --- tables and fields ---

void VSRTable::GetTitle(VString& out) const { GetTableReferenceText(fTable, out); }

VQzDatabase* VSRTable::GetDatabase() const { return GetTableDatabase(fTable); }

void VSRTable::ExploreDependencies(VSREngine& engine) {
  VQzDatabase* database = GetDatabase();
  const sLONG code = database ? TriggerCodeOf(database, fTable) : 0;
  if (code == 0) return;
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VTriggerMethodDesc(database, GetTableNumber(fTable), code));
  engine.AddDependency(VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get())).Get(), true);
}

bool VSRTable::GetDragInfo(VQzDatabase** outDatabase, VString& outType, sLONG& outNumber) const {
  *outDatabase = GetDatabase();
  outType = DragType(".private-editor-structure");
  outNumber = GetTableNumber(fTable);
  return true;
}

void VSRField::GetTitle(VString& out) const {
  if (fTable) GetFieldReferenceText(fTable->GetTable(), fField, out);
}

bool VSRTip::GetDragInfo(VQzDatabase** outDatabase, VString& outType, sLONG& outNumber) const {
  *outDatabase = GetDatabase();
  outType = DragType(".private-toolbox-tip");
  outNumber = fNumber;
  return true;
}

void VSRPlugin::GetTitle(VString& out) const {
  out = FormatSearchText("SR_PluginTitle", "Plug-in {id}", {{"id", VString::Printf("%d", int(fPlugin))}});
}

// --- tips, filters, choice lists ---

bool VSRTextInObject::GetTip(VString& out) const {
  out = FormatSearchText(fTipKey, "Found in object \"{name}\"", {{"name", fContainer->GetName()}});
  return true;
}

namespace {

// The occurrence as it reads now, once its container stored it.
void MarkTextReplaced(VSRTextInObject& occurrence, const VString& text) {
  occurrence.SetText(text);
  occurrence.SetReplaceCount(1);
  occurrence.SetReplaced(true);
}

}  // namespace

bool VSRNamedObject::ReserveLock(VSREngine& engine, LockTaker take) {
  VQzUserLockManager* locks = GetUserLockManager(GetDatabase());
  if (!fReservedLock && locks) fReservedLock = (locks->*take)(kQzLockFlag_Dialog, engine.GetDialogWindow(), nullptr);
  return fReservedLock != nullptr;
}

void VSRNamedObject::ReleaseReservedLock() {
  if (fReservedLock) fReservedLock->Release();
  fReservedLock = nullptr;
}

bool VSRTip::ReserveForReplace(VSREngine& engine) { return ReserveLock(engine, &VQzUserLockManager::LockTips); }

bool VSRTip::ReplaceInText(VSRTextInObject& occurrence, VSREngine& engine) {
  VQzDatabase* database = GetDatabase();
  VTipsManager_resource* tips = database ? database->GetTipsManager() : nullptr;
  if (!tips || !fReservedLock) return false;
  VString text;
  if (!tips->GetTipText(fNumber, text, false)) return false;
  if (!engine.GetParams().ReplaceIn(text) || !tips->SetTipText(fNumber, text, fReservedLock)) return false;
  MarkTextReplaced(occurrence, text);
  return true;
}

bool VSRFilter::ReserveForReplace(VSREngine& engine) { return ReserveLock(engine, &VQzUserLockManager::LockFilters); }

bool VSRFilter::ReplaceInText(VSRTextInObject& occurrence, VSREngine& engine) {
  VQzDatabase* database = GetDatabase();
  VFilterManager_resource* filters = database ? database->GetFilterManager() : nullptr;
  if (!filters || !fReservedLock) return false;
  VString text;
  if (!filters->GetFilterValue(GetName(), text)) return false;
  const VString before = text;
  if (!engine.GetParams().ReplaceIn(text)) return false;
  filters->ReplaceFilter(GetName(), GetName(), text);
  if (!filters->Save()) {
    filters->ReplaceFilter(GetName(), GetName(), before);  // what is used stays what is stored
    return false;
  }
  MarkTextReplaced(occurrence, text);
  return true;
}

VSRList::VSRList(VQzDatabase* database, const VString& name) : VSRNamedObject(kSRKindList, database, name, 452) {}

namespace {

// The id of the database's choice list of that name; 0 when none has it.
sLONG ChoiceListID(VQzDatabase* database, const VString& name) {
  VEnumManager_resource* lists = database ? database->GetEnumManager() : nullptr;
  std::vector<VRefPtr<VEnumInfo>> infos;
  if (lists) lists->CollectEnumInfos(infos);
  for (const VRefPtr<VEnumInfo>& info : infos) {
    VString listName;
    info->GetName(listName);
    if (listName.EqualToStringRaw(name)) return info->GetID();
  }
  return 0;
}

}  // namespace

bool VSRList::GetDragInfo(VQzDatabase** outDatabase, VString& outType, sLONG& outNumber) const {
  const sLONG id = ChoiceListID(GetDatabase(), GetName());
  if (id == 0) return false;
  *outDatabase = GetDatabase();
  outType = DragType(".private-toolbox-list");
  outNumber = id;
  return true;
}

bool VSRPicture::GetDragInfo(VQzDatabase** outDatabase, VString& outType, sLONG& outNumber) const {
  VQzPictureManager* manager = GetDatabase() ? GetDatabase()->GetPictureLibrary() : nullptr;
  VPictureLibrary* library = manager ? manager->GetPictureLibrary() : nullptr;
  sLONG number = 0;
  if (!library || !library->FindPictureByName(GetName(), number)) return false;
  *outDatabase = GetDatabase();
  outType = DragType(".private-toolbox-picture");
  outNumber = number;
  return true;
}

VSRList::~VSRList() { ReleaseReplaceState(); }

void VSRList::ReleaseReplaceState() {
  fTree = nullptr;
  fPending.clear();
  if (fLock) fLock->Release();
  fLock = nullptr;
  fListID = 0;
}

bool VSRList::ReserveForReplace(VSREngine& engine) {
  VQzUserLockManager* locks = GetUserLockManager(GetDatabase());
  if (!fLock && locks) fLock = locks->LockLists(kQzLockFlag_Dialog, engine.GetDialogWindow(), nullptr);
  return fLock != nullptr;
}

bool VSRList::StartReplace(VSREngine&) {
  // The lock reserved for the run stays.
  fTree = nullptr;
  fPending.clear();
  fListID = 0;
  fFailed = false;
  return true;
}

bool VSRList::ReplaceInItem(VSRTextInObject& occurrence, const std::vector<sLONG>& path, VSREngine& engine) {
  VQzDatabase* database = GetDatabase();
  VEnumManager_resource* lists = database ? database->GetEnumManager() : nullptr;
  if (fFailed || !lists) return false;
  if (!fTree) {
    VQzUserLockManager* locks = GetUserLockManager(database);
    if (!fLock) fLock = locks ? locks->LockLists(kQzLockFlag_Dialog, engine.GetDialogWindow(), nullptr) : nullptr;
    fListID = ChoiceListID(database, GetName());
    if (fLock && fListID != 0) fTree = VRefPtr<VTree>::Adopt(lists->LoadList(fListID));
    if (!fTree) {
      // Refused, renamed or unreadable: nothing of this list changes in this run.
      ReleaseReplaceState();
      fFailed = true;
      return false;
    }
  }
  VTree* level = fTree.Get();
  VTreeItem* item = nullptr;
  for (sLONG position : path) {
    item = level && position >= 0 && position < level->GetItemCount() ? level->GetItemAt(position + 1) : nullptr;
    if (!item) return false;
    level = item->GetSubList();
  }
  if (!item) return false;
  VString text = item->GetTextRef();
  if (!engine.GetParams().ReplaceIn(text)) return false;
  item->SetText(text);
  fPending.emplace_back(&occurrence, text);
  return true;
}

bool VSRList::FinishReplace(VSREngine&) {
  VQzDatabase* database = GetDatabase();
  VEnumManager_resource* lists = database ? database->GetEnumManager() : nullptr;
  // The list is stored whole; its items count as replaced once it is.
  if (fTree && !fPending.empty() && lists && lists->UpdateList(fTree.Get(), fListID, fLock) == 0)
    for (auto& [row, text] : fPending) MarkTextReplaced(*row, text);
  ReleaseReplaceState();
  return true;
}

// --- menus ---

VTreeMenuItem* VisitMenuItems(VTreeMenu* menu, const std::function<bool(VTreeMenuItem&, sLONG)>& visit) {
  sLONG number = 0;
  std::function<VTreeMenuItem*(VTreeMenu*)> walk = [&](VTreeMenu* tree) -> VTreeMenuItem* {
    for (sLONG i = 1; tree && i <= tree->GetItemCount(); ++i) {
      VTreeMenuItem* item = tree->GetMenuItemAt(i);
      if (!item) continue;
      if (visit(*item, ++number)) return item;
      if (VTreeMenuItem* below = walk(item->GetSubMenu())) return below;
    }
    return nullptr;
  };
  return walk(menu);
}

std::vector<VRefPtr<VTreeMenu>> ListMenusOf(VQzDatabase* database, bool withShared) {
  std::vector<VRefPtr<VTreeMenu>> out;
  VMenuList* menus = database ? database->GetMenuList() : nullptr;
  if (!menus) return out;
  std::vector<VTreeMenu*> bars, shared;
  menus->ListMenuBars(bars);
  if (withShared) menus->ListSharedMenus(shared);
  bars.insert(bars.end(), shared.begin(), shared.end());
  // Listed retained: each reference goes to the vector.
  for (VTreeMenu* menu : bars) out.push_back(VRefPtr<VTreeMenu>::Adopt(menu));
  return out;
}

namespace {

constexpr nexa::OsType kMenuBarResource = nexa::OsType('B') << 24 | nexa::OsType('A') << 16 | nexa::OsType('Q') << 8 | 'Z';

VTreeMenu* FindMenuByReference(VQzDatabase* database, const VString& reference, bool shared) {
  for (const VRefPtr<VTreeMenu>& menu : ListMenusOf(database, shared))
    if (menu->GetReference().EqualToStringRaw(reference)) return menu.Get();  // the database keeps it
  return nullptr;
}

// The menu stored whole: a bar under its resource id, a shared menu under its own.
bool StoreMenu(VQzDatabase* database, VTreeMenu& menu, bool shared) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  CPseudoResContainer* container = resources ? resources->GetMainContainer() : nullptr;
  if (!container || container->IsReadOnly()) return false;
  if (shared) return VMenuList::WriteSharedMenu(*container, &menu);
  const sLONG id = menu.GetResourceId();
  if (id == 0) return false;  // a default bar in memory only: nothing stored to change
  nexa::VValueBag bag;
  menu.SaveToBag(bag);
  const std::vector<uint8_t> bytes = MenuBagToBytes(bag);
  const VString name = menu.GetDistantName();
  return !bytes.empty() &&
         container->WriteResource(kMenuBarResource, id, bytes.data(), bytes.size(), name.IsEmpty() ? nullptr : &name) == 0;
}

}  // namespace

VSRMenu::~VSRMenu() { ReleaseLock(); }

void VSRMenu::ReleaseLock() {
  if (fLock) fLock->Release();
  fLock = nullptr;
}

bool VSRMenu::ReserveForReplace(VSREngine& engine) {
  VQzUserLockManager* locks = GetUserLockManager(GetDatabase());
  if (!fLock && locks) fLock = locks->LockMenus(kQzLockFlag_Dialog, engine.GetDialogWindow(), nullptr);
  return fLock != nullptr;
}

bool VSRMenu::StartReplace(VSREngine&) {
  // The lock reserved for the run stays.
  fFailed = false;
  return true;
}

bool VSRMenu::FinishReplace(VSREngine&) {
  ReleaseLock();
  return true;
}

bool VSRMenu::ReplaceInItem(VSRTextInMenu& occurrence, VSREngine& engine) {
  if (fFailed) return false;
  VQzDatabase* database = GetDatabase();
  if (!fLock) {
    VQzUserLockManager* locks = GetUserLockManager(database);
    fLock = locks ? locks->LockMenus(kQzLockFlag_Dialog, engine.GetDialogWindow(), nullptr) : nullptr;
    if (!fLock) {
      // Edited elsewhere: nothing in the menus changes in this run.
      fFailed = true;
      return false;
    }
  }
  VTreeMenu* menu = FindMenuByReference(database, fKey, fShared);
  VTreeMenuItem* item =
      VisitMenuItems(menu, [&](VTreeMenuItem&, sLONG number) { return number == occurrence.GetItemNumber(); });
  if (!item) return false;
  const bool method = occurrence.GetMethodFlag() != 0;
  const VString before = method ? item->GetMethodName() : item->GetText();
  VString text = before;
  if (!engine.GetParams().ReplaceIn(text)) return false;
  auto put = [&](const VString& value) {
    if (method) item->SetMethodName(value);
    else item->SetText(value, false);
  };
  put(text);
  if (!StoreMenu(database, *menu, fShared)) {
    put(before);  // what is shown stays what is stored
    return false;
  }
  occurrence.SetText(text);
  occurrence.SetReplaceCount(1);
  occurrence.SetReplaced(true);
  return true;
}

// --- forms ---

VSRForm::VSRForm(VFormInfo* form, sLONG hits, VSRComponent* component)
    : VSRObject(kSRKindForm, hits),
      fDatabase(form ? form->GetDatabase() : nullptr),
      fName(form ? form->GetName() : VString()),
      fTable(form ? form->GetTable() : nullptr),
      fComponent(component) {}

void VSRForm::GetTitle(VString& out) const {
  if (VFormInfo* info = RetainFormInfo()) {
    info->GetFullName(out);
    info->Release();
  }
}

bool VSRForm::GetFormKey(VDBQzTableProxy** outTable, VString& outName) const {
  *outTable = fTable;
  outName = fName;
  return true;
}

bool VSRForm::GetDragInfo(VQzDatabase** outDatabase, VString& outType, sLONG& outNumber) const {
  VFormInfo* info = RetainFormInfo();
  if (!info) return false;
  *outDatabase = fDatabase;
  outType = DragType(".private-editor-form");
  outNumber = info->GetFormKey();
  info->Release();
  return true;
}

VRefPtr<VSRMethod> VSRForm::NewFormMethodResult(VFormInfo& form) {
  if (form.GetFormMethodID() == 0) return nullptr;
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(
      new VFormMethodDesc(fDatabase, GetTableNumber(fTable), form.GetFormMethodID(), form.GetFormKey(), fName));
  return VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get(), this));
}

VRefPtr<VSRMethod> VSRForm::NewObjectMethodResult(VFormInfo& form, const LayoutObject& object) {
  auto descriptor = VRefPtr<VCodeDescriptor>::Adopt(new VFormObjectMethodDesc(
      fDatabase, GetTableNumber(fTable), form.GetFormKey(), object.GetObjectMethodID(), fName, object.GetName()));
  return VRefPtr<VSRMethod>::Adopt(new VSRMethod(descriptor.Get(), this));
}

namespace {

// The table whose forms a subform shows: a table, the subtable of a field of the form's table,
// or none for a project form.
VDBQzTableProxy* SubformTable(const SubFormObject& subform, VDBQzTableProxy* formTable) {
  if (subform.tableReference < 0) return GetTableProxy(-subform.tableReference);
  if (subform.tableReference > 0 && formTable) {
    const VDBQzTableProxy::FieldSlot* slot = formTable->GetSlot(subform.tableReference);
    return slot ? slot->subtable : nullptr;
  }
  return nullptr;
}

}  // namespace

void VSRForm::ExploreDependencies(VSREngine& engine) {
  VFormInfo* info = RetainFormInfo();
  if (!info) return;
  if (VRefPtr<VSRMethod> method = NewFormMethodResult(*info)) engine.AddDependency(method.Get(), true);
  // The form as its open editor shows it, else as it is stored.
  std::unique_ptr<LayoutEditor> loaded;
  LayoutEditor* editor = nullptr;
  if (VFormEditorWindow* window = VFormEditorMgr::FindEditorWindow(fTable, info->GetFormKey())) editor = window->GetEditor();
  if (!editor) {
    loaded = std::make_unique<LayoutEditor>(fTable, info->GetFormKey());
    if (loaded->LoadForm(-1)) editor = loaded.get();
  }
  VLayoutDocument* document = editor ? editor->GetDocument() : nullptr;
  if (document) {
    const VFormProperties& properties = document->GetProperties();
    if (!properties.inheritedName.IsEmpty() && properties.inheritedTable >= 0)
      engine.AddFormDependency(properties.inheritedTable ? GetTableProxy(properties.inheritedTable) : nullptr,
                               properties.inheritedName);
    const sLONG table = GetTableNumber(fTable);
    auto scan = [&](const VString& formula) {
      if (formula.IsEmpty()) return;
      if (Handle line = ParseFormulaText(table, formula)) {
        engine.ScanTokensForDependencies(line, fTable);
        DisposeHandleIfAny(line);
      }
    };
    for (sLONG page = 0; page <= editor->GetPageCount(); ++page) {
      for (LayoutObjectIterator it(editor->GetPageObjects(page), false, true, true); LayoutObject* o = it.GetCurrent();
           it.Advance()) {
        if (o->HasObjectMethod()) {
          engine.AddDependency(NewObjectMethodResult(*info, *o).Get(), true);
          YieldToSchedulerIfDue();
        }
        if (auto* editable = o->IsEditable() ? dynamic_cast<EditableObject*>(o) : nullptr) {
          for (sLONG part = 0; part <= 3; ++part) {
            VString formula;
            editable->GetDataSourceText(part, formula);
            scan(formula);
          }
        } else {
          VString source;
          if (o->GetDataSourceName(source)) scan(source);
        }
        if (auto* subform = o->IsSubForm() ? dynamic_cast<SubFormObject*>(o) : nullptr) {
          VDBQzTableProxy* shown = SubformTable(*subform, fTable);
          engine.AddFormDependency(shown, subform->detailFormName);
          engine.AddFormDependency(shown, subform->listFormName);
        }
      }
    }
  }
  info->Release();
}

VSRForm::~VSRForm() { ReleaseReplaceState(); }

void VSRForm::ReleaseReplaceState() {
  delete fHiddenEditor;
  fHiddenEditor = nullptr;
  fEditor = nullptr;
  if (fLock) fLock->Release();
  fLock = nullptr;
  fQueue.clear();
  fReplaced.clear();
}

bool VSRForm::ReserveForReplace(VSREngine& engine) {
  const bool ready = PrepareForReplace(engine) != nullptr;
  // A window's editor is taken when the replace comes to the form.
  if (!fHiddenEditor) fEditor = nullptr;
  return ready;
}

bool VSRForm::StartReplace(VSREngine&) {
  // The hidden editor and lock reserved for the run stay; a window's editor is looked for again
  // (it may have closed since).
  if (!fHiddenEditor) fEditor = nullptr;
  fQueue.clear();
  fReplaced.clear();
  return true;
}

LayoutEditor* VSRForm::PrepareForReplace(VSREngine& engine) {
  if (fEditor) return fEditor;
  VFormInfo* info = RetainFormInfo();
  if (!info) return nullptr;
  const sLONG key = info->GetFormKey();
  VString fullName;
  info->GetFullName(fullName);
  info->Release();
  if (VFormEditorWindow* window = VFormEditorMgr::FindEditorWindow(fTable, key)) {
    // Open in a window: changed there, as the designer would, and left for them to save.
    fEditor = window->GetEditor();
    return fEditor;
  }
  if (fFailed) return nullptr;
  VQzUserLockManager* locks = GetUserLockManager(fDatabase);
  fLock = locks ? locks->LockForm(key, fullName, "LOCKED_CS_ExplainCantEdit", 1, engine.GetDialogWindow(), nullptr)
                : nullptr;
  if (!fLock) {
    fFailed = true;
    return nullptr;
  }
  auto* editor = new LayoutEditor(fTable, key);
  if (!editor->LoadForm(-1)) {
    // Give the lock back at once and skip the form's later occurrences: each would lock it again.
    delete editor;
    fLock->Release();
    fLock = nullptr;
    fFailed = true;
    return nullptr;
  }
  fHiddenEditor = fEditor = editor;
  return fEditor;
}

bool VSRForm::QueueReplace(VSRReferenceInForm& occurrence, VSREngine& engine) {
  if (occurrence.GetPropertyID() == 201) {
    fQueue.emplace_back(&occurrence);
    return true;
  }
  return ReplaceInProperty(occurrence, engine);
}

LayoutObject* FindLayoutObject(LayoutEditor& editor, sLONG page, const VString& name) {
  if (page < 0 || page > editor.GetPageCount()) return nullptr;
  for (LayoutObjectIterator it(editor.GetPageObjects(page), false, true, true); LayoutObject* o = it.GetCurrent();
       it.Advance())
    if (o->GetName().EqualToStringRaw(name)) return o;
  return nullptr;
}

bool GetLayoutPropertyText(const LayoutObject& object, sLONG property, VString& out) {
  if (property == 201) {
    out = object.GetName();
    return true;
  }
  // Read whatever the property gives: the applicability tables belong to the property list,
  // which a search without the form editor's window has not loaded.
  PropertyDisplayer value;
  object.GetPropertyValue(property, value);
  out = value.IsNotApplicable() ? VString() : value.GetText();
  // The variable of an object is its data source.
  if (out.IsEmpty() && property == 241) object.GetDataSourceName(out);
  return !out.IsEmpty();
}

bool VSRForm::ReplaceInProperty(VSRReferenceInForm& occurrence, VSREngine& engine) {
  LayoutEditor* editor = PrepareForReplace(engine);
  if (!editor) return false;
  LayoutObject* object = FindLayoutObject(*editor, occurrence.GetPage(), occurrence.GetObjectName());
  VString text;
  // An object renamed or deleted since the search is passed over.
  if (!object || !GetLayoutPropertyText(*object, occurrence.GetPropertyID(), text)) return false;
  if (!engine.GetParams().ReplaceIn(text)) return false;
  if (occurrence.GetPropertyID() == 201) {
    object->SetName(text);
  } else {
    PropertyDisplayer value;
    value.SetText(text);
    bool changed = false, redraw = false;
    object->SetPropertyValue(occurrence.GetPropertyID(), value, changed, redraw);
  }
  VString now;
  if (!GetLayoutPropertyText(*object, occurrence.GetPropertyID(), now)) return false;
  editor->SetModified(true);
  occurrence.SetReplaceCount(1);
  occurrence.SetPropertyText(now);
  if (occurrence.GetPropertyID() == 201) occurrence.SetObjectName(now);
  fReplaced.emplace_back(&occurrence);
  return true;
}

bool VSRForm::FinishReplace(VSREngine& engine) {
  std::vector<VRefPtr<VSRObject>> queued;
  queued.swap(fQueue);
  for (VRefPtr<VSRObject>& occurrence : queued)
    ReplaceInProperty(static_cast<VSRReferenceInForm&>(*occurrence), engine);
  bool saved = true;
  if (fHiddenEditor) {
    VLayoutDocument* document = fHiddenEditor->GetDocument();
    saved = document && document->SaveToStore();
  }
  // A form of a window is marked as replaced at once; a closed one once it is stored.
  if (saved)
    for (VRefPtr<VSRObject>& occurrence : fReplaced) occurrence->SetReplaced(true);
  ReleaseReplaceState();
  return true;
}

// --- methods ---

VSRMethod::VSRMethod(VCodeDescriptor* descriptor, VSRForm* form, VSRComponent* component)
    : VSRObject(kSRKindMethod), fDescriptor(descriptor), fForm(form), fComponent(component) {}

VSRMethod::~VSRMethod() { ReleaseReplaceState(); }

void VSRMethod::GetTitle(VString& out) const { out = CodeTitle(fDescriptor.Get()); }

sLONG VSRMethod::GetKind() const {
  return fDescriptor && fDescriptor->GetKind() == kCodeFormObjectMethod ? kSRKindScript : kSRKindMethod;
}

VQzDatabase* VSRMethod::GetDatabase() const { return DatabaseOf(fDescriptor.Get()); }

sLONG VSRMethod::GetDefaultTable() const {
  if (!fDescriptor) return 0;
  switch (fDescriptor->GetKind()) {
    case kCodeTriggerMethod: return static_cast<const VTriggerMethodDesc*>(fDescriptor.Get())->GetTableNumber();
    case kCodeFormMethod: return static_cast<const VFormMethodDesc*>(fDescriptor.Get())->GetTableNumber();
    case kCodeFormObjectMethod: return static_cast<const VFormObjectMethodDesc*>(fDescriptor.Get())->GetTableNumber();
    default: return 0;
  }
}

bool VSRMethod::GetDragInfo(VQzDatabase** outDatabase, VString& outType, sLONG& outNumber) const {
  if (!fDescriptor || fDescriptor->GetKind() != kCodeProjectMethod || fDescriptor->GetIdentifier() == 0) return false;
  *outDatabase = GetDatabase();
  outType = DragType(".private-editor-method");
  outNumber = fDescriptor->GetIdentifier();
  return true;
}

VSRVariableDeclaration* VSRMethod::NewVariableDeclaration(sLONG line, const VString& text) {
  return new VSRVariableDeclaration(this, line, text);
}

void VSRMethod::ExploreDependencies(VSREngine& engine) {
  VQzDatabase* database = GetDatabase();
  if (!database || !fDescriptor) return;
  sWORD error = 0;
  VRefPtr<VQzTokens> tokens = database->LoadMethodTokens(fDescriptor->GetIdentifier(), &error);
  const sLONG table = GetDefaultTable();
  if (tokens) engine.ScanMethodDependencies(*tokens, table ? GetTableProxy(table) : nullptr);
}

void VSRMethod::ReleaseReplaceState() {
  fTokens = nullptr;
  fLines.clear();
  fPending.clear();
  if (fLock) fLock->Release();
  fLock = nullptr;
}

bool VSRMethod::ReserveForReplace(VSREngine& engine) {
  VQzDatabase* database = GetDatabase();
  if (!database || !fDescriptor) return true;  // nothing of it can change
  if (fLock || fThroughEditor) return true;
  IDesignEditorWindow* editor = FindMethodEditorWindow(database, fDescriptor->GetIdentifier());
  if (editor && editor->GetProcess() == CurrentProcessNumber() && editor->IsEditable()) {
    // Its editor, here, holds the method: what it shows and has not stored is stored first, as
    // the designer agrees, so that the replace sees it; the editor shows the result afterwards.
    if (editor->IsModified()) {
      const VString title = GetTitleText();
      const VString ask = FormatSearchText(
          "SR_ReplaceStoreEditor",
          "The method \"{name}\" has changes its editor did not store. Store them and replace in them too?",
          {{"name", title}});
      if (!AskConfirmation(0, ask)) return false;
      // The editor may have closed while the question was shown (the program quitting).
      editor = FindMethodEditorWindow(database, fDescriptor->GetIdentifier());
      if (!editor) return false;
      editor->HandleEditorCommand(kEditorCommandSave, 0);
      fWholeMethod = true;
      if (editor->IsModified()) {
        ShowAlert(FormatSearchText("SR_ReplaceEditorNotStored",
                                   "The method \"{name}\" could not be stored from its editor: nothing is replaced.",
                                   {{"name", title}}),
                  0);
        return false;
      }
    }
    fThroughEditor = true;
    return true;
  }
  // Refused: the lock's alert names the method and who holds it.
  VQzUserLockManager* locks = GetUserLockManager(database);
  fLock = locks ? locks->LockMethod(fDescriptor->GetIdentifier(), GetTitleText(), "LOCKED_CS_ExplainCantEdit", 1,
                                    engine.GetDialogWindow(), nullptr)
                : nullptr;
  return fLock != nullptr;
}

void VSRMethod::ReleaseReservation() {
  ReleaseReplaceState();
  fThroughEditor = fWholeMethod = false;
}

bool VSRMethod::StartReplace(VSREngine&) {
  fFailed = fModified = false;
  // The lock reserved for the run stays.
  fTokens = nullptr;
  fLines.clear();
  fPending.clear();
  return true;
}

bool VSRMethod::PrepareForReplace(VSREngine& engine, bool asText) {
  if (fTokens) return true;
  VQzDatabase* database = GetDatabase();
  if (fFailed || !database || !fDescriptor) return false;
  if (!fLock && !fThroughEditor) {
    VQzUserLockManager* locks = GetUserLockManager(database);
    fLock = locks ? locks->LockMethod(fDescriptor->GetIdentifier(), GetTitleText(), "LOCKED_CS_ExplainCantEdit", 1,
                                      engine.GetDialogWindow(), nullptr)
                  : nullptr;
    if (!fLock) {
      // Refused by another user: nothing of this method changes in this run.
      fFailed = true;
      return false;
    }
  }
  sWORD error = 0;
  fTokens = database->LoadMethodTokens(fDescriptor->GetIdentifier(), &error);
  if (!fTokens) return false;
  fLines.clear();
  for (auto& [line, tokenLine] : MethodTextLines(*fTokens, GetDefaultTable(), asText)) fLines.push_back(line);
  return true;
}

bool VSRMethod::ReplaceInLine(VSRReferenceInMethod& occurrence, VSREngine& engine) {
  const VSRParams& params = engine.GetParams();
  const bool text = params.fSearchType == kSRTypeText;
  if (!PrepareForReplace(engine, text)) return false;
  if (fWholeMethod) {
    // Replaced in every line at the end of the method's run (FinishReplace).
    fPending.emplace_back(&occurrence);
    return true;
  }
  sLONG count = 0;
  VString newLine;
  if (text) {
    const sLONG index = occurrence.GetLineIndex();
    if (index < 0 || index >= sLONG(fLines.size())) return false;
    newLine = fLines[size_t(index)];
    count = params.ReplaceAll(newLine);
    if (count == 0) return false;
    fLines[size_t(index)] = newLine;
  } else {
    const sLONG number = occurrence.GetLineNumber();
    if (number < 1 || number > fTokens->CountLines() || number > sLONG(fLines.size())) return false;
    const sLONG table = GetDefaultTable();
    count = engine.RenderLineWithReplacements(fTokens->GetLine(number), table ? GetTableProxy(table) : nullptr,
                                              fTokens->GetVersion(), newLine);
    if (count == 0) return false;
    fLines[size_t(number - 1)] = newLine;
  }
  occurrence.SetReplaceCount(count);
  // The row shows the line as it now reads, without the marks of a line that goes on.
  VString shown = newLine;
  for (nexa::VIndex at = shown.FindRawString(VString("\\\r")); at > 0; at = shown.FindRawString(VString("\\\r"), at))
    shown.Remove(at, 2);
  shown.RemoveWhiteSpaces();
  occurrence.SetLineText(shown);
  fModified = true;
  fPending.emplace_back(&occurrence);
  return true;
}

bool VSRMethod::FinishReplace(VSREngine& engine) {
  VQzDatabase* database = GetDatabase();
  if (fWholeMethod && fTokens && !fPending.empty()) {
    const VSRParams& params = engine.GetParams();
    const bool text = params.fSearchType == kSRTypeText;
    const sLONG table = GetDefaultTable();
    for (size_t i = 0; i < fLines.size(); ++i) {
      VString line = fLines[i];
      const sLONG count = text ? params.ReplaceAll(line)
                         : i < size_t(fTokens->CountLines())
                             ? engine.RenderLineWithReplacements(fTokens->GetLine(sLONG(i) + 1),
                                                                 table ? GetTableProxy(table) : nullptr,
                                                                 fTokens->GetVersion(), line)
                             : 0;
      if (count > 0) {
        fLines[i] = line;
        fModified = true;
      }
    }
    // Its rows count what they found.
    for (VRefPtr<VSRObject>& occurrence : fPending) occurrence->SetReplaceCount(occurrence->GetHitCount());
  }
  if (fTokens && fModified && database) {
    VString text;
    for (size_t i = 0; i < fLines.size(); ++i) {
      if (i) text.AppendUniChar(u'\r');
      text += fLines[i];
    }
    sWORD result = 0;
    VRefPtr<VQzTokens> tokens = VRefPtr<VQzTokens>::Adopt(NewMethodTokensFromText(GetDefaultTable(), text, nullptr, &result));
    // The whole method is stored at once, or not at all.
    if (tokens && result == 0 && database->SaveMethodTokens(*tokens, fDescriptor->GetIdentifier()) == 0) {
      for (VRefPtr<VSRObject>& occurrence : fPending) occurrence->SetReplaced(true);
      // Its editor here shows what is stored now.
      if (IDesignEditorWindow* editor = fThroughEditor ? FindMethodEditorWindow(database, fDescriptor->GetIdentifier()) : nullptr)
        editor->HandleEditorCommand(kEditorCommandRevert, 0);
    }
  }
  ReleaseReservation();
  return true;
}

bool VSRReferenceInMethod::StartReplace(VSREngine& engine) {
  fMethod->ReplaceInLine(*this, engine);
  return true;
}

bool VSRUser::ReplaceInStartupMethod(VSRObject& occurrence, VSREngine& engine) {
  VQzDatabase* database = engine.GetDatabase();
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  VRefPtr<VUser> user = security ? security->RetainUser(fID) : nullptr;
  if (!user) return false;
  VString text = user->GetStartupMethod();
  const VSRParams& params = engine.GetParams();
  sLONG count = 0;
  if (params.fSearchType == kSRTypeText) {
    count = params.ReplaceAll(text);
  } else {
    Handle line = ParseFormulaText(0, text);
    if (!line) return false;  // a text that does not parse is left alone
    count = engine.RenderLineWithReplacements(line, nullptr, kTokenFormatVersion, text);
    DisposeHandleIfAny(line);
  }
  if (count == 0 || !user->SetStartupMethod(text) || !security->SaveModifiedParts()) return false;
  occurrence.SetReplaceCount(count);
  occurrence.SetReplaced(true);
  return true;
}

// --- comments ---

VSRExplorerComment::VSRExplorerComment(VSRObject* commented) : VSRObject(kSRKindExplorerComment), fCommented(commented) {}

VSRExplorerComment::VSRExplorerComment(VSRTable* table, sLONG field)
    : VSRObject(kSRKindExplorerComment), fCommented(table), fField(field) {}

VSRExplorerComment::~VSRExplorerComment() = default;

void VSRExplorerComment::GetTitle(VString& out) const {
  if (!fCommented) return;
  if (auto* table = dynamic_cast<VSRTable*>(fCommented.Get())) {
    if (fField > 0) GetFieldReferenceText(table->GetTable(), fField, out);
    else GetTableReferenceText(table->GetTable(), out);
    return;
  }
  fCommented->GetTitle(out);
}

VRefPtr<VComment> VSRExplorerComment::FetchComment(bool create) const {
  VQzDatabase* database = GetDatabase();
  if (!database || !fCommented) return nullptr;
  VRefPtr<VComment> comment;
  if (auto* table = dynamic_cast<VSRTable*>(fCommented.Get())) {
    comment = fField > 0 ? VCommentManager::CreateFieldComment(*database, table->GetTable(), fField, !create, nullptr, 1)
                         : VCommentManager::CreateTableComment(*database, table->GetTable(), !create, nullptr, 1);
  } else if (auto* method = dynamic_cast<VSRMethod*>(fCommented.Get())) {
    if (method->GetCodeDescriptor())
      comment = VCommentManager::CreateComment(*database, kMethodComment, method->GetCodeDescriptor()->GetIdentifier(),
                                               !create, nullptr, 1);
  } else if (fCommented->GetKindCode() == kSRKindForm) {
    if (VFormInfo* info = fCommented->RetainFormInfo()) {
      comment = VCommentManager::CreateComment(*database, kFormComment, info->GetFormKey(), !create, nullptr, 1);
      info->Release();
    }
  }
  if (comment && comment->IsEmpty() && !create) return nullptr;
  return comment;
}

void VSRExplorerComment::OpenInEditor(VSRParams*) {
  VQzDatabase* database = GetDatabase();
  if (!database || database->IsComponent() || !fCommented || dynamic_cast<VSRTable*>(fCommented.Get())) return;
  VExplorer* explorer = VExplorer::Get(database, true);
  bool opened = false;
  if (auto* method = dynamic_cast<VSRMethod*>(fCommented.Get())) {
    const VCodeDescriptor* code = method->GetCodeDescriptor();
    // A project method's item has no owner and its id as key; a database method's the owner -1
    // and its kind.
    const void* owner = nullptr;
    sLONG key = 0;
    if (code && code->GetKind() == kCodeProjectMethod) {
      key = code->GetIdentifier();
    } else if (auto* base = dynamic_cast<const VDatabaseMethodDesc*>(code)) {
      owner = reinterpret_cast<const void*>(intptr_t(-1));
      key = base->GetNumber();
    }
    opened = explorer->Open(kExplorerPageMethods, owner, key, 0);
  } else if (fCommented->GetKindCode() == kSRKindForm) {
    VFormInfo* info = fCommented->RetainFormInfo();
    const sLONG key = info ? info->GetFormKey() : 0;
    if (info) info->Release();
    opened = explorer->Open(kExplorerPageForms, static_cast<VSRForm*>(fCommented.Get())->GetTable(), key, 0);
  }
  if (!opened) return;
  explorer->SetUserPaneChoice(0);
  explorer->SetPreviewMode(0, true);
}

bool VSRExplorerComment::ReserveForReplace(VSREngine&) {
  if (!fComment) fComment = FetchComment(true);
  // A comment whose lock was refused is shown read-only.
  return !fComment || !fComment->IsReadOnly();
}

void VSRExplorerComment::ReleaseReservation() { fComment = nullptr; }

bool VSRExplorerComment::StartReplace(VSREngine&) {
  if (!fComment) fComment = FetchComment(true);
  fText.Clear();
  fLines.clear();
  fPendingRanges.clear();
  fPendingRows.clear();
  if (fComment && fComment->IsReadOnly()) fComment = nullptr;  // its lock was refused
  if (fComment) {
    fComment->GetText(fText, VComment::kPlainText);
    fLines = SplitCommentLines(fText);
  }
  return true;
}

sLONG VSRExplorerComment::ReplaceInLine(VSRObject& row, sLONG line, const VSRParams& params, VString& outLine) {
  if (!fComment || line < 1 || line > sLONG(fLines.size())) return 0;
  const auto& [text, start] = fLines[size_t(line - 1)];
  const std::vector<SRMatch> found = params.FindAll(text);
  for (const SRMatch& m : found) fPendingRanges.emplace_back(start + m.first, m.second);
  if (!found.empty()) fPendingRows.emplace_back(&row);
  outLine = text;
  params.ReplaceAll(outLine);
  return sLONG(found.size());
}

bool VSRExplorerComment::FinishReplace(VSREngine& engine) {
  // The rows are replaced once the comment is stored with them, and only then.
  if (fComment && !fPendingRanges.empty()) {
    fComment->ReplaceRanges(engine.GetParams().fReplacementText, fPendingRanges);
    if (fComment->Save())
      for (VRefPtr<VSRObject>& row : fPendingRows) row->SetReplaced(true);
  }
  fComment = nullptr;
  fLines.clear();
  fPendingRanges.clear();
  fPendingRows.clear();
  return true;
}

// --- occurrences ---

void VSRReferenceInMethod::GetTitle(VString& out) const { out = MakeLineTitle(fLine, fText); }

bool VSRReferenceInMethod::GetTip(VString& out) const {
  out = FormatSearchText("SR_TipOnMethod", "Found in {methodName}", {{"methodName", CodeTitle(GetCodeDescriptor())}});
  return true;
}

bool VSRVariableDeclaration::GetTip(VString& out) const {
  out = FormatSearchText("SR_TipOnVariableDeclaration", "Declared in {methodName}",
                         {{"methodName", CodeTitle(fMethod->GetCodeDescriptor())}});
  return true;
}

sLONG VSRReferenceInForm::GetIconNumber() const {
  switch (fProperty) {
    case 170: return 1601;
    case 201: return 454;
    case 230: return 700;
    case 240: return 450;
    case 241: case 540: case 541: return 456;
    case 242: return 455;
    case 246: return 457;
    case 354: case 502: case 504: return 462;
    default: return 986;
  }
}

sLONG VSRReferenceInForm::GetKind() const {
  switch (fProperty) {
    case 170: return kSRKindFilter;
    case 230: return kSRKindStyleSheet;
    case 240: return kSRKindField;
    case 241: case 540: case 541: return kSRKindVariable;
    case 242: return kSRKindStaticText;
    case 246: return kSRKindTip;
    case 354: case 502: case 504: return kSRKindPicture;
    default: return kSRKindFormObject;
  }
}

bool VSRReferenceInForm::GetTip(VString& out) const {
  VFormInfo* info = fForm->RetainFormInfo();
  if (!info) {
    out.Clear();
    return true;
  }
  VString full;
  info->GetFullName(full);
  info->Release();
  out = FormatSearchText(
      "SR_TipOnObjectProperty",
      "Found in property \"{propertyName}\" of object \"{objectName}\" in page {pageNo} of form \"{formName}\"",
      {{"propertyName", VString::Printf("%d", int(fProperty))},
       {"objectName", fObject},
       {"pageNo", VString::Printf("%d", int(fPage))},
       {"formName", full}});
  return true;
}

bool VSRTextInMenu::GetTip(VString& out) const {
  out = FormatSearchText("SR_TipOnMenu", "Found in object \"{name}\"", {{"name", fMenu->GetName()}});
  return true;
}

void VSRReferenceInExplorerComment::GetTitle(VString& out) const { out = MakeLineTitle(fLine, fText); }

bool VSRReferenceInExplorerComment::GetTip(VString& out) const {
  out = FormatSearchText("SR_TipOnComment", "Found in comments for {title}{name}",
                         {{"title", VString()}, {"name", fComment->GetTitleText()}});
  return true;
}

bool VSRReferenceInExplorerComment::StartReplace(VSREngine& engine) {
  VString line;
  const sLONG count = fComment->ReplaceInLine(*this, fLine, engine.GetParams(), line);
  if (count > 0) {
    fText = line;
    SetReplaceCount(count);
  }
  return true;
}
