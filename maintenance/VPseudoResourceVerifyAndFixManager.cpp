#include "maintenance/VPseudoResourceVerifyAndFixManager.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/base/VQzLocalizationManager.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/EditableObject.h"
#include "design/FieldObject.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/MethodText.h"
#include "design/VLayoutDocument.h"
#include "design/VMethodList.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "forms/VFilterManager_resource.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VQzTokens.h"
#include "lists/VEnumManager.h"
#include "maintenance/GenericDataTools.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VStyleSheetManager_resource.h"
#include "resources/VTipsManager.h"
#include "security/VSecurityManager.h"
#include "platform/fundus/VValueBag.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

using namespace nexa;

namespace {

constexpr OsType kVfFormType = 0x464F515A;  // 'FOQZ'
constexpr OsType kVfMenuBarType = MakeOsType('B', 'A', 'Q', 'Z');
constexpr sLONG kVfSecurityStepList = 8010, kVfSecurityStepIndex = 6;
constexpr sLONG kVfMenuList = 8013, kVfMenuBadAction = 1;
constexpr sLONG kVfSecurityMessages = 8020;
constexpr sLONG kVfLastStandardAction = 40;

// The users and groups check writes its problems and repairs into the tool's log.
class VfSecurityLog : public ISecurityReport {
 public:
  explicit VfSecurityLog(GenericDataTools* log) : fLog(log) {}
  void WriteProblem(sLONG index, const VString& name, const VString& name2) override {
    if (fLog) fLog->WriteLogWarning(kVfSecurityMessages, index, name, name2);
  }
  void WriteRepair(sLONG index, const VString& name, const VString& name2) override {
    if (fLog) fLog->WriteLogMessage(kVfSecurityMessages, index, name, name2);
  }

 private:
  GenericDataTools* fLog;
};

}  // namespace

VPseudoResourceVerifyAndFixManager::VPseudoResourceVerifyAndFixManager(VQzDatabase* database, GenericDataTools* log)
    : fDatabase(database), fLog(log) {}

void VPseudoResourceVerifyAndFixManager::BeginLocalizedStep(sLONG listID, sLONG index) {
  VString title;
  GetIndexedStringOrRef(listID, index, title);
  if (!fLog) return;
  fLog->OpenLogStep(title);
  fLog->SetStepTitle(title);
}

void VPseudoResourceVerifyAndFixManager::EndStep() {
  if (fLog) fLog->CloseLogStep();
}

bool VPseudoResourceVerifyAndFixManager::RecreateMissingFormResource(sLONG formID, const std::vector<uBYTE>* data) {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  auto* container = resources ? dynamic_cast<CPseudoResDBQz*>(resources->GetMainContainer()) : nullptr;
  if (!container || container->IsReadOnly() || container->HasResource(kVfFormType, formID)) return false;
  std::vector<uBYTE> layout;
  if (data) {
    layout = *data;
  } else {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, formID, formID, container, false));
    document->AddPage();
    document->AddPage();
    if (!WriteLayout(layout, *document, false)) return false;
  }
  return container->WriteResourceData(layout.data(), sLONG(layout.size()), kVfFormType, formID, nullptr, nullptr,
                                      false) == 0 &&
         container->HasResource(kVfFormType, formID);
}

bool VPseudoResourceVerifyAndFixManager::ReplaceControlChars(VString& text) {
  bool changed = false;
  VString cleaned;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    changed = changed || c < 32;
    cleaned.AppendUniChar(c < 32 ? UniChar(' ') : c);
  }
  if (changed) text = cleaned;
  return changed;
}

void VPseudoResourceVerifyAndFixManager::EscapeControlChars(VString& text) {
  VString escaped;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    if (c < 32) {
      escaped.AppendUniChar('%');
      escaped.AppendLong(c);
    } else {
      escaped.AppendUniChar(c);
    }
  }
  text = escaped;
}

void VPseudoResourceVerifyAndFixManager::VerifySecurity() {
  BeginLocalizedStep(kVfSecurityStepList, kVfSecurityStepIndex);
  VSecurityManager* security = fDatabase ? fDatabase->GetSecurityManager() : nullptr;
  if (security) {
    VfSecurityLog log(fLog);
    const sLONG found = security->VerifyUsersAndGroups(false, fRepair ? nullptr : &log);
    if (found != 0 && fRepair && security->VerifyUsersAndGroups(true, &log) != -1) security->SaveModifiedParts();
  }
  EndStep();
}

