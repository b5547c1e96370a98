// Methods by path (see MethodTextTransfer.h): their list, a path taken apart, and their text
// read and written with its attributes header; project method and form names, the paths of form
// methods, a project method's attributes and comments, the path of the running method, and the
// explorer's folders.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/MethodTextTransfer.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/VCodeDescriptor.h"
#include "design/VComment.h"
#include "design/VExplorerFolders.h"
#include "design/VMethodList.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VTime.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/DateRecord.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

constexpr sLONG kAllKinds = 31;
constexpr sWORD kNoTableOfPath = 36;

// The calling database, or the host when the call ends with a `*` after parameter `last`.
VQzDatabase* TargetDatabase(const CommandCall& call, sLONG last) {
  VQzDatabase* database = GetCallDatabase(call);
  if (database && database->IsComponent() && last < call.parameterCount && IsStarParameter(call, last + 1))
    database = database->GetHostDatabase();
  return database;
}

// Raised on the running line; with a value, the value as the error's parameter of that key.
// On the error stack, seen with the next error raised.
void PushWithParameter(const CommandCall& call, sWORD code, const char* key, const VString* value) {
  auto* error = new VErrorQz_generic(code);
  if (value) error->SetParameter(key, *value);
  ReportError(call.block, error, false);
}

void RaiseWithParameter(const CommandCall& call, sWORD code, const char* key, const VString* value) {
  PushWithParameter(call, code, key, value);
  if (call.block) {
    const sWORD checked = call.block->CheckPushedError();
    SetPendingLanguageErrorCode(checked ? checked : code);
  }
}

void RaisePathError(const CommandCall& call, sWORD code, const VString* path) {
  RaiseWithParameter(call, code, "path", path);
}

// A listing stopped by an object its path cannot name: the path, or the form, in the error.
void RaiseListingError(const CommandCall& call, sWORD code, const VString& detail) {
  RaiseWithParameter(call, code, code == kErrUnnamedObject ? "form" : "path", &detail);
}

// Resolves one path, raising -9768 with its text when it does not.
bool Resolve(const CommandCall& call, VQzDatabase& database, const VString& text, bool mustExist, VMethodPath& path,
             VResolvedCode& code) {
  path.FromText(text);
  if (ResolveMethodPath(database, path, kAllKinds, mustExist, code)) return true;
  VString shown;
  path.ToText(shown);
  RaisePathError(call, kErrNoSuchPath, &shown);
  return false;
}

constexpr sWORD kErrBadAttribute = -9769;
constexpr sWORD kErrNoMethodRecord = -9770;
constexpr sWORD kErrNotWritten = -9771;
constexpr sWORD kErrNoMethodEditor = -9801;
constexpr sWORD kErrNoComment = -9772;
constexpr sWORD kErrCommentLocked = -9764;
constexpr sWORD kErrSomeCommentLocked = -9765;
constexpr sWORD kErrArraySizes = 74;
constexpr sLONG kFolderAttribute = 1024;

// The record byte of each attribute number; 0 for a number that is none.
size_t AttributeByte(sLONG attribute) {
  switch (attribute) {
    case 1: return kMethodRecordInvisible;
    case 2: return kMethodRecordPublishedWeb;
    case 3: return kMethodRecordPublishedSOAP;
    case 4: return kMethodRecordPublishedWSDL;
    case 5: return kMethodRecordShared;
    case 7: return kMethodRecordPublishedSQL;
    case 8: return kMethodRecordExecutedOnServer;
    default: return 0;
  }
}

// The filter of parameter N when given (not `*`); false when absent.
bool ReadFilter(const CommandCall& call, sLONG n, VString& out) {
  if (n > call.parameterCount || IsStarParameter(call, n)) return false;
  GetTextParameter(call, n, out);
  return true;
}

bool Matches(const VString& name, const VString* filter) { return !filter || name.EqualToString_Like(*filter, false); }

