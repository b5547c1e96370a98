#include <filesystem>

#include "app/base/VQzCoreApplication.h"
#include "commands/CommandHandlers.h"
#include "commands/DataToolErrors.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ArrayCells.h"
#include "language/values/VDataSource.h"
#include "maintenance/CompactDataTools.h"
#include "maintenance/VerifyDataTools.h"
#include "maintenance/center/VMaintenanceCenter.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "runtime/QzErrorReporting.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr VError kUserCancel = MakeVError(kCOMPONENT_NEXA, 6);

// A language path made whole against the database's folder; empty when none was given.
std::string PathParameter(CommandCall& call, sLONG n) {
  VString text;
  if (call.parameterCount < n || !GetTextParameter(call, n, text) || text.IsEmpty()) return std::string();
  VFilePath path;
  if (!ResolvePath(call, text, path)) return text.ToUTF8();
  std::string out = path.GetPosixPathUTF8();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

sLONG OptionalLong(CommandCall& call, sLONG n) {
  sLONG value = 0;
  if (call.parameterCount >= n) TryGetLongParameter(call, n, &value);
  return value;
}

// The tables whose records are checked (a numeric array) and the (table, field) pairs whose
// indexes are checked (a two-dimensional array: in each row of integers or longints, element 0
// the table and the elements from 1 on its fields).
void ReadTablesAndFields(CommandCall& call, sLONG tablesParameter, VerifyDataTools& tool) {
  if (call.parameterCount >= tablesParameter) {
    DataSourceRef source(GetParameterDataSource(call, tablesParameter, true));
    ValueCell cell{VT_UNDEFINED, 0, {}};
    if (source && source->GetValue(&cell) == kValueOK) {
      if (cell.type != VT_ARRAY_REAL && cell.type != VT_ARRAY_INTEGER && cell.type != VT_ARRAY_LONGINT &&
          cell.type != VT_ARRAY_LONG8)
        RaiseCallError(73, call);
      else
        for (sLONG i = 1; i <= GetArrayValueCount(&cell); ++i) tool.AddRecordsTable(GetLongElement(&cell, i));
    }
  }
  if (call.parameterCount >= tablesParameter + 1) {
    DataSourceRef source(GetParameterDataSource(call, tablesParameter + 1, true));
    ValueCell cell{VT_UNDEFINED, 0, {}};
    if (source && source->GetValue(&cell) == kValueOK && cell.type == VT_ARRAY_2D) {
      for (sLONG row = 1; row <= GetArrayValueCount(&cell); ++row) {
        const ValueCell* fields = RowElement(&cell, row);
        if (fields->type != VT_ARRAY_INTEGER && fields->type != VT_ARRAY_LONGINT) continue;
        for (sLONG i = 1; i <= GetArrayValueCount(fields); ++i)
          tool.AddIndexField(GetLongElement(fields, 0), GetLongElement(fields, i));
      }
    }
  }
}

}  // namespace

// Compact data file: the data file copied through the engine, filed in an archive folder and
// replaced by the copy; the result is the archive folder's path.
void Command_937(CommandCall& call, sLONG) {
  std::string structure = PathParameter(call, 1), data = PathParameter(call, 2);
  if (structure.empty())
    if (VQzDatabase* db = VQzDatabase::GetCurrentDatabase()) structure = db->GetStructureFile().ToUTF8();
  std::string archive;
  std::string* archivePath = nullptr;
  if (call.parameterCount >= 3) {
    archive = PathParameter(call, 3);
    archivePath = &archive;
  }
  const sLONG options = OptionalLong(call, 4);
  VString method;
  if (call.parameterCount >= 5) GetTextParameter(call, 5, method);
  std::string why;
  VError err = CompactDataFile(structure, data, archivePath, options, method, GetCallLanguageContext(call), &why);
  // A failure answers an empty path, as a cancel does, whatever error it raises.
  if (err != VE_OK) KeepCommandResultOnError();
  if (err == kUserCancel) {
    // the user's own choice: nothing to report
  } else if (err == MakeVError(kCOMPONENT_NEXA, 650)) {
    RaiseCallErrorWithText(103, call, VString(archive.c_str()));
  } else if (IsDBError(err, kDBErr_DiskFull)) {
    // No fault of the file: the volume, and which one, as the log says it.
    RaiseCallErrorWithText(-34, call, VString(why.c_str()));
  } else if (err != VE_OK) {
    // A code whose text says what happened, and the run's own words beside it.
    const DataToolLanguageError told = GetDataToolLanguageError(err);
    ReportIndexedErrorWithDetail(call.block, told.message, told.code, VString(why.c_str()));
  }
  if (err != VE_OK) archive.clear();
  SetTextResult(call, VString(archive.c_str()));
  SetOKVariable(call, err == VE_OK);
}