sLONG VPseudoResourceVerifyAndFixManager::CheckMenuActions(VTreeMenu& menu, const VString& menuName) {
  sLONG found = 0;
  for (sLONG position = 1; position <= menu.GetItemCount(); ++position) {
    VTreeMenuItem* item = menu.GetMenuItemAt(position);
    if (!item || item->GetStandardAction() <= kVfLastStandardAction) continue;
    const VString text = item->IsSeparator() ? VString("Separator") : item->GetText();
    Report(false, kVfMenuList, kVfMenuBadAction, menuName, text);
    if (fRepair) item->SetStandardAction(0);
    ++found;
  }
  return found;
}

// --- the code of the design ---

namespace {

constexpr OsType kVfCodeType = kResType_MethodCode;
constexpr sLONG kVfStepList = 8010;
constexpr sLONG kVfCodeMessages = 8011;
constexpr sLONG kVfCodeShared = 3, kVfCodeOrphan = 4, kVfCodeUnreadable = 9;
constexpr sWORD kVfCodeMissing = -5, kVfCodeRefused = -1;
const char* const kVfRepairedOwner = "newCCQz";
constexpr sLONG kVfObjectMessages = 8007;
constexpr sLONG kVfTipMessages = 8022;
constexpr sLONG kVfObjectControlChars = 1, kVfObjectDuplicate = 2, kVfObjectRenamed = 3;
constexpr sLONG kVfFormUnreadable = 2, kVfFieldTableMissing = 5, kVfFieldMissing = 6, kVfFormMenuBarMissing = 10,
                kVfFormShared = 21, kVfFormListShared = 23, kVfFormOrphan = 24, kVfFormNameDuplicate = 25,
                kVfFormRenamed = 26, kVfFormRenameFailed = 27, kVfFormMissing = 28, kVfChoiceListMissing = 7,
                kVfFilterMissing = 22, kVfStyleSheetMissing = 1;
const char* const kVfOrphanPrefix = "___Orphan___";

VString Number(sLONG n) {
  VString text;
  text.AppendLong(n);
  return text;
}

// "___Orphan___" + id, then "_" and 1, 2, ... while the name is taken.
VString OrphanName(sLONG id, const std::function<bool(const VString&)>& taken) {
  VString name(kVfOrphanPrefix);
  name.AppendLong(id);
  const VString base = name;
  for (sLONG n = 1; taken(name); ++n) {
    name = base;
    name.AppendUniChar('_').AppendLong(n);
  }
  return name;
}

CPseudoResContainer* StructureOf(VQzDatabase* database) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  return resources ? resources->GetMainContainer() : nullptr;
}

}  // namespace

void VPseudoResourceVerifyAndFixManager::Verify() {
  fRepair = false;
  RunChecks();
}

void VPseudoResourceVerifyAndFixManager::Repair() {
  fRepair = true;
  RunChecks();
}

bool VPseudoResourceVerifyAndFixManager::Cancelled() const { return fLog && fLog->IsCanceled(); }