// The form list of the table of parameter 1 when it is one, else the project forms'; `next` is
// the position after the table.
VFormList* ReadFormList(const CommandCall& call, VQzDatabase& database, sLONG* next, VString* tableName) {
  sLONG table = 0;
  if (ReadTableReferenceParameter(call, 1, &table, false) && table > 0) {
    *next = 2;
    VDBQzTableProxy* proxy = GetCallTableProxy(call, table);
    if (proxy && tableName) GetTableName(proxy, *tableName);
    return proxy && !database.IsComponent() ? database.GetTableFormList(proxy) : nullptr;
  }
  *next = 1;
  return database.GetProjectFormList();
}

// The project method a path names, with its record; raises and answers 0 when there is none.
sLONG ResolveProjectMethod(const CommandCall& call, VQzDatabase& database, const VString& text) {
  VMethodPath path(text);
  VResolvedCode code;
  if (!path.IsProjectMethod() || path.IsObjectMethod() ||
      !ResolveMethodPath(database, path, VMethodPath::kProjectMethod, true, code) || code.codeID <= 0) {
    RaisePathError(call, kErrNoSuchPath, &text);
    return 0;
  }
  return code.codeID;
}

// The comment of a resolved path: a method's, a form's or, for a trigger, its table's.
nexa::VRefPtr<VComment> CommentOf(VQzDatabase& database, const VResolvedCode& code, bool readOnly) {
  switch (code.kind) {
    case VMethodPath::kProjectMethod:
    case VMethodPath::kDatabaseMethod: return VCommentManager::CreateComment(database, kCommentKind_Method, code.codeID, readOnly);
    case VMethodPath::kProjectForm:
    case VMethodPath::kTableForm: return VCommentManager::CreateComment(database, kCommentKind_Form, code.formKey, readOnly);
    case VMethodPath::kTrigger: return VCommentManager::CreateTableComment(database, database.GetTableProxy(code.tableNumber), readOnly);
    default: return nexa::VRefPtr<VComment>();
  }
}

// Parameter N as one text or as a text array; false (with the error raised) when it is neither.
bool ReadTexts(CommandCall& call, sLONG n, bool single, std::vector<VString>& out) {
  if (single) {
    out.resize(1);
    GetTextParameter(call, n, out[0]);
    return !IsLanguageErrorPending();
  }
  if (!GetTextArrayParameter(call, n, out)) {
    RaiseCallError(kCmdErrNotAnArray, call);
    return false;
  }
  return true;
}

// One text, or the array of texts, into parameter N.
void WriteTexts(CommandCall& call, sLONG n, bool single, const std::vector<VString>& texts) {
  if (single)
    SetTextParameter(call, n, texts[0]);
  else
    SetTextArrayParameter(call, n, texts);
}

// The paths of an explorer folder's methods and project forms among the kinds of the mask.
sWORD ListFolderMethodPaths(VQzDatabase& database, const VString& folderName, sLONG kinds, nexa::sLONG8 stamp,
                            std::vector<VString>& out, VString& detail) {
  if (database.IsComponent()) return 0;
  VExplorerFolders folders(database);
  const sLONG at = folders.FindFolder(folderName);
  if (at < 0) return 0;
  const VExplorerFolders::Folder& folder = folders.GetFolders()[size_t(at)];
  VMethodList* list = database.GetMethodList();
  for (sLONG id : (kinds & VMethodPath::kProjectMethod) && list ? folder.methods : std::vector<sLONG>()) {
    VString name, text;
    const uBYTE* record = list->GetRecordById(id);
    if (!record || record[kMethodRecordTrashed] != 0 || !list->GetMethodNameById(id, name)) continue;
    if (stamp > 0 && database.GetMethodCodeStamp(id) <= stamp) continue;
    VMethodPath path;
    path.SetProjectMethod(name);
    path.ToText(text);
    out.push_back(text);
  }
  VFormList* forms = database.GetProjectFormList();
  for (sLONG key : (kinds & VMethodPath::kProjectForm) && forms ? folder.forms : std::vector<sLONG>()) {
    nexa::VRefPtr<VFormInfo> form = nexa::VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByKey(key));
    if (!form) continue;
    if (const sWORD error = ListFormMethodPaths(database, *form, VString(), stamp, out, detail)) return error;
  }
  return 0;
}

}  // namespace

