#include "commands/MethodTextTransfer.h"

#include <algorithm>

#include "app/base/VQzLocalizationManager.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/MethodText.h"
#include "design/VExplorerFolders.h"
#include "design/VMethodList.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VValueBag.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

const char* const kHeaderStart = "//%attributes = ";
const char* const kHeaderEnd = " comment added and reserved by Qz.";

// The project method flags of the header, by their record byte.
const struct {
  const char* key;
  size_t byte;
} kFlags[] = {
    {"shared", kMethodRecordShared},
    {"publishedWeb", kMethodRecordPublishedWeb},
    {"publishedSoap", kMethodRecordPublishedSOAP},
    {"publishedWsdl", kMethodRecordPublishedWSDL},
    {"publishedSql", kMethodRecordPublishedSQL},
    {"executedOnServer", kMethodRecordExecutedOnServer},
};

const uBYTE* MethodRecord(VQzDatabase& database, sLONG id) {
  VMethodList* list = database.GetMethodList();
  return list && id > 0 ? list->GetRecordById(id) : nullptr;
}

bool IsTrashed(VQzDatabase& database, sLONG id) {
  const uBYTE* record = MethodRecord(database, id);
  return record && record[kMethodRecordTrashed] != 0;
}

sLONG TriggerOf(VQzDatabase& database, VDBQzTableProxy* table) {
  VQzDatabase_application_impl* application = database.GetApplicationDatabase();
  return application ? application->GetTriggerMethodId(table) : 0;
}

bool IsOldHeaderLine(const VString& line) {
  std::u16string_view view = line.View();
  while (!view.empty() && (view.front() == u' ' || view.front() == u'\t')) view.remove_prefix(1);
  return view.substr(0, 13) == u"//%attributes" || view.substr(0, 14) == u"// %attributes";
}

VSecurityManager* SecurityOf(VQzDatabase& database) {
  VQzDatabase* host = database.IsComponent() ? database.GetHostDatabase() : &database;
  return host ? host->GetSecurityManager() : nullptr;
}

// Calls `visit` with each object of the layout, pages in order, each page depth first into
// groups and list boxes, until it answers false.
template <typename Visit>
void WalkLayoutObjects(VLayoutDocument& layout, Visit visit) {
  for (sLONG page = 0; page <= layout.CountPages(); ++page) {
    LayoutObjectIterator objects(layout.GetPageFirstObject(page), false, true, true);
    for (LayoutObject* object = objects.GetCurrent(); object; objects.Advance(), object = objects.GetCurrent())
      if (!visit(*object)) return;
  }
}

// The same over the form's stored layout; false when it cannot be read.
template <typename Visit>
bool WalkFormObjects(VQzDatabase& database, const VFormInfo& form, Visit visit) {
  nexa::VRefPtr<VLayoutDocument> layout = nexa::VRefPtr<VLayoutDocument>::Adopt(
      new VLayoutDocument(form.GetTable(), form.GetFormKey(), 0, &database));
  if (!layout->LoadFromResource(-1)) return false;
  WalkLayoutObjects(*layout, visit);
  return true;
}

// The code id of the first object of that name; false when no object has the name.
bool FindObjectMethod(VQzDatabase& database, const VFormInfo& form, const VString& objectName, sLONG& outID) {
  bool found = false;
  WalkFormObjects(database, form, [&](const LayoutObject& object) {
    if (!object.GetName().EqualToString(objectName)) return true;
    outID = object.GetObjectMethodID();
    found = true;
    return false;
  });
  return found;
}

// The form method or the object method a form path names in that form list.
bool ResolveFormCode(VQzDatabase& database, const VFormList* list, const VMethodPath& path, bool mustExist,
                     VResolvedCode& out) {
  if (!list) return false;
  nexa::VRefPtr<VFormInfo> form = nexa::VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByName(path.GetName()));
  if (!form) return false;
  sLONG id = 0;
  if (path.IsObjectMethod()) {
    if (!FindObjectMethod(database, *form, path.GetObjectName(), id)) return false;
  } else {
    id = form->GetFormMethodID();
  }
  if (id == 0 && mustExist) return false;
  out = {path.GetKind(), id, form->GetFormKey(), 0};
  return true;
}

}  // namespace

VString CurrentHeaderLanguage() {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  return VString(manager && manager->GetCurrentDialect() == nexa::DC_FRENCH ? "fr" : "en");
}