void VPseudoResourceVerifyAndFixManager::RunChecks() {
  fCodeOwners.clear();
  fFormOwners.clear();
  fFormListOwners.clear();
  fListsChecked.clear();
  fUnreadForm = false;
  fReported.clear();
  fRepairFailures.clear();
  if (!fDatabase) return;
  const std::pair<sLONG, void (VPseudoResourceVerifyAndFixManager::*)()> checks[] = {
      {1, &VPseudoResourceVerifyAndFixManager::CheckDatabaseMethods},
      {3, &VPseudoResourceVerifyAndFixManager::CheckTriggers},
      {2, &VPseudoResourceVerifyAndFixManager::CheckProjectMethods},
  };
  for (const auto& [title, check] : checks) {
    if (Cancelled()) return;
    BeginLocalizedStep(kVfStepList, title);
    (this->*check)();
    EndStep();
  }
  // The forms own code too: their methods and their objects' are registered before the orphans.
  if (!Cancelled()) {
    BeginLocalizedStep(kVfStepList, 4);
    sLONG count = 0, damaged = 0;
    CheckFormsOf(nullptr, VString("Project Form List"), count, damaged);
    LogFormCount(count, damaged, "project forms");
    EndStep();
  }
  if (!Cancelled()) {
    BeginLocalizedStep(kVfStepList, 5);
    sLONG count = 0, damaged = 0;
    for (sLONG number = 1; number <= fDatabase->CountTableProxies() && !Cancelled(); ++number)
      if (VDBQzTableProxy* table = fDatabase->GetTableProxy(number)) {
        VString name;
        GetTableName(table, name);
        CheckFormsOf(table, name, count, damaged);
      }
    LogFormCount(count, damaged, "table forms");
    EndStep();
  }
  if (!Cancelled()) {
    BeginLocalizedStep(kVfStepList, 12);
    CheckOrphanForms();
    EndStep();
  }
  if (!Cancelled()) VerifySecurity();
  if (!Cancelled()) {
    BeginLocalizedStep(kVfStepList, 9);
    CheckTips();
    EndStep();
  }
  if (!Cancelled()) {
    BeginLocalizedStep(kVfStepList, 10);
    CheckMenuBars();
    EndStep();
  }
  if (!Cancelled()) {
    BeginLocalizedStep(kVfStepList, 7);
    CheckOrphanMethods();
    EndStep();
  }
}

void VPseudoResourceVerifyAndFixManager::Report(bool warning, sLONG list, sLONG index, const VString& name,
                                                const VString& name2, const VString& name3, const VString& name4) {
  fReported.emplace_back(list, index);
  if (!fLog) return;
  if (warning) fLog->WriteLogWarning(list, index, name, name2, name3, name4);
  else fLog->WriteLogMessage(list, index, name, name2, name3, name4);
}

bool VPseudoResourceVerifyAndFixManager::RegisterCodeId(sLONG id, const VString& owner) {
  const auto [at, added] = fCodeOwners.emplace(id, owner);
  if (added) return false;
  if (!fRepair) Report(false, kVfCodeMessages, kVfCodeShared, owner, at->second);
  return true;
}

bool VPseudoResourceVerifyAndFixManager::CheckCode(const VString& owner, sLONG id, bool& outShared, sWORD& outError) {
  outShared = false;
  outError = 0;
  if (!fSecondOption) return true;
  VRefPtr<VQzTokens> tokens = fDatabase->LoadMethodTokens(id, &outError);
  if (!tokens && outError == 0) outError = kVfCodeMissing;
  if (outError != kVfCodeMissing) outShared = RegisterCodeId(id, owner);
  if (!tokens) {
    Report(false, kVfCodeMessages, kVfCodeUnreadable, owner);
    return false;
  }
  if (fFirstOption && fLog) {
    VString line = owner;
    line.AppendCString(" : ").AppendLong(std::abs(tokens->CountLines())).AppendCString(" lines");
    fLog->WriteInfo(line);
  }
  return true;
}

sLONG VPseudoResourceVerifyAndFixManager::CopyCodeResource(const std::vector<uBYTE>* block) {
  CPseudoResContainer* structure = StructureOf(fDatabase);
  if (!structure || structure->IsReadOnly()) return 0;
  std::vector<uBYTE> code;
  if (block) {
    code = *block;
  } else {
    auto tokens = VRefPtr<VQzTokens>::Adopt(NewTokensFromText(0, VString("//automatically repaired method")));
    if (!tokens || !tokens->Serialize(code)) return 0;
  }
  const sLONG id = structure->UniqueID(kVfCodeType);
  if (id == 0 || structure->WriteResource(kVfCodeType, id, code.data(), code.size()) != 0) return 0;
  return id;
}

sLONG VPseudoResourceVerifyAndFixManager::CopyOfCode(sLONG id) {
  std::vector<uBYTE> block;
  CPseudoResContainer* structure = StructureOf(fDatabase);
  return structure && structure->GetResource(kVfCodeType, id, block) == 0 ? CopyCodeResource(&block) : 0;
}