void Command_938(CommandCall&, sLONG) {}

// Verify data file (939: the files named; 1008: the open database).
void Command_939(CommandCall& call, sLONG subCode) {
  const sLONG first = subCode == 0 ? 3 : 1;
  sLONG objects = OptionalLong(call, first);
  if (objects == 0) objects = call.parameterCount > 0 ? 12 : 16;
  const sLONG options = OptionalLong(call, first + 1);
  const bool structureMode = options & 0x2000;
  std::string structure, data;
  if (subCode == 0) {
    structure = PathParameter(call, 1);
    if (!structureMode) data = PathParameter(call, 2);
    if (structure.empty() || !fs::is_regular_file(structure)) {
      SetDocumentVariable(call, VString());
      return SetOKVariable(call, false);
    }
  }
  VerifyDataTools tool(structure, data);
  tool.SetStructureMode(structureMode);
  tool.SetWriteLog(!(options & 0x4000));
  if (objects & 16) {
    tool.SetVerifyAll(true);
  } else {
    tool.SetVerifyRecords(objects & 4);
    tool.SetVerifyIndexes(objects & 8);
  }
  VString method;
  if (call.parameterCount >= first + 2) GetTextParameter(call, first + 2, method);
  tool.SetProgressMethod(method);
  ReadTablesAndFields(call, first + 3, tool);
  VError err = tool.Execute(GetCallLanguageContext(call));
  // Damage found is the verification's answer, in OK and the log; only a run that could not
  // verify is an error of the method.
  const bool found = IsDBError(err, kDBErr_DamagedDataFile) || IsDBError(err, kDBErr_TableCheck) ||
                     IsDBError(err, kDBErr_PageChecksum) || IsDBError(err, kDBErr_WrongStructure);
  if (tool.CouldNotVerify())
    ReportIndexedErrorWithDetail(call.block, 110, GetDataToolLanguageError(err).code, tool.GetLastErrorText());
  else if (err != VE_OK && err != kUserCancel && !found)
    ReportIndexedErrorWithDetail(call.block, 110, GetDataToolLanguageError(err).code, tool.GetLastErrorText());
  SetOKVariable(call, err == VE_OK || err == kUserCancel);
  SetDocumentVariable(call, VString(tool.GetStructurePath().c_str()));
}

// Open maintenance center: on the running application's files, until its window closes.
void Command_1018(CommandCall&, sLONG) { OpenMaintenanceCenter(0, nullptr); }

// Open data file (subcode 0) and create data file (1): the application restarts on it.
void Command_312(CommandCall& call, sLONG subCode) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (!database || database->IsRemote()) return RaiseCallError(33, call);
  VString text;
  if (call.parameterCount >= 1) GetTextParameter(call, 1, text);
  std::string path = text.IsEmpty() ? database->GetDataFile().ToUTF8() : PathParameter(call, 1);
  if (subCode == 0 && !fs::exists(path) && !path.empty() && path.back() == '.' && fs::exists(path.substr(0, path.size() - 1)))
    path.pop_back();
  if (subCode == 0 && !fs::exists(path)) return RaiseCallErrorWithText(-43, call, VString(path.c_str()));
  std::string extension = fs::path(path).extension().string();
  for (char& c : extension) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (extension != ".QZD") return RaiseCallErrorWithText(219, call, VString(path.c_str()));
  if (subCode == 1 && fs::exists(path)) return RaiseCallErrorWithText(208, call, VString(path.c_str()));
  VQzCoreApplication* app = VQzCoreApplication::Get();
  if (!app) return SetOKVariable(call, false);
  app->RequestRestart(fs::absolute(path).string(), subCode == 1);
  SetOKVariable(call, true);
}

// Data file path: the full path of the open data file.
void Command_490(CommandCall& call, sLONG) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  SetTextResult(call, database ? database->GetDataFile() : VString());
}

// Data segment list: the data file's path as the array's only element.
void Command_527(CommandCall& call, sLONG) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  std::vector<VString> paths;
  if (database && !database->GetDataFile().IsEmpty()) paths.push_back(database->GetDataFile());
  SetTextArrayParameter(call, 1, paths);
}

// Quit, or with -3 restart on the same files; the running method stops.
void Command_291(CommandCall& call, sLONG) {
  VQzCoreApplication* app = VQzCoreApplication::Get();
  if (!app || app->IsQuitRequested()) return;
  sLONG mode = 0;
  if (call.parameterCount >= 1 && TryGetLongParameter(call, 1, &mode) && mode == -3)
    app->RequestRestart(std::string(), false);
  else
    app->RequestQuit(0, 0, nullptr);
  if (VDBLanguageContext* context = GetCallLanguageContext(call)) context->AbortExecution(false);
}
