// The language of the databases' localized resources: chosen for the host and its components
// (or one database), and the localized file of a relative path found in it.
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VIntlMgr.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// The database's manager, looking in the database's own resources when nothing else was given.
VQzLocalizationManager* ManagerOf(VQzDatabase* database) {
  VQzLocalizationManager* manager = database ? database->GetLocalizationManager() : nullptr;
  if (manager && manager->GetResourcesFolder().empty()) manager->SetResourcesFolder(database->GetResourcesFolder());
  return manager;
}

VQzDatabase* HostOf(VQzDatabase* database) {
  return database && database->GetHostDatabase() ? database->GetHostDatabase() : database;
}

}  // namespace

// Set database language: a language code (RFC 3066bis); "*" for the running method's database
// alone, else the host database and each of its components. OK = 0 for an unknown code.
void Command_1104(CommandCall& call, sLONG) {
  VString code;
  if (!GetTextParameter(call, 1, code)) return;
  bool onlyThis = IsStarParameter(call, 2);
  nexa::DialectCode dialect = nexa::DC_NONE;
  VString language;
  if (!nexa::VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(code, dialect) || dialect == nexa::DC_NONE ||
      !nexa::VIntlMgr::GetBCP47LanguageCode(dialect, language))
    return SetOKVariable(call, false);
  VQzDatabase* database = GetCallDatabase(call);
  std::vector<VQzDatabase*> databases;
  if (onlyThis) {
    databases.push_back(database);
  } else if (VQzDatabase* host = HostOf(database)) {
    databases.push_back(host);
    for (sLONG i = 1; i <= host->CountSubDatabases(); ++i) databases.push_back(host->GetSubDatabase(i));
  }
  for (VQzDatabase* each : databases)
    if (VQzLocalizationManager* manager = ManagerOf(each)) manager->SetLanguage(language.ToUTF8());
  SetOKVariable(call, !databases.empty());
}

// Localized document path: a relative path ("/" between names); "*" looks in the host
// database's resources. Empty when the current language has no such file.
void Command_1105(CommandCall& call, sLONG) {
  VString relative;
  if (!GetTextParameter(call, 1, relative)) return;
  VQzDatabase* database = GetCallDatabase(call);
  if (IsStarParameter(call, 2)) database = HostOf(database);
  VQzLocalizationManager* manager = ManagerOf(database);
  SetTextResult(call, manager ? VString(manager->FindLocalizedFile(relative.ToUTF8()).c_str()) : VString());
}