void VPseudoResourceVerifyAndFixManager::CheckOwnedCode(const VString& owner, sLONG id,
                                                        const std::function<bool(sLONG)>& pointAt) {
  bool shared = false;
  sWORD error = 0;
  CheckCode(owner, id, shared, error);
  if (!fRepair) return;
  if (shared) {
    // The owner gets a copy of the code it shares.
    const sLONG copy = CopyOfCode(id);
    if (copy != 0 && pointAt(copy)) RegisterCodeId(copy, owner);
  } else if (error == kVfCodeMissing) {
    pointAt(0);  // no code: the owner has none
  }
}

void VPseudoResourceVerifyAndFixManager::CheckDatabaseMethods() {
  VQzDatabase_application_impl* application = fDatabase->GetApplicationDatabase();
  for (sLONG kind = 1; kind <= kDatabaseMethod_Count && !Cancelled(); ++kind) {
    if (!fDatabase->HasDatabaseMethod(kind)) continue;
    const sLONG id = fDatabase->GetDatabaseMethod(kind);
    if (id == 0) {
      if (fLog) fLog->ReportError("_CheckDatabaseMethods: GetDatabaseMethodID failed.");
      continue;
    }
    CheckOwnedCode(VString(GetDatabaseMethodName(kind)), id,
                   [&](sLONG code) { return application && application->SetDatabaseMethodId(kind, code); });
  }
}

void VPseudoResourceVerifyAndFixManager::CheckTriggers() {
  VQzDatabase_application_impl* application = fDatabase->GetApplicationDatabase();
  if (!application) return;
  for (sLONG number = 1; number <= fDatabase->CountTableProxies() && !Cancelled(); ++number) {
    VDBQzTableProxy* table = fDatabase->GetTableProxy(number);
    const sLONG id = table ? application->GetTriggerMethodId(table) : 0;
    if (id == 0) continue;
    VString owner;
    GetTableName(table, owner);
    CheckOwnedCode(owner, id, [&](sLONG code) { return application->SetTriggerMethodId(table, code); });
  }
}

void VPseudoResourceVerifyAndFixManager::CheckProjectMethods() {
  VMethodList* list = fDatabase->GetMethodList();
  if (!list) return;
  const sLONG count = list->CountMethods();
  sLONG damaged = 0;
  std::vector<sLONG> recreate, remove;
  for (sLONG position = 1; position <= count && !Cancelled(); ++position) {
    if (fLog) fLog->ReportProgress(position, count);
    const uBYTE* record = list->GetRecordAt(position);
    const sLONG id = list->GetIdAt(position);
    VString name;
    list->GetMethodNameById(id, name);
    if (id == 0) {
      ++damaged;
      if (!fRepair) Report(false, kVfCodeMessages, kVfCodeUnreadable, name);
      if (fRepair) recreate.push_back(position);
      continue;
    }
    bool shared = false;
    sWORD error = 0;
    if (!CheckCode(name, id, shared, error)) {
      ++damaged;
      if (fRepair) {
        std::vector<uBYTE> code;
        CPseudoResContainer* structure = StructureOf(fDatabase);
        const bool empty = error == kVfCodeRefused && structure && structure->GetResource(kVfCodeType, id, code) == 0 &&
                           code.empty();
        if (error == kVfCodeMissing || empty) {
          // A method in the trash whose code is gone goes; another gets its code made again.
          if (error == kVfCodeMissing && record && record[kMethodRecordTrashed]) remove.push_back(id);
          else recreate.push_back(position);
        }
      }
    } else if (fRepair && shared) {
      recreate.push_back(position);
    }
  }
  for (sLONG position : recreate) {
    sLONG id = 0;
    if (list->RepairEmptyMethodCode(position)) continue;
    if (list->RecreateMethodCode(position, id)) RegisterCodeId(id, VString(kVfRepairedOwner));
  }
  for (sLONG id : remove) list->DeleteMethod(id);
  if (fLog) {
    fLog->WriteInfo(Number(count).AppendCString(" project methods"));
    if (damaged > 0) fLog->WriteInfo(Number(damaged).AppendCString(" damaged project methods"));
  }
}