VDBQzTableProxy* FindTableByName(VQzDatabase& database, const VString& name) {
  for (sLONG n = GetDatabaseFirstTableNumber(&database); n > 0; n = GetNextTableNumber(&database, n)) {
    VDBQzTableProxy* table = GetDatabaseTableProxy(&database, n);
    VString tableName;
    GetTableName(table, tableName);
    if (tableName.EqualToString(name)) return IsTableVisibleAndNotTrashed(table) ? table : nullptr;
  }
  return nullptr;
}

bool ResolveMethodPath(VQzDatabase& database, const VMethodPath& path, sLONG kindMask, bool mustExist,
                       VResolvedCode& out) {
  out = VResolvedCode();
  if ((kindMask & VMethodPath::kProjectMethod) && path.IsProjectMethod()) {
    const sLONG id = database.GetMethodNumber(path.GetName());
    if (id > 0 && IsTrashed(database, id)) return false;
    if (id <= 0 && mustExist) return false;
    out = {VMethodPath::kProjectMethod, std::max<sLONG>(id, 0)};
    return true;
  }
  if ((kindMask & VMethodPath::kProjectForm) && path.IsProjectForm())
    return ResolveFormCode(database, database.GetProjectFormList(), path, mustExist, out);
  if (database.IsComponent()) return false;
  if ((kindMask & VMethodPath::kDatabaseMethod) && path.IsDatabaseMethod()) {
    sLONG index = 0;
    if (!GetDatabaseMethodIndex(path.GetName(), &index)) return false;
    const sLONG id = database.GetDatabaseMethod(index);
    if (id == 0 && mustExist) return false;
    out = {VMethodPath::kDatabaseMethod, id};
    return true;
  }
  if ((kindMask & VMethodPath::kTrigger) && path.IsTrigger()) {
    VDBQzTableProxy* table = FindTableByName(database, path.GetTableName());
    const sLONG id = table ? TriggerOf(database, table) : 0;
    if (!table || (id == 0 && mustExist)) return false;
    out = {VMethodPath::kTrigger, id, 0, table->GetTableNumber()};
    return true;
  }
  if ((kindMask & VMethodPath::kTableForm) && path.IsTableForm()) {
    VDBQzTableProxy* table = FindTableByName(database, path.GetTableName());
    if (!table || !ResolveFormCode(database, database.GetTableFormList(table), path, mustExist, out)) return false;
    out.tableNumber = table->GetTableNumber();
    return true;
  }
  return false;
}

sWORD ListFormMethodPaths(VQzDatabase& database, const VFormInfo& form, const VString& tableName, nexa::sLONG8 stamp,
                          std::vector<VString>& out, VString& detail) {
  nexa::VRefPtr<VLayoutDocument> layout = nexa::VRefPtr<VLayoutDocument>::Adopt(
      new VLayoutDocument(form.GetTable(), form.GetFormKey(), 0, &database));
  if (!layout->LoadFromResource(-1)) layout = nullptr;
  return ListLayoutMethodPaths(database, form, layout.Get(), tableName, stamp, out, detail);
}

sWORD ListLayoutMethodPaths(VQzDatabase& database, const VFormInfo& form, VLayoutDocument* layout,
                            const VString& tableName, nexa::sLONG8 stamp, std::vector<VString>& out, VString& detail) {
  auto changed = [&](sLONG id) { return id != 0 && (stamp <= 0 || database.GetMethodCodeStamp(id) > stamp); };
  const VString formName = form.GetName();
  VMethodPath path;
  auto append = [&](const VString& object) {
    if (form.GetTable())
      path.SetTableFormObject(tableName, formName, object);
    else
      path.SetProjectFormObject(formName, object);
    VString text;
    path.ToText(text);
    out.push_back(text);
  };
  if (changed(form.GetFormMethodID())) append(VString());
  // Object methods are found by object name: two objects of one name, or an unnamed object with
  // a method, would make a path that names no single method.
  std::vector<VString> seen;
  sWORD error = 0;
  if (layout) WalkLayoutObjects(*layout, [&](const LayoutObject& object) {
    const VString& name = object.GetName();
    if (name.IsEmpty()) {
      if (object.GetObjectMethodID() == 0) return true;
      detail = form.GetTable() ? VString("[").AppendString(tableName).AppendCString("]").AppendString(formName) : formName;
      error = kErrUnnamedObject;
      return false;
    }
    if (std::any_of(seen.begin(), seen.end(), [&](const VString& other) { return other.EqualToString(name); })) {
      append(name);
      detail = out.back();
      out.pop_back();
      error = kErrSameObjectName;
      return false;
    }
    seen.push_back(name);
    if (changed(object.GetObjectMethodID())) append(name);
    return true;
  });
  return error;
}