// 1163: the method paths of the kinds of the mask; with a stamp, only code changed after it.
void Command_1163(CommandCall& call, sLONG) {
  const bool withFolder = IsTextValueType(GetParameterType(call, 1));
  const sLONG first = withFolder ? 2 : 1;
  const sLONG kinds = GetLongParameter(call, first);
  if (IsLanguageErrorPending()) return;
  const sLONG arrayAt = first + 1;
  const bool withStamp = call.parameterCount > arrayAt && !IsStarParameter(call, arrayAt + 1);
  nexa::sLONG8 stamp = withStamp ? GetLongParameter(call, arrayAt + 1) : 0;
  if (IsLanguageErrorPending()) return;
  if ((kinds & kAllKinds) == 0) return RaisePathError(call, kErrPathKinds, nullptr);
  VQzDatabase* database = TargetDatabase(call, withStamp ? arrayAt + 1 : arrayAt);
  std::vector<VString> paths;
  VString detail;
  VString folder;
  if (withFolder) GetTextParameter(call, 1, folder);
  const sWORD error = !database ? 0
                      : withFolder ? ListFolderMethodPaths(*database, folder, kinds, stamp, paths, detail)
                                   : ListMethodPaths(*database, kinds, stamp, paths, detail);
  if (error) return RaiseListingError(call, error, detail);
  if (!SetTextArrayParameter(call, arrayAt, paths)) return;
  if (withStamp && database) {
    CPseudoResContainer* container = database->GetPseudoResourceManager() ? database->GetPseudoResourceManager()->GetMainContainer() : nullptr;
    SetLongParameter(call, arrayAt + 1, container ? sLONG(container->GetStamp()) : 0);
  }
}

// 1165: a path taken apart: its kind, table, name and object.
void Command_1165(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (IsLanguageErrorPending()) return;
  VMethodPath path(text);
  sLONG tableNumber = 0;
  VString name, object;
  VQzDatabase* database = TargetDatabase(call, 5);
  switch (path.GetKind()) {
    case VMethodPath::kProjectMethod:
    case VMethodPath::kDatabaseMethod: name = path.GetName(); break;
    case VMethodPath::kProjectForm: name = path.GetName(), object = path.GetObjectName(); break;
    case VMethodPath::kTrigger:
    case VMethodPath::kTableForm:
      if (path.GetKind() == VMethodPath::kTableForm) name = path.GetName(), object = path.GetObjectName();
      if (database && !database->IsComponent()) {
        if (VDBQzTableProxy* table = FindTableByName(*database, path.GetTableName())) tableNumber = table->GetTableNumber();
        if (tableNumber == 0) RaiseCallError(kNoTableOfPath, call);
      }
      break;
    default: break;
  }
  SetLongParameter(call, 2, path.GetKind());
  if (DataSourceRef pointer{GetParameterDataSource(call, 3, false)}) {
    VariableReference reference{};
    if (tableNumber != 0) reference.u.field.table = nexa::sWORD(tableNumber);
    pointer->SetPointer(reference);
  }
  SetTextParameter(call, 4, name);
  SetTextParameter(call, 5, object);
  if (path.GetKind() == VMethodPath::kNone) RaisePathError(call, kErrNoSuchPath, &text);
}

// 1190: the text of one path, or of each path of an array.
void Command_1190(CommandCall& call, sLONG) {
  VQzDatabase* database = TargetDatabase(call, 2);
  if (!database) return;
  if (database->IsCompiledMode()) return RaisePathError(call, kErrCompiledDatabase, nullptr);
  const bool single = IsTextValueType(GetParameterType(call, 1));
  std::vector<VString> paths, texts;
  if (!ReadTexts(call, 1, single, paths)) return;
  texts.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    VMethodPath path;
    VResolvedCode code;
    if (!Resolve(call, *database, paths[i], true, path, code)) continue;
    if (sWORD error = ExportMethodText(*database, path, code, texts[i]); error != 0) RaisePathError(call, error, &paths[i]);
  }
  WriteTexts(call, 2, single, texts);
}