bool VPseudoResourceVerifyAndFixManager::RegisterOwner(std::map<sLONG, VString>& owners, sLONG sharedIndex, sLONG id,
                                                       const VString& owner) {
  const auto [at, added] = owners.emplace(id, owner);
  if (added) return false;
  if (!fRepair) Report(false, kVfCodeMessages, sharedIndex, owner, at->second);
  return true;
}

void VPseudoResourceVerifyAndFixManager::CheckFormsOf(VDBQzTableProxy* table, const VString& listOwner, sLONG& count,
                                                      sLONG& damaged) {
  VFormList* forms = table ? fDatabase->GetTableFormList(table) : fDatabase->GetProjectFormList();
  // A list two tables reach (a subtable's forms are its parent's) is checked once: a second pass
  // would take each of its forms and their code for a second owner, and a repair copy them all.
  if (!forms || std::find(fListsChecked.begin(), fListsChecked.end(), forms) != fListsChecked.end()) return;
  fListsChecked.push_back(forms);
  if (forms->GetID() != 0) RegisterOwner(fFormListOwners, kVfFormListShared, forms->GetID(), listOwner);
  count += forms->CountForms();
  std::vector<VString> namesMet;
  for (sLONG i = 1; i <= forms->CountForms() && !Cancelled(); ++i) {
    if (fLog) fLog->ReportProgress(i, forms->CountForms());
    sLONG key = 0;
    VString name;
    if (!forms->GetFormAt(i, &key, &name) || key == 0) continue;
    if (VFormInfo* info = forms->NewFormInfoByKey(key)) {
      const sLONG method = info->GetFormMethodID();
      info->Release();
      // A form method sharing its code gets a copy of it, one whose code is gone none, as a
      // database method does; else every verify would report it again.
      if (method != 0) CheckOwnedCode(name, method, [&](sLONG code) { return forms->SetFormMethodAtIndex(i, code); });
    }
    CheckFormName(*forms, i, namesMet, name);
    bool shared = false;
    if (!CheckOneForm(table, name, key, shared)) ++damaged;
    // The second owner of a layout gets a copy of its own, its objects' code copied too.
    if (shared && fRepair) {
      const sLONG copy = CopyFormResource(table, key);
      if (copy != 0 && forms->SetKeyAtIndex(i, copy)) RegisterOwner(fFormOwners, kVfFormShared, copy, name);
      else Report(false, kVfCodeMessages, kVfFormShared, name, fFormOwners[key]);  // left shared: not repaired
    }
  }
}

void VPseudoResourceVerifyAndFixManager::LogFormCount(sLONG count, sLONG damaged, const char* kind) {
  if (!fLog) return;
  fLog->WriteInfo(Number(count).AppendCString(" ").AppendCString(kind));
  if (damaged > 0) fLog->WriteInfo(Number(damaged).AppendCString(" damaged ").AppendCString(kind));
}

void VPseudoResourceVerifyAndFixManager::CheckFormName(VFormList& forms, sLONG index, std::vector<VString>& namesMet,
                                                       VString& name) {
  const bool taken = std::any_of(namesMet.begin(), namesMet.end(), [&](const VString& met) {
    return met.EqualToString(name, false);
  });
  if (!taken) {
    namesMet.push_back(name);
    return;
  }
  if (!fRepair) {
    Report(false, kVfCodeMessages, kVfFormNameDuplicate, name);
    return;
  }
  const VString unique = forms.MakeUniqueName(name);
  if (!unique.IsEmpty() && forms.RenameAtIndex(index, unique)) {
    Report(true, kVfCodeMessages, kVfFormRenamed, name, unique);
    name = unique;
    namesMet.push_back(name);
  } else {
    Report(false, kVfCodeMessages, kVfFormRenameFailed, name);
  }
}

