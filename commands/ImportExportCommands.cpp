// Records of a table in or out of a document, and imports and exports described by settings.
// The work is the import/export engine's; these commands read the arguments, resolve the
// document, and write back the settings the engine used.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/ImportExportSettings.h"
#include "data/ImportExportEngine.h"
#include "data/ODBC_IE.h"
#include "design/ProcessDebugger.h"
#include "runtime/QzAlerts.h"
#include "runtime/VQzLegacyGlobals.h"
#include "ui/dialogs/ImportExportDelegate.h"
#include "ui/dialogs/ODBCImportExportDelegate.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// The file a path text names; empty when it names none (the engine then asks the user).
std::string ResolveDocumentFile(const CommandCall& call, const VString& text) {
  nexa::VFilePath path;
  if (text.GetLength() == 0 || !ResolvePath(call, text, path)) return std::string();
  return path.GetPosixPathUTF8();
}

void Finish(const CommandCall& call, bool ok, const VString& message) {
  if (!ok && message.GetLength() > 0) ShowAlert(message, 0);
  SetOKVariable(call, ok);
}

enum class Direction { kImport, kExport };

void RunWithSettings(CommandCall& call, Direction direction, bool document) {
  ImportExportArguments arguments = ReadImportExportArguments(call);
  if (GetPendingLanguageErrorCode() != 0 || arguments.refused) {
    SetOKVariable(call, false);
    return;
  }
  VString message;
  bool ok;
  VDBLanguageContext* context = GetCallLanguageContext(call);
  if (document) {
    VString path = arguments.target;
    std::string file = ResolveDocumentFile(call, path);
    if (arguments.show) {
      ok = direction == Direction::kImport ? ImportData(context, file, arguments.settings.Get(), true, path)
                                           : ExportData(context, file, 0, arguments.settings.Get(), true, path);
    } else {
      ok = direction == Direction::kImport
               ? ImportDocumentWithSettings(context, file, arguments.settings.Get(), false, path, message)
               : ExportDocumentWithSettings(context, file, arguments.settings.Get(), false, path, message);
    }
    SetDocumentVariable(call, path);
  } else if (arguments.show) {
    ok = direction == Direction::kImport
             ? ImportODBC(context, &arguments.target, arguments.settings.Get(), true, &RunOdbcImportDialog)
             : ExportODBC(context, &arguments.target, arguments.settings.Get(), true, &RunOdbcExportDialog);
  } else {
    ok = direction == Direction::kImport
             ? ImportODBCWithSettings(context, arguments.target, arguments.settings.Get(), false, message)
             : ExportODBCWithSettings(context, arguments.target, arguments.settings.Get(), false, message);
  }
  Finish(call, ok, message);
  WriteImportExportSettings(call, ok, arguments.writeBack, arguments.settings.Get());
}

}  // namespace

// Export and import of a table (selectors 2-4 export SYLK, DIF, text; 5-7 import the same).
void Command_84(CommandCall& call, sLONG selector) {
  static const int kFormats[] = {kFormatSYLK, kFormatDIF, kFormatDelimitedText};
  sLONG table = 0;
  sLONG next = ReadTableParameter(call, 1, &table, true);
  VString path;
  GetTextParameter(call, next, path);
  if (GetPendingLanguageErrorCode() != 0) return;
  bool ok = false;
  VString message;
  if (table > 0 && selector >= 2 && selector <= 7) {
    std::string file = ResolveDocumentFile(call, path);
    HideCurrentProcessDebugger();
    int format = kFormats[(selector - 2) % 3];
    VDBLanguageContext* context = GetCallLanguageContext(call);
    ok = selector <= 4 ? ExportTableDocument(context, file, table, format, path, message)
                       : ImportTableDocument(context, file, table, format, path, message);
  }
  SetDocumentVariable(call, path);
  Finish(call, ok, message);
}

void Command_665(CommandCall& call, sLONG) { RunWithSettings(call, Direction::kImport, true); }
void Command_666(CommandCall& call, sLONG) { RunWithSettings(call, Direction::kExport, true); }
void Command_880(CommandCall& call, sLONG) { RunWithSettings(call, Direction::kImport, false); }
void Command_881(CommandCall& call, sLONG) { RunWithSettings(call, Direction::kExport, false); }