namespace {

// The database whose methods a call writes, and the paths and the texts of its parameters 1 and
// 2, as many of each; null when the call cannot go on, the error raised. A component's methods
// are not the host's to change, and running code compiled from the methods' text cannot follow
// a change.
VQzDatabase* ReadPathsToWrite(CommandCall& call, bool& single, std::vector<VString>& paths, std::vector<VString>& texts) {
  VQzDatabase* database = TargetDatabase(call, 2);
  if (!database) return nullptr;
  if (database->IsComponent()) {
    RaisePathError(call, kErrComponentDatabase, nullptr);
    return nullptr;
  }
  if (database->IsCompiledMode()) {
    RaisePathError(call, kErrCompiledDatabase, nullptr);
    return nullptr;
  }
  single = IsTextValueType(GetParameterType(call, 1));
  if (!ReadTexts(call, 1, single, paths) || !ReadTexts(call, 2, single, texts)) return nullptr;
  if (paths.size() != texts.size()) {
    RaiseCallError(kErrArraySizes, call);
    return nullptr;
  }
  return database;
}

}  // namespace

// 1194: the text of one path, or of each path of an array, imported; every path is resolved
// before any text is written.
void Command_1194(CommandCall& call, sLONG) {
  bool single = false;
  std::vector<VString> paths, texts;
  VQzDatabase* database = ReadPathsToWrite(call, single, paths, texts);
  if (!database) return;
  std::vector<VMethodPath> resolvedPaths(paths.size());
  std::vector<VResolvedCode> codes(paths.size());
  std::vector<bool> resolved(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) resolved[i] = Resolve(call, *database, paths[i], false, resolvedPaths[i], codes[i]);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!resolved[i]) continue;
    if (sWORD error = ImportMethodText(*database, resolvedPaths[i], codes[i], texts[i]); error != 0)
      RaisePathError(call, error, &paths[i]);
  }
}

// 1166: the names of the project methods, in list order, those in the trash left out.
void Command_1166(CommandCall& call, sLONG) {
  VString filter;
  const bool filtered = ReadFilter(call, 2, filter);
  VQzDatabase* database = TargetDatabase(call, filtered ? 2 : 1);
  std::vector<VString> names;
  if (VMethodList* list = database ? database->GetMethodList() : nullptr) {
    for (sLONG i = 1; i <= list->CountMethods(); ++i) {
      const uBYTE* record = list->GetRecordAt(i);
      VString name;
      if (!record || record[kMethodRecordTrashed] != 0 || !list->GetMethodNameById(list->GetIdAt(i), name)) continue;
      if (Matches(name, filtered ? &filter : nullptr)) names.push_back(name);
    }
  }
  SetTextArrayParameter(call, 1, names);
}

// 1167: the names of the forms of a table, or of the project forms; an empty filter keeps all.
void Command_1167(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  if (!database) return;
  sLONG arrayAt = 1;
  VFormList* list = ReadFormList(call, *database, &arrayAt, nullptr);
  if (IsLanguageErrorPending()) return;
  VString filter;
  const bool filtered = ReadFilter(call, arrayAt + 1, filter) && !filter.IsEmpty();
  std::vector<VString> names;
  for (sLONG i = 1; list && i <= list->CountForms(); ++i) {
    VString name;
    if (list->GetFormAt(i, nullptr, &name) && Matches(name, filtered ? &filter : nullptr)) names.push_back(name);
  }
  SetTextArrayParameter(call, arrayAt, names);
}