bool VPseudoResourceVerifyAndFixManager::CheckOneForm(VDBQzTableProxy* table, const VString& name, sLONG id,
                                                      bool& outShared) {
  outShared = false;
  if (id == 0) {
    if (fLog) fLog->ReportError("_CheckOneForm: inId is 0.");
    return true;
  }
  CPseudoResContainer* structure = StructureOf(fDatabase);
  auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(table, id, fDatabase));
  bool loaded = document->LoadFromResource(-1) && document->GetLoadError() == 0;
  const bool missing = !loaded && structure && !structure->HasResource(kVfFormType, id);
  // A layout that is there has its owner even when it does not read: never adopted as an orphan.
  if (!missing) {
    outShared = RegisterOwner(fFormOwners, kVfFormShared, id, name);
    if (outShared) return false;
  } else if (missing && fRepair && RecreateMissingFormResource(id, nullptr)) {
    // An empty layout in place of the lost one, and the check goes on with it.
    RegisterOwner(fFormOwners, kVfFormShared, id, name);
    document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(table, id, fDatabase));
    loaded = document->LoadFromResource(-1) && document->GetLoadError() == 0;
  }
  if (!loaded) {
    // A layout that did not read hides the owners of its objects' code: none of it is then orphan.
    fUnreadForm = true;
    if (missing) Report(false, kVfCodeMessages, kVfFormMissing, name, Number(id));
    else Report(false, kVfCodeMessages, kVfFormUnreadable, name);
    return false;
  }
  bool ok = true;
  std::vector<VString> namesMet;
  std::vector<std::pair<LayoutObject*, sLONG>> duplicates;
  for (sLONG page = 0; page <= document->CountPages(); ++page) {
    VString path = name;
    path.AppendCString(".Page").AppendLong(page);
    for (LayoutObjectIterator it(document->GetPageFirstObject(page), false, true, true); LayoutObject* o = it.GetCurrent();
         it.Advance()) {
      if (!CheckFormObject(path, *o)) ok = false;
      const VString& objectName = o->GetName();
      if (objectName.IsEmpty()) continue;
      if (std::none_of(namesMet.begin(), namesMet.end(), [&](const VString& met) { return met == objectName; })) {
        namesMet.push_back(objectName);
        continue;
      }
      duplicates.emplace_back(o, page);
      if (!fRepair) Report(true, kVfObjectMessages, kVfObjectDuplicate, objectName, name, Number(page));
    }
  }
  if (fRepair) {
    for (const auto& [object, page] : duplicates) {
      const VString old = object->GetName();
      document->EnsureUniqueName(old, object, nullptr);
      Report(true, kVfObjectMessages, kVfObjectRenamed, old, name, Number(page), object->GetName());
    }
    if ((!ok || !duplicates.empty()) && !document->SaveToStore() && fLog)
      fLog->ReportError("_CheckOneForm: the form %d could not be stored.", id);
  }
  const sLONG bar = document->GetProperties().menuBarId;
  VMenuList* menus = fDatabase->GetMenuList();
  if (bar != 0 && (!menus || menus->FindMenuRefById(bar).IsEmpty()))
    Report(false, kVfCodeMessages, kVfFormMenuBarMissing, name);
  return ok && duplicates.empty();
}

bool VPseudoResourceVerifyAndFixManager::CheckFormObject(const VString& path, LayoutObject& object) {
  bool ok = true;
  VString name = object.GetName();
  VString objectPath = path;
  objectPath.AppendUniChar('.').AppendString(name);
  VString cleaned = name;
  if (ReplaceControlChars(cleaned)) {
    VString shown = name;
    EscapeControlChars(shown);
    VString said = path;
    said.AppendUniChar('.').AppendString(cleaned).AppendCString(" (").AppendString(shown).AppendCString(")");
    Report(true, kVfObjectMessages, kVfObjectControlChars, said);
    if (fRepair) {
      object.SetName(cleaned);
      ok = false;
    }
    objectPath = path;
    objectPath.AppendUniChar('.').AppendString(cleaned);
  }
  if (object.IsVariable() || object.IsField()) {
    VString source;
    if (object.GetDataSourceName(source) && !source.IsEmpty() && object.IsVariable())
      objectPath.AppendCString(" (").AppendString(source).AppendCString(")");
  }
  const sLONG method = object.GetObjectMethodID();
  if (method != 0) {
    bool shared = false;
    sWORD error = 0;
    const bool read = CheckCode(objectPath, method, shared, error);
    if (!read) ok = false;
    // An object method shared or gone gets new code of its own, one comment line.
    if (fRepair && (shared || error == kVfCodeMissing)) {
      if (const sLONG fresh = CopyCodeResource(nullptr)) {
        object.SetObjectMethodID(fresh);
        RegisterCodeId(fresh, VString(kVfRepairedOwner));
        ok = false;
      }
    }
  }
  if (auto* entry = dynamic_cast<EditableObject*>(&object)) {
    if (!CheckEntryReferences(objectPath, *entry)) ok = false;
  }
  if (object.IsField()) {
    const auto& field = static_cast<const FieldObject&>(object);
    const bool tableGone = field.tableNumber != 0 && (field.tableNumber > fDatabase->CountTableProxies() ||
                                                      !fDatabase->GetTableProxy(field.tableNumber));
    if (tableGone) Report(true, kVfCodeMessages, kVfFieldTableMissing, objectPath);
    else if (!field.IsValidField()) Report(true, kVfCodeMessages, kVfFieldMissing, objectPath);
  }
  // A style sheet the database no longer has (-32000 is the "none" of older layouts).
  if (VLayoutObjectFontSpec* font = object.GetFontSpec(); font && font->styleSheet != -1 && font->styleSheet != -32000) {
    VStyleSheetManager_resource* sheets = fDatabase->GetStyleSheetManager();
    if (!sheets || !sheets->HasStyleSheet(font->styleSheet)) {
      if (!fRepair) {
        Report(true, kVfCodeMessages, kVfStyleSheetMissing, objectPath);
      } else {
        // No style sheet: the object draws with its own font. (Sheet ids start at 1, so 0 would
        // name a missing sheet again.)
        font->SetStyleSheet(-1);
        ok = false;
      }
    }
  }
  return ok;
}