sWORD ListMethodPaths(VQzDatabase& database, sLONG kindMask, nexa::sLONG8 stamp, std::vector<VString>& out,
                      VString& detail) {
  auto changed = [&](sLONG id) { return stamp <= 0 || database.GetMethodCodeStamp(id) > stamp; };
  VMethodPath path;
  VString text;
  auto append = [&] {
    path.ToText(text);
    out.push_back(text);
  };
  auto appendForms = [&](const VFormList* list, const VString& tableName) -> sWORD {
    for (sLONG i = 1; list && i <= list->CountForms(); ++i) {
      nexa::VRefPtr<VFormInfo> form = nexa::VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByIndex(i));
      if (!form) continue;
      if (const sWORD error = ListFormMethodPaths(database, *form, tableName, stamp, out, detail)) return error;
    }
    return 0;
  };
  if (VMethodList* list = database.GetMethodList(); list && (kindMask & VMethodPath::kProjectMethod)) {
    for (sLONG i = 1; i <= list->CountMethods(); ++i) {
      const sLONG id = list->GetIdAt(i);
      VString name;
      if (list->GetRecordAt(i)[kMethodRecordTrashed] != 0 || !changed(id) || !list->GetMethodNameById(id, name)) continue;
      path.SetProjectMethod(name);
      append();
    }
  }
  if (kindMask & VMethodPath::kProjectForm)
    if (const sWORD error = appendForms(database.GetProjectFormList(), VString())) return error;
  if (database.IsComponent()) return 0;
  if (kindMask & VMethodPath::kDatabaseMethod) {
    for (sLONG index = 1; index <= kDatabaseMethod_Count; ++index) {
      const sLONG id = database.GetDatabaseMethod(index);
      VString name;
      if (id == 0 || !changed(id) || !GetDatabaseMethodName(index, name)) continue;
      path.SetDatabaseMethod(name);
      append();
    }
  }
  if (kindMask & (VMethodPath::kTrigger | VMethodPath::kTableForm)) {
    for (sLONG n = GetDatabaseFirstTableNumber(&database); n > 0; n = GetNextTableNumber(&database, n)) {
      VDBQzTableProxy* table = GetDatabaseTableProxy(&database, n);
      if (!IsTableVisibleAndNotTrashed(table)) continue;
      VString name;
      GetTableName(table, name);
      const sLONG id = (kindMask & VMethodPath::kTrigger) ? TriggerOf(database, table) : 0;
      if (id != 0 && changed(id)) {
        path.SetTrigger(name);
        append();
      }
      if (kindMask & VMethodPath::kTableForm)
        if (const sWORD error = appendForms(database.GetTableFormList(table), name)) return error;
    }
  }
  return 0;
}

sWORD ExportMethodText(VQzDatabase& database, const VMethodPath&, const VResolvedCode& code, VString& out) {
  out.Clear();
  sWORD error = 0;
  nexa::VRefPtr<VQzTokens> tokens = code.codeID != 0 ? database.LoadMethodTokens(code.codeID, &error) : nullptr;
  if (!tokens) return kErrCodeUnreadable;
  nexa::VValueBag header;
  header.SetString(VString("lang"), CurrentHeaderLanguage());
  if (code.kind == VMethodPath::kProjectMethod) {
    if (const uBYTE* record = MethodRecord(database, code.codeID)) {
      auto readLong = [&](size_t at) {
        return sLONG(uint32_t(record[at]) << 24 | uint32_t(record[at + 1]) << 16 | uint32_t(record[at + 2]) << 8 |
                     uint32_t(record[at + 3]));
      };
      VSecurityManager* security = SecurityOf(database);
      VString group;
      if (security && security->GetGroupName(readLong(kMethodRecordAccess), group) && !group.IsEmpty())
        header.SetString(VString("access"), group);
      if (security && security->GetGroupName(readLong(kMethodRecordOwner), group) && !group.IsEmpty())
        header.SetString(VString("owner"), group);
      if (record[kMethodRecordInvisible] != 0 || record[kMethodRecordTrashed] != 0)
        header.SetBool(VString("invisible"), true);
      for (const auto& flag : kFlags)
        if (record[flag.byte] != 0) header.SetBool(VString(flag.key), true);
    }
    VExplorerFolders folders(database);
    if (const sLONG at = folders.GetFolderOfMethod(code.codeID); at >= 0)
      header.SetString(VString("folder"), folders.GetFolders()[size_t(at)].name);
  }
  VString json;
  header.GetJSONString(json, 0);
  out.AppendCString(kHeaderStart).AppendString(json).AppendCString(kHeaderEnd);
  std::vector<VString> lines;
  GetTokensLines(*tokens, 0, lines);
  for (const VString& line : lines) {
    if (IsOldHeaderLine(line)) continue;
    out.AppendUniChar(13).AppendString(line);
  }
  return 0;
}

