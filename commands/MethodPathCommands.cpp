// Methods by path (see MethodTextTransfer.h): their list, a path taken apart, and their text
// read and written with its attributes header.
#include <vector>

#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/MethodTextTransfer.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"
#include "resources/CPseudoResManager.h"
#include "runtime/VErrorQz_generic.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kAllKinds = 31;
constexpr sWORD kNoTableOfPath = 36;

bool Failed() { return GetPendingLanguageErrorCode() != 0; }

// The calling database, or the host when the call ends with a `*` after parameter `last`.
VQzDatabase* TargetDatabase(const CommandCall& call, sLONG last) {
  VQzDatabase* database = GetCallDatabase(call);
  if (database && database->IsComponent() && last < call.parameterCount && IsStarParameter(call, last + 1))
    database = database->GetHostDatabase();
  return database;
}

// Raised on the running line; with a path, the path as the error's "path".
void RaisePathError(const CommandCall& call, sWORD code, const VString* path) {
  auto* error = new VErrorQz_generic(code);
  if (path) error->SetParameter("path", *path);
  ReportError(call.block, error, false);
  if (call.block) {
    const sWORD checked = call.block->CheckPushedError();
    SetPendingLanguageErrorCode(checked ? checked : code);
  }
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

}  // namespace

// 1163: the method paths of the kinds of the mask; with a stamp, only code changed after it.
void Command_1163(CommandCall& call, sLONG) {
  const bool withFolder = IsTextValueType(GetParameterType(call, 1));
  const sLONG first = withFolder ? 2 : 1;
  const sLONG kinds = GetLongParameter(call, first);
  if (Failed()) return;
  const sLONG arrayAt = first + 1;
  const bool withStamp = call.parameterCount > arrayAt && !IsStarParameter(call, arrayAt + 1);
  nexa::sLONG8 stamp = withStamp ? GetLongParameter(call, arrayAt + 1) : 0;
  if (Failed()) return;
  if ((kinds & kAllKinds) == 0) return RaisePathError(call, kErrPathKinds, nullptr);
  VQzDatabase* database = TargetDatabase(call, withStamp ? arrayAt + 1 : arrayAt);
  std::vector<VString> paths;
  // Explorer folders hold no methods in this program: a folder lists nothing.
  if (database && !withFolder) ListMethodPaths(*database, kinds, stamp, paths);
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
  if (Failed()) return;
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
        for (sLONG n = GetDatabaseFirstTableNumber(database); n > 0 && tableNumber == 0; n = GetNextTableNumber(database, n)) {
          VString tableName;
          GetTableName(GetDatabaseTableProxy(database, n), tableName);
          if (tableName.EqualToString(path.GetTableName())) tableNumber = n;
        }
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
  const bool single = IsTextValueType(GetParameterType(call, 1));
  std::vector<VString> paths, texts;
  if (single) {
    paths.resize(1);
    GetTextParameter(call, 1, paths[0]);
  } else if (!GetTextArrayParameter(call, 1, paths)) {
    return RaiseCallError(kCmdErrNotAnArray, call);
  }
  if (Failed()) return;
  texts.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    VMethodPath path;
    VResolvedCode code;
    if (!Resolve(call, *database, paths[i], true, path, code)) continue;
    if (sWORD error = ExportMethodText(*database, path, code, texts[i]); error != 0) RaisePathError(call, error, &paths[i]);
  }
  if (single)
    SetTextParameter(call, 2, texts[0]);
  else
    SetTextArrayParameter(call, 2, texts);
}

// 1194: the text of one path, or of each path of an array, imported; every path is resolved
// before any text is written.
void Command_1194(CommandCall& call, sLONG) {
  VQzDatabase* database = TargetDatabase(call, 2);
  if (!database) return;
  if (database->IsComponent()) return RaisePathError(call, kErrComponentDatabase, nullptr);
  const bool single = IsTextValueType(GetParameterType(call, 1));
  std::vector<VString> paths, texts;
  if (single) {
    paths.resize(1);
    texts.resize(1);
    GetTextParameter(call, 1, paths[0]);
    GetTextParameter(call, 2, texts[0]);
  } else if (!GetTextArrayParameter(call, 1, paths) || !GetTextArrayParameter(call, 2, texts)) {
    return RaiseCallError(kCmdErrNotAnArray, call);
  }
  if (Failed()) return;
  if (paths.size() != texts.size()) return RaiseCallError(74, call);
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