bool VPseudoResourceVerifyAndFixManager::CheckEntryReferences(const VString& path, EditableObject& object) {
  bool ok = true;
  VEnumManager_resource* lists = fDatabase->GetEnumManager();
  auto listGone = [&](sLONG id) { return id != -1 && (!lists || !lists->RetainEnumInfo(id)); };
  // The choice list, then the lists of required and excluded values.
  const std::pair<sLONG, void (EditableObject::*)(sLONG)> references[] = {
      {object.GetChoiceListID(), &EditableObject::SetChoiceListID},
      {object.GetRequiredListID(), &EditableObject::SetRequiredListID},
      {object.GetExcludedListID(), &EditableObject::SetExcludedListID}};
  for (const auto& [id, clear] : references) {
    if (!listGone(id)) continue;
    if (!fRepair) {
      Report(true, kVfCodeMessages, kVfChoiceListMissing, path);
    } else {
      (object.*clear)(-1);
      ok = false;
    }
  }
  VString filter;
  if (object.GetEntryFilter(filter) && filter[0] == u'|') {
    VFilterManager_resource* filters = fDatabase->GetFilterManager();
    VString name = filter;
    name.Remove(1, 1);
    if (!filters || filters->GetFilterIndex(name) == 0) {
      if (!fRepair) {
        Report(true, kVfCodeMessages, kVfFilterMissing, path);
      } else {
        object.SetEntryFilter(VString());
        ok = false;
      }
    }
  }
  return ok;
}

sLONG VPseudoResourceVerifyAndFixManager::CopyFormResource(VDBQzTableProxy* table, sLONG id) {
  CPseudoResContainer* structure = StructureOf(fDatabase);
  if (!structure || structure->IsReadOnly()) return 0;
  auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(table, id, fDatabase));
  if (!document->LoadFromResource(-1) || document->GetLoadError() != 0) return 0;
  for (sLONG page = 0; page <= document->CountPages(); ++page)
    for (LayoutObjectIterator it(document->GetPageFirstObject(page), false, true, true); LayoutObject* o = it.GetCurrent();
         it.Advance()) {
      const sLONG method = o->GetObjectMethodID();
      if (method == 0) continue;
      // Each copy's objects own their code: two layouts never share it either.
      // Without its code the copy's object would run nothing: the layout stays shared instead.
      const sLONG copy = CopyOfCode(method);
      if (copy == 0) return 0;
      o->SetObjectMethodID(copy);
      RegisterCodeId(copy, VString(kVfRepairedOwner));
    }
  std::vector<uBYTE> layout;
  if (!WriteLayout(layout, *document, false)) return 0;
  const sLONG fresh = structure->UniqueID(kVfFormType);
  return fresh != 0 && RecreateMissingFormResource(fresh, &layout) ? fresh : 0;
}