// 1168: the paths of the form and object methods of a table's forms, or of the project forms.
void Command_1168(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  if (!database) return;
  sLONG arrayAt = 1;
  VString tableName;
  VFormList* list = ReadFormList(call, *database, &arrayAt, &tableName);
  if (IsLanguageErrorPending()) return;
  VString filter;
  const bool filtered = ReadFilter(call, arrayAt + 1, filter);
  std::vector<VString> paths;
  VString detail;
  for (sLONG i = 1; list && i <= list->CountForms(); ++i) {
    nexa::VRefPtr<VFormInfo> form = nexa::VRefPtr<VFormInfo>::Adopt(list->NewFormInfoByIndex(i));
    if (!form || !Matches(form->GetName(), filtered ? &filter : nullptr)) continue;
    if (const sWORD error = ListFormMethodPaths(*database, *form, tableName, 0, paths, detail))
      return RaiseListingError(call, error, detail);
  }
  SetTextArrayParameter(call, arrayAt, paths);
}

// 1169: one attribute of a project method.
void Command_1169(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  const sLONG attribute = GetLongParameter(call, 2);
  if (IsLanguageErrorPending()) return;
  VQzDatabase* database = TargetDatabase(call, 2);
  if (!database) return;
  const size_t byte = AttributeByte(attribute);
  if (byte == 0) return RaisePathError(call, kErrBadAttribute, &text);
  const sLONG id = ResolveProjectMethod(call, *database, text);
  if (id == 0) return;
  VMethodList* list = database->GetMethodList();
  const uBYTE* record = list ? list->GetRecordById(id) : nullptr;
  if (!record) return RaisePathError(call, kErrNoMethodRecord, &text);
  SetBooleanResult(call, record[byte] != 0);
}

// 1192: attributes of a project method set in pairs (number; value), up to the end or a `*`;
// attribute 1024 names the explorer folder the method moves into.
void Command_1192(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (IsLanguageErrorPending()) return;
  std::vector<std::pair<size_t, bool>> changes;
  bool folder = false;
  VString folderName;
  sLONG n = 2;
  for (; n <= call.parameterCount && !IsStarParameter(call, n); n += 2) {
    const sLONG attribute = GetLongParameter(call, n);
    if (IsLanguageErrorPending()) return;
    const size_t byte = AttributeByte(attribute);
    if (byte == 0 && attribute != kFolderAttribute) return RaisePathError(call, kErrBadAttribute, &text);
    if (n + 1 > call.parameterCount || IsStarParameter(call, n + 1)) {
      RaiseCallError(attribute == kFolderAttribute ? 8 : 55, call);
      return RaisePathError(call, kErrBadAttribute, &text);
    }
    if (attribute == kFolderAttribute) {
      GetTextParameter(call, n + 1, folderName);
      folder = true;
    } else {
      changes.emplace_back(byte, GetBooleanParameter(call, n + 1));
    }
    if (IsLanguageErrorPending()) return;
  }
  if (changes.empty() && !folder) return RaisePathError(call, kErrBadAttribute, &text);
  VQzDatabase* database = TargetDatabase(call, n - 1);
  if (!database) return;
  if (database->IsComponent()) return RaisePathError(call, kErrComponentDatabase, nullptr);
  if (database->IsCompiledMode()) return RaisePathError(call, kErrCompiledDatabase, nullptr);
  const sLONG id = ResolveProjectMethod(call, *database, text);
  if (id == 0) return;
  if (!changes.empty()) {
    VMethodList* list = database->GetMethodList();
    const uBYTE* stored = list ? list->GetRecordById(id) : nullptr;
    if (!stored) return RaisePathError(call, kErrNotWritten, &text);
    uBYTE record[kMethodRecordSize];
    std::copy(stored, stored + kMethodRecordSize, record);
    for (const auto& [byte, value] : changes) {
      // Listed in the WSDL only what is offered as a web service.
      if (byte == kMethodRecordPublishedWSDL && !record[kMethodRecordPublishedSOAP]) continue;
      record[byte] = value ? 1 : 0;
    }
    if (!list->SetMethodRecord(id, record)) return RaisePathError(call, kErrNotWritten, &text);
  }
  VExplorerFolders folders(*database);
  if (folder && folders.MoveMethodToFolderNamed(id, folderName) && !folders.Save())
    RaisePathError(call, kErrNotWritten, &text);
}

