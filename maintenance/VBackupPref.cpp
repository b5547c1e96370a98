#include "maintenance/VBackupPref.h"

#include <optional>


#include "app/base/VQzDialogResponder.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "maintenance/VBackupDialogs.h"
#include "maintenance/VBackupJournal.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/VDataFileRestore.h"
#include "maintenance/VJournalFileSelection.h"
#include "maintenance/center/VDataSwap.h"
#include "maintenance/center/VRestoreInfo.h"
#include "platform/storex/DBQzJournal.h"
#include "runtime/QzJournalDialog.h"

using namespace nexa;

namespace {

VBackupPref gPref;
VTime gLastJournalOperation;

constexpr const char* kBackupPrefAdvanced = "PreferencesQz/Backup/Settings/Advanced";

}  // namespace

VBackupPref& GetBackupPref() { return gPref; }

void LoadBackupSettings(VQzDatabase& database, const VString& structurePath, const VString& dataPath, bool) {
  VBackupPref pref;
  pref.structurePath = structurePath.ToUTF8();
  pref.dataPath = dataPath.ToUTF8();
  if (const VPreferences* settings = database.GetPreferences()) {
    pref.automaticRestore = settings->GetBooleanPref(kBackupPrefAdvanced, "AutomaticRestore", false);
    pref.automaticLogIntegration = settings->GetBooleanPref(kBackupPrefAdvanced, "AutomaticLogIntegration", false);
    VString last;
    if (settings->GetStringPref("PreferencesQz/Backup/History", "LastBackupPath", last)) pref.lastBackupPath = last.ToUTF8();
  }
  gPref = pref;
}

VBackupSettings& GetScheduledBackupSettings() {
  static VBackupSettings settings;
  return settings;
}

VBackupScheduler& GetBackupScheduler() {
  static VBackupScheduler scheduler(&GetScheduledBackupSettings());
  return scheduler;
}

void StampLastJournalOperation(const VTime& time) { gLastJournalOperation = time; }
VTime GetLastJournalOperation() { return gLastJournalOperation; }

bool AskJournalIntegration(sLONG* answer) {
  if (const std::optional<bool> shown = RunBackupIntegrateDialog(answer)) return *shown;
  QzDialogRequest request;
  request.form = "BackupIntegrat";
  request.choices = {"b_OK", "bCancel"};
  request.defaultChoice = "b_OK";
  QzDialogAnswer reply = RunHeadlessDialog(request);
  if (answer) *answer = 1;
  if (reply.cancelled || reply.hit != "b_OK") return false;
  VString integrate;
  if (answer && reply.Value("br_Integrate", integrate)) *answer = integrate.ToUTF8() == "0" ? 2 : 1;
  return true;
}

namespace {

// A form's answer as the lower layers take it: 1 accepted, 0 not, -1 not shown.
int ShownAnswer(const std::optional<bool>& shown) { return shown ? int(*shown) : -1; }

}  // namespace

void InstallBackupServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.loadBackupSettings = LoadBackupSettings;
  s.isAutomaticRestore = [] { return gPref.automaticRestore; };
  s.isAutomaticLogIntegration = [] { return gPref.automaticLogIntegration; };
  s.requestBackup = [] { GetBackupScheduler().RequestBackup(true); };
  s.stampLastJournalOperation = StampLastJournalOperation;
  s.setNextJournalPath = SetNextJournalPath;
  s.disableJournal = StopJournal;
  s.askBackupIntegration = AskJournalIntegration;
  s.logJournalIntegration = [](bool automatic, const VString& data, const VString& journal, const VTime& start,
                               const VTime& end, VError error) {
    if (automatic)
      GetBackupJournal().LogAutomaticLogIntegration(error, data, journal, start, end);
    else
      GetBackupJournal().LogManualLogIntegration(error, data, journal, start, end);
    if (error == VE_OK) NoteJournalIntegratedAtOpen();
  };
  s.logNewJournal = [](const VTime& time) { GetBackupJournal().LogNewLogFile(time); };
  s.recoverDataSwap = [](const VString& folder) { return RecoverDataSwap(folder.ToUTF8()); };
  s.restoreAndIntegrateJournal = RestoreAndIntegrateJournal;
  s.askRestoreFromBackup = [](const VString& keptName, bool* outKeep) -> int {
    return ShownAnswer(RunBackupRestoreManualDialog(keptName, outKeep));
  };
  SetJournalFileWindowRunner([](const VString& dataFile, VString& outPath, QzJournalChoice& outChoice) -> int {
    return ShownAnswer(RunJournalFileDialog(dataFile, outPath, outChoice));
  });
}