void VPseudoResourceVerifyAndFixManager::CheckOrphanForms() {
  CPseudoResContainer* structure = StructureOf(fDatabase);
  VFormList* projectForms = fDatabase->GetProjectFormList();
  if (!structure) return;
  for (sLONG id : structure->GetResourceIDs(kVfFormType)) {
    if (Cancelled()) return;
    if (fFormOwners.count(id)) continue;
    if (!fRepair || !projectForms) {
      Report(true, kVfCodeMessages, kVfFormOrphan, Number(id));
      continue;
    }
    const VString name = OrphanName(id, [&](const VString& n) { return projectForms->FindFormByName(n) != 0; });
    bool shared = false;
    if (projectForms->AddForm(id, name)) CheckOneForm(nullptr, name, id, shared);
  }
}

void VPseudoResourceVerifyAndFixManager::CheckOrphanMethods() {
  CPseudoResContainer* structure = StructureOf(fDatabase);
  VMethodList* list = fDatabase->GetMethodList();
  if (!fSecondOption || !structure) return;
  for (sLONG id : structure->GetResourceIDs(kVfCodeType)) {
    if (Cancelled()) return;
    if (fCodeOwners.count(id)) continue;
    // Code an unread form's objects may own is reported, never taken as a project method's: a later
    // repair would give those objects new code over their own.
    if (!fRepair || fUnreadForm) {
      Report(true, kVfCodeMessages, kVfCodeOrphan, Number(id));
      continue;
    }
    if (!list) continue;
    const VString name = OrphanName(id, [&](const VString& n) { return list->FindIdByName(n) != 0; });
    if (list->AddMethod(id, name)) RegisterCodeId(id, name);
  }
}

void VPseudoResourceVerifyAndFixManager::CheckTips() {
  VTipsManager_resource* tips = fDatabase->GetTipsManager();
  std::vector<VTipIntegrityRecord> damaged;
  if (!tips) return;
  tips->CheckIntegrity(fRepair, damaged);
  for (const VTipIntegrityRecord& tip : damaged) Report(true, kVfTipMessages, 1, Number(tip.tipNumber), tip.name);
}

void VPseudoResourceVerifyAndFixManager::CheckMenuBars() {
  VMenuList* menus = fDatabase->GetMenuList();
  CPseudoResContainer* structure = StructureOf(fDatabase);
  if (!menus) return;
  std::vector<VTreeMenu*> bars;
  menus->ListMenuBars(bars);
  for (VTreeMenu* bar : bars) {
    const VString name = bar->GetDistantName();
    std::vector<sLONG> actions;
    for (sLONG position = 1; position <= bar->GetItemCount(); ++position) {
      VTreeMenuItem* item = bar->GetMenuItemAt(position);
      actions.push_back(item ? item->GetStandardAction() : 0);
    }
    // A bar that only lives in memory (the default one) has nothing stored to repair.
    if (CheckMenuActions(*bar, name) > 0 && fRepair && bar->GetResourceId() != 0) {
      sWORD error = -61;  // a structure opened read-only stores nothing
      if (structure && !structure->IsReadOnly()) {
        VValueBag bag;
        bar->SaveToBag(bag);
        const std::vector<uint8_t> bytes = MenuBagToBytes(bag);
        error = bytes.empty() ? sWORD(-1)
                              : structure->WriteResource(kVfMenuBarType, bar->GetResourceId(), bytes.data(), bytes.size(),
                                                         name.IsEmpty() ? nullptr : &name);
      }
      // Not stored is not repaired: said in the log, and the bar in memory goes back to what is
      // stored, so that the next verify finds it again.
      if (error != 0) {
        if (fLog)
          fLog->ReportError("_CheckMenuBars: the menu bar %d could not be stored (error %d).", bar->GetResourceId(), error);
        fRepairFailures.push_back(bar->GetResourceId());
        for (sLONG position = 1; position <= sLONG(actions.size()); ++position)
          if (VTreeMenuItem* item = bar->GetMenuItemAt(position)) item->SetStandardAction(actions[size_t(position - 1)]);
      }
    }
    bar->Release();  // listed retained
  }
}