// 1201: the path of the method running in the calling process; empty when none.
void Command_1201(CommandCall& call, sLONG) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  VCodeDescriptor* code = context ? context->RetainCurrentCodeDescriptor(nullptr) : nullptr;
  VQzDatabase* database = GetCallDatabase(call);
  VMethodPath path;
  if (code && database) {
    const sLONG id = code->GetIdentifier();
    VString name;
    if (code->GetKind() == kCodeProjectMethod) {
      code->GetName(name, 0);
      path.SetProjectMethod(name);
    } else if (const sLONG kind = database->GetDatabaseMethodKind(id); kind > 0 && GetDatabaseMethodName(kind, name)) {
      path.SetDatabaseMethod(name);
    } else if (VQzDatabase_application_impl* application = database->GetApplicationDatabase()) {
      for (sLONG n = GetDatabaseFirstTableNumber(database); n > 0; n = GetNextTableNumber(database, n)) {
        VDBQzTableProxy* table = GetDatabaseTableProxy(database, n);
        if (id == 0 || application->GetTriggerMethodId(table) != id) continue;
        GetTableName(table, name);
        path.SetTrigger(name);
        break;
      }
    }
  }
  if (code) code->Release();
  VString text;
  if (path.GetKind() != VMethodPath::kNone) path.ToText(text);
  SetTextResult(call, text);
}

// 1206: the names of the explorer's folders, in their order, those in the trash left out.
void Command_1206(CommandCall& call, sLONG) {
  VString filter;
  const bool filtered = ReadFilter(call, 2, filter);
  VQzDatabase* database = TargetDatabase(call, filtered ? 2 : 1);
  std::vector<VString> names;
  if (database && !database->IsComponent()) {
    VExplorerFolders folders(*database);
    for (const VExplorerFolders::Folder& folder : folders.GetFolders())
      if (!folder.trashed && Matches(folder.name, filtered ? &filter : nullptr)) names.push_back(folder.name);
  }
  SetTextArrayParameter(call, 1, names);
}

// 1189: the comment of one path, or of each path of an array, as multi-style text; an object
// method has none to give.
void Command_1189(CommandCall& call, sLONG) {
  VQzDatabase* database = TargetDatabase(call, 2);
  if (!database) return;
  const bool single = IsTextValueType(GetParameterType(call, 1));
  std::vector<VString> paths;
  if (!ReadTexts(call, 1, single, paths)) return;
  std::vector<VString> texts(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    VMethodPath path;
    VResolvedCode code;
    if (VMethodPath(paths[i]).IsObjectMethod() || !Resolve(call, *database, paths[i], true, path, code)) continue;
    nexa::VRefPtr<VComment> comment = CommentOf(*database, code, true);
    if (!comment) {
      RaisePathError(call, kErrNoComment, &paths[i]);
      continue;
    }
    VString plain;
    comment->GetText(plain, VComment::kPlainText);
    if (!plain.IsEmpty()) comment->GetText(texts[i], VComment::kMultiStyleText);
  }
  WriteTexts(call, 2, single, texts);
}

// 1193: the comment of one path, or of each path of an array, written. With arrays every comment
// is taken for writing before any is written.
void Command_1193(CommandCall& call, sLONG) {
  bool single = false;
  std::vector<VString> paths, texts;
  VQzDatabase* database = ReadPathsToWrite(call, single, paths, texts);
  if (!database) return;
  std::vector<nexa::VRefPtr<VComment>> comments(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    VMethodPath path;
    VResolvedCode code;
    if (VMethodPath(paths[i]).IsObjectMethod() || !Resolve(call, *database, paths[i], true, path, code)) continue;
    comments[i] = CommentOf(*database, code, false);
    if (!comments[i]) {
      RaisePathError(call, kErrNotWritten, &paths[i]);
    } else if (comments[i]->IsReadOnly()) {
      // Another user or process edits it: nothing of the call is written.
      if (!single) return RaisePathError(call, kErrSomeCommentLocked, &paths[i]);
      PushWithParameter(call, kErrCommentLocked, "path", &paths[i]);
      return RaisePathError(call, kErrNotWritten, &paths[i]);
    }
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!comments[i]) continue;
    comments[i]->SetText(texts[i], VComment::kMultiStyleText);
    // The same text again leaves nothing to write, and is no failure.
    if (comments[i]->IsModified() && !comments[i]->Save()) RaisePathError(call, kErrNotWritten, &paths[i]);
  }
}

