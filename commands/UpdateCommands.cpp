#include <fstream>
#include <filesystem>

#include "app/base/VQzCoreApplication.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/UpdaterServices.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/StandardFolder.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

VQzDatabase_application_impl* ApplicationDatabase() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database ? database->GetApplicationDatabase() : nullptr;
}

// The restart shortcut: the application's start-up parameters, as a database shortcut in the
// per-user product folder, written under another name and renamed so that the updater never
// reads half a file.
bool WriteRestartShortcut(std::string* outPath) {
  VQzDatabase_application_impl* database = ApplicationDatabase();
  VDatabaseStartupParameters* parameters = database ? database->GetStartupParameters() : nullptr;
  VRefPtr<VDatabaseStartupParameters> copy = parameters ? parameters->CopyForRestart() : nullptr;
  if (!copy) return false;
  copy->fStructureConversionMode = 2;
  copy->fDataConversionMode = 2;
  VValueBag bag;
  copy->WriteToBag(bag);
  VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  if (bag.DumpXML(xml, VString("database_shortcut"), true) != VE_OK) return false;
  const fs::path folder = GetProductSystemFolder(7);
  const std::string stem = fs::path(parameters->fStructureFile.ToUTF8()).stem().string();
  const fs::path path = folder / (stem + "_restart.QzLink");
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    const std::string text = xml.ToUTF8();
    out.write(text.data(), std::streamsize(text.size()));
    if (!out.flush()) return false;
  }
  fs::rename(partial, path, ec);
  if (ec) return false;
  *outPath = path.string();
  return true;
}

}  // namespace

// Set update folder: an update folder whose updater is installed now and started by 1292.
void Command_1291(CommandCall& call, sLONG) {
  VString text;
  if (call.parameterCount >= 1) GetTextParameter(call, 1, text);
  const bool silent = call.parameterCount >= 2 && GetBooleanParameter(call, 2);
  UpdateSettings& settings = GetUpdateSettings();
  if (text.IsEmpty()) {
    settings = UpdateSettings();
    return SetOKVariable(call, true);
  }
  const fs::path folder = fs::absolute(text.ToUTF8()).lexically_normal();
  const fs::path bundle = GetProcessFolder(MakeOsType('B', 'N', 'D', 'L'));
  const std::string relative = bundle.empty() ? std::string() : folder.lexically_relative(bundle).string();
  if (!relative.empty() && relative.rfind("..", 0) != 0) {
    ReportErrorWithPath(call.block, -10612, text);
    return SetOKVariable(call, false);
  }
  sWORD error = 0;
  if (!InstallUpdaterFromFolder(folder / "Resources" / "Updater", &error)) {
    if (error == -10604)
      ReportErrorWithPath(call.block, error, VString((folder / "Resources" / "Updater").string().c_str()));
    else
      RaiseCallError(error, call);
    return SetOKVariable(call, false);
  }
  if (!fs::is_directory(folder)) {
    ReportErrorWithPath(call.block, -10608, text);
    return SetOKVariable(call, false);
  }
  settings.folder = folder;
  settings.silent = silent;
  SetOKVariable(call, true);
}

// Restart with update: the updater started on the update folder, then the application quits
// for it; without an update folder, a plain restart on the same files.
void Command_1292(CommandCall& call, sLONG) {
  VQzCoreApplication* app = VQzCoreApplication::Get();
  if (app && app->IsQuitRequested()) return;
  UpdateSettings& settings = GetUpdateSettings();
  if (settings.folder.empty()) {
    SetOKVariable(call, true);
    if (app) app->RequestRestart(std::string(), false);
    return;
  }
  if (!IsUpdaterInstalled()) {
    RaiseCallError(-10611, call);
    return SetOKVariable(call, false);
  }
  std::string shortcut;
  if (!WriteRestartShortcut(&shortcut)) RaiseCallError(-10609, call);
  const fs::path bundle = GetProcessFolder(MakeOsType('B', 'N', 'D', 'L'));
  if (!StartUpdaterProcess(bundle.string(), settings.folder.string(), settings.silent, std::string(), shortcut)) {
    RaiseCallError(-10609, call);
    return SetOKVariable(call, false);
  }
  SetOKVariable(call, true);
  // The updater replaces the program once it has quit; it starts the application again.
  if (app) app->RequestQuit(0, 0, nullptr);
}

// Last update log: the path of the updater's latest log.
void Command_1301(CommandCall& call, sLONG) {
  const std::string path = FindLatestUpdaterLog(GetUpdaterWorkFolder() / "Logs");
  SetTextResult(call, VString(path.c_str()));
  SetOKVariable(call, !path.empty());
}