sWORD ImportMethodText(VQzDatabase& database, const VMethodPath&, const VResolvedCode& code, const VString& text) {
  VString normalized(text);
  normalized.ConvertCarriageReturns(nexa::eCRM_CR);
  std::vector<VString> lines, codeLines;
  normalized.GetSubStrings(13, lines, true, false);
  VString json;
  bool headerFound = false;
  for (const VString& line : lines) {
    if (!IsOldHeaderLine(line)) {
      codeLines.push_back(line);
      continue;
    }
    if (headerFound) continue;
    // The object runs from the first "{" after the "=" to the last "}" of the line.
    const std::u16string_view view = line.View();
    const size_t equal = view.find(u'=');
    const size_t open = equal == view.npos ? view.npos : view.find(u'{', equal);
    const size_t close = view.rfind(u'}');
    if (open == view.npos || close == view.npos || close < open) continue;
    json = VString(view.substr(open, close - open + 1));
    headerFound = true;
  }
  nexa::VValueBag header;
  if (headerFound) {
    // A header that cannot be read is refused rather than taken as one without attributes,
    // which would clear the method's flags and groups.
    if (header.FromJSONString(json) != nexa::VE_OK) return kErrTextRefused;
    VString language;
    if (header.GetString(VString("lang"), language) && !language.EqualToString(CurrentHeaderLanguage()))
      return kErrOtherLanguage;
  }
  VString codeText;
  for (size_t i = 0; i < codeLines.size(); ++i) {
    if (i > 0) codeText.AppendUniChar(13);
    codeText.AppendString(codeLines[i]);
  }
  sWORD result = 0;
  nexa::VRefPtr<VQzTokens> tokens =
      nexa::VRefPtr<VQzTokens>::Adopt(NewMethodTokensFromText(0, codeText, nullptr, &result));
  if (!tokens || result < 0) return kErrTextRefused;
  if (code.codeID == 0) return kErrNoCode;
  VMethodList* list = database.GetMethodList();
  const uBYTE* stored = code.kind == VMethodPath::kProjectMethod ? MethodRecord(database, code.codeID) : nullptr;
  if (database.SaveMethodTokens(*tokens, code.codeID) != 0) return kErrTextRefused;
  if (headerFound && stored && list) {
    uBYTE record[kMethodRecordSize] = {};
    std::copy(stored, stored + kMethodRecordSize, record);
    VSecurityManager* security = SecurityOf(database);
    auto writeLong = [&](size_t at, sLONG value) {
      for (int i = 0; i < 4; ++i) record[at + size_t(i)] = uBYTE(uint32_t(value) >> (24 - 8 * i));
    };
    VString group;
    writeLong(kMethodRecordAccess,
              header.GetString(VString("access"), group) && security ? security->GetGroupIDByName(group) : 0);
    group.Clear();
    writeLong(kMethodRecordOwner,
              header.GetString(VString("owner"), group) && security ? security->GetGroupIDByName(group) : 0);
    bool flag = false;
    record[kMethodRecordInvisible] = header.GetBool(VString("invisible"), flag) && flag ? 1 : 0;
    for (const auto& f : kFlags) {
      flag = false;
      record[f.byte] = header.GetBool(VString(f.key), flag) && flag ? 1 : 0;
    }
    if (!list->SetMethodRecord(code.codeID, record)) return -9771;
    VString folder;
    VExplorerFolders folders(database);
    if (header.GetString(VString("folder"), folder) && folders.MoveMethodToFolderNamed(code.codeID, folder))
      folders.Save();
  }
  return 0;
}