// 1213: the method editor is not part of this program: after the checks, always -9801.
void Command_1213(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  if (IsLanguageErrorPending()) return;
  VQzDatabase* database = TargetDatabase(call, 1);
  if (!database) return;
  if (database->IsComponent()) return RaisePathError(call, kErrComponentDatabase, nullptr);
  if (database->IsCompiledMode()) return RaisePathError(call, kErrCompiledDatabase, nullptr);
  VMethodPath path(text);
  VResolvedCode code;
  if (!ResolveMethodPath(*database, path, 31, true, code)) return RaisePathError(call, kErrNoSuchPath, &text);
  RaisePathError(call, kErrNoMethodEditor, &text);
}

// 1170: when the code of one path, or of each path of an array, was last changed, in local time.
void Command_1170(CommandCall& call, sLONG) {
  VQzDatabase* database = TargetDatabase(call, 3);
  if (!database) return;
  const bool single = IsTextValueType(GetParameterType(call, 1));
  std::vector<VString> paths;
  if (!ReadTexts(call, 1, single, paths)) return;
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  std::vector<DateRecord> dates(paths.size(), DateRecord{0, 0, 0});
  std::vector<sLONG> seconds(paths.size(), 0);
  std::vector<bool> resolved(paths.size(), false);
  for (size_t i = 0; i < paths.size(); ++i) {
    VMethodPath path;
    VResolvedCode code;
    if (!Resolve(call, *database, paths[i], true, path, code)) continue;
    resolved[i] = true;
    nexa::VTime when;
    if (resources && code.codeID > 0 && resources->GetResourceTime(kResType_MethodCode, code.codeID, when)) {
      nexa::sWORD year, month, day, hour, minute, second, millisecond;
      when.GetLocalTime(year, month, day, hour, minute, second, millisecond);
      dates[i] = {day, month, year};
      seconds[i] = hour * 3600 + minute * 60 + second;
    }
  }
  if (single) {
    if (!resolved[0]) return;
    SetDateParameter(call, 2, dates[0]);
    ValueCell time;
    InitValueCell(VT_TIME, 0, &time);
    time.u.time = seconds[0];
    SetParameterValue(call, 3, &time, VT_TIME);
    return;
  }
  // Both arrays take one element a path; those of a path that did not resolve stay empty.
  for (sLONG n : {2, 3}) {
    DataSourceRef source(GetParameterDataSource(call, n, false));
    sWORD result = kErrNoTarget;
    if (source) {
      VDataSource_array array(source.fSource);
      const uint8_t kind = n == 2 ? VT_ARRAY_DATE : VT_ARRAY_TIME;
      result = array.EnsureArrayKind(kind, 0);
      if (result == kValueOK && array.GetCount() > 0) result = array.DeleteElements(1, array.GetCount());
      if (result == kValueOK && !paths.empty()) result = array.InsertElements(1, sLONG(paths.size()));
      for (size_t i = 0; result == kValueOK && i < paths.size(); ++i) {
        if (!resolved[i]) continue;
        ValueCell cell;
        InitValueCell(n == 2 ? VT_DATE : VT_TIME, 0, &cell);
        if (n == 2)
          cell.u.date = dates[i];
        else
          cell.u.time = seconds[i];
        result = array.SetElementCell(sLONG(i + 1), &cell, 0);
      }
      const sWORD committed = array.Commit();
      if (result == kValueOK) result = committed;
    }
    if (!RaiseCommandError(call.block, result, n == 2 ? VT_ARRAY_DATE : VT_ARRAY_TIME, true)) return;
  }
}
