#include "maintenance/center/VMaintenanceCenter.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <functional>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>

#include "app/base/QzDataFileDialog.h"
#include "app/base/VQzCoreApplication.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "database/DatabaseFileHelpers.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/InputForms.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "maintenance/CompactDataTools.h"
#include "maintenance/GenericDataTools.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupDialogs.h"
#include "maintenance/archive/VArchiveStreamWrapper.h"
#include "platform/tagwork/VPreferences.h"
#include "maintenance/VerifyDataTools.h"
#include "maintenance/VBackupDates.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupRestore.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/VMaintenanceCenterLink.h"
#include "maintenance/center/VCountRecordsTask.h"
#include "maintenance/center/VDataSwap.h"
#include "maintenance/center/VExportJournalTask.h"
#include "maintenance/center/VInDialogProgressIndicatorProxy.h"
#include "maintenance/center/VJournalBrowser.h"
#include "maintenance/center/VLastToolResult.h"
#include "maintenance/VBackupProcess.h"
#include "app/process/QzLanguageProcess.h"
#include "maintenance/center/VRollback.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournal.h"
#include "platform/storex/DBQzJournalReader.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/QzAlerts.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "runtime/QzProcessAPI.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

MSC_Verify* gCurrentPage = nullptr;
// In maintenance mode, the center's own view of its files, shared by its pages: a tool that
// replaces the structure file opens it anew.
VRefPtr<CDBQzBase> gCenterEngine;
// Set while a tool left the center unable to open its files again.
bool gCenterFilesLost = false;
sLONG gRememberedPage = 1;
std::function<void(VDatabaseStartupParameters*)> gRestartHandler;

// The page whose button stays enabled while a run of that state goes on.
constexpr sLONG kRunningPage[] = {0, 2, 4, 7, 3, 6, 8, 5};
// How often a page looks at the work going on beside it.
constexpr sLONG kTimerTicks = 15;
// A task asked to end breaks off what it does: it ends long before this.
constexpr sLONG kTaskStopMilliseconds = 60000;

VRefPtr<VDataSource_variable> FormVariable(VQzDialog* dialog, const char* name) {
  return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
}

// The form's array of that name made anew with that kind of element, then filled.
void FillArray(VQzDialog* dialog, const char* name, uint8_t kind, const std::function<void(VDataSource_array&)>& fill) {
  VRefPtr<VDataSource_variable> variable = FormVariable(dialog, name);
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(kind, 0);
  if (array.GetCount() > 0) array.DeleteElements(1, array.GetCount());
  fill(array);
  array.Commit();
}

// The localized text of that key, each of its marks replaced by its value.
std::string LocalizedText(const char* key, std::initializer_list<std::pair<const char*, std::string>> values) {
  VString text;
  GetLocalizedStringByKeyString(VString(key), text);
  std::string out = text.ToUTF8();
  for (const auto& [mark, value] : values)
    if (const size_t at = out.find(mark); at != std::string::npos) out.replace(at, std::strlen(mark), value);
  return out;
}

const char* const kBackupThermometer = "BAK_C_the_ThermoBK";
const char* const kToolThermometer = "DT_W_Thermo";
const char* const kRollbackThermometer = "BAK_C_the_ThermoRollBk";
const char* const kBackupList = "BAK_C_b_BackupList";
const char* const kArchivedJournalFolderName = "rollback journal.tmp";
// The processes of the rollback and the restore.
constexpr sLONG kPageProcessKind = -21;
// The integration runs SQLite inside the process: more stack than a language method needs.
constexpr size_t kPageProcessStack = 512 * 1024;

VString IndexedString(sLONG list, sLONG index) {
  VString text;
  GetIndexedStringOrRef(list, index, text);
  return text;
}

}  // namespace

std::string MaintenancePageName(sLONG page) { return "SecureCenter_0" + std::to_string(page); }

MSC_Verify::MSC_Verify(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile)
    : fStartedWithDatabase(startedWithDatabase), fStructureFile(structureFile), fDataFile(dataFile) {
  gCurrentPage = this;
  fOwnerProcess = CurrentProcessNumber();
}

MSC_Verify::~MSC_Verify() {
  if (gCurrentPage == this) gCurrentPage = nullptr;
}

void MSC_Verify::SetStartup(VDatabaseStartupParameters* parameters, bool quitOnClose) {
  fParameters.Set(parameters);
  fQuitOnClose = quitOnClose;
}

void MSC_Verify::KeepStartupBag(VValueBag* bag) {
  fStartupBag.Set(bag);
  fRequestedAction.clear();
  fSavedValues.clear();
  if (!bag) return;
  VString action;
  if (bag->GetString(VString("which_operation"), action)) fRequestedAction = action.ToUTF8();
  const VIndex count = bag->GetElementsCount(VString("extra_array"));
  for (VIndex i = 1; i <= count; ++i) {
    VString value;
    if (const VValueBag* element = bag->GetElement(VString("extra_array"), i)) element->GetString(VString("extra_array_elem"), value);
    fSavedValues.push_back(value);
  }
}

void MSC_Verify::SetMaintenanceBase(CDBQzBase* base, bool countRecords) {
  fBase.Set(base);
  fCountRecords = countRecords;
  fFirstOfWindow = true;
}

void MSC_Verify::SetEngineBase(CDBQzBase* base) { fEngine.Set(base); }

void MSC_Verify::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  MarkCurrentPageButton(GetPageNumber());
  // The variables outlive the window in the process: a new window fills them afresh.
  if (fFirstOfWindow || !dialog->GetBooleanVariable(VString("DT_StuffInited"))) InitPageVariables();
}

void MSC_Verify::DialogOpened(VQzDialog* dialog) {
  ApplyPageButtonState(kMaintenanceReapplyState);
  dialog->SetTickPeriod(kTimerTicks);
}

void MSC_Verify::DialogClosing(VQzDialog* dialog) {
  fToolStop = true;
  LeavePage();
  // What was counted stays in the form's variables, for the next page and for the methods that
  // read them once the center closed.
  ShowCounts(dialog);
  if (!fSwitching) StopCountTask();
  VQzCoreApplication* application = VQzCoreApplication::Get();
  if (application && !application->IsQuitRequested() && !fSwitching && fQuitOnClose) {
    fQuitOnClose = false;  // asked once, however often the dialog tells it closes
    ShowQuickAlert(VString("AltKeyPressed_NowQuitting"), true, nullptr);
    application->RequestQuit(0, 0, nullptr);
  }
  fParameters = nullptr;
  fBase = nullptr;
  fEngine = nullptr;
  if (gCurrentPage == this) gCurrentPage = nullptr;
}

void MSC_Verify::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  // The verify page's own button: the records and indexes of the data file checked in place.
  if (GetPageNumber() == 2 && name.EqualToString(VString("b_Verify"))) {
    return RunDataTool(kMaintenanceVerifying, false, [this](std::string& why) {
      VerifyDataTools tool(fStartedWithDatabase ? std::string() : fStructureFile, fStartedWithDatabase ? std::string() : fDataFile);
      tool.SetVerifyAll(true);
      const VError err = tool.Execute(nullptr);
      if (err != VE_OK) why = tool.GetLastErrorText().ToUTF8();
      return err;
    }, "MSC_VerifyDone", "MSC_VerifyFailed");
  }
  const std::string text = name.ToUTF8(), prefix = "SecureCenter_0";
  if (text.rfind(prefix, 0) != 0 || text.size() != prefix.size() + 1) return;
  const sLONG page = text.back() - '0';
  if (page < 1 || page > kMaintenancePageCount) return;
  if (page == GetPageNumber()) return MarkCurrentPageButton(page);
  // The center shows the other page in this window once this one's dialog ended.
  LeavePage();
  fNextPage = page;
  fSwitching = true;
  dialog->Accept();
}

bool MSC_Verify::GetToolResult(VError& outResult) const {
  outResult = fToolResult;
  return fToolRan;
}

namespace {

// Files a rollback left half exchanged are neither the old data nor the new: they are put back
// before anything reads or replaces the data file, which would otherwise lose the way back.
bool DataSwapUndone(const std::string& dataFile) {
  return dataFile.empty() || RecoverDataSwap(fs::path(dataFile).parent_path().string());
}

}  // namespace

void MSC_Verify::RunDataTool(sLONG busyState, bool structure, const std::function<VError(std::string&)>& run,
                             const char* doneKey, const char* failedKey) {
  if (!DataSwapUndone(fDataFile)) {
    fToolRan = true;
    fToolResult = VE_FILE_CANNOT_RENAME;
    ShowAlert(VString(LocalizedText("MSC_RollbackRecovering", {}).c_str()), 0);
    return;
  }
  SetMaintenanceCenterBusy(busyState);
  // In maintenance mode files the center could not open again after an earlier tool are tried
  // once more: this run may have mended them.
  const bool retry = !fStartedWithDatabase && gCenterFilesLost;
  const bool reopen = (fEngine && fEngine->HasDataFile()) || retry;
  if (fEngine && fEngine->HasDataFile()) fEngine->CloseDataFile();
  // A tool replacing the structure file must not find it open here.
  const bool reopenStructure = (structure && fEngine) || (retry && !fEngine);
  if (structure && fEngine) fEngine->Close();
  // The page's thermometer follows the run, and the other processes (a backup due among them) go
  // on meanwhile; the page closing stops it.
  fToolStop = false;
  if (fDialog) fDialog->SetLongVariable(VString(kToolThermometer), 0);
  SetDataToolProgressShown([this](sLONG percent) {
    if (fDialog) {
      fDialog->SetLongVariable(VString(kToolThermometer), percent);
      fDialog->RefreshIfChanged();
    }
    YieldToScheduler();
    return !fToolStop;
  });
  std::string kept;
  const VError err = run(kept);
  SetDataToolProgressShown(nullptr);
  VError reopened = VE_OK;
  std::error_code ec;
  if (reopenStructure) {
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(fStructureFile, false, reopened);
    if (base) reopened = VE_OK;
    else if (reopened == VE_OK) reopened = VE_FILE_CANNOT_OPEN;
    fEngine = base;
    if (!fStartedWithDatabase) gCenterEngine = base;
  }
  if (reopen && fEngine && reopened == VE_OK && fs::exists(fDataFile, ec)) reopened = fEngine->OpenDataFile(fDataFile, false);
  // Without its files the center cannot read their journal: the pages that list it stay off
  // until a later tool opens them again.
  if (!fStartedWithDatabase && (reopen || reopenStructure)) gCenterFilesLost = reopened != VE_OK || !fEngine;
  fToolRan = true;
  fToolResult = err;
  SetMaintenanceCenterBusy(kMaintenanceIdle);
  // A scan the user stopped by closing the page has nothing to tell.
  const bool stoppedByClosing = fToolStop && IsDBError(err, kDBErr_Interrupted);
  // A repair that left records out says how many.
  sLONG8 before = -1, repaired = -1, skipped = 0;
  if (doneKey && std::string(doneKey) == "MSC_RepairDone") CompactDataTools::GetLastRepairCounts(before, repaired, skipped);
  if (repaired >= 0 && before > repaired) doneKey = before == 1 ? "MSC_RepairDoneLostOnly" : "MSC_RepairDoneLost";
  if (repaired >= 0 && before < 0 && skipped > 0)
    doneKey = repaired == 1 ? "MSC_RepairDoneLostAtMostOne" : "MSC_RepairDoneLostAtMost";
  // Records kept with a value cleared or cut are said too: the file no longer holds what it did.
  const sLONG8 mended = repaired >= 0 ? CompactDataTools::GetLastRepairMended() : 0;
  std::string told = stoppedByClosing ? std::string()
                     // The file is sound, another program has it: that is what is said.
                     : IsDBError(err, kDBErr_FileInUse)
                         ? LocalizedText("MSC_ToolFileInUse", {{"{error}", std::to_string(ErrorCode(err))}})
                     // The file and the run's own words, as the methods' errors give them.
                     : err != VE_OK   ? LocalizedText(failedKey, {{"{error}", std::to_string(ErrorCode(err))},
                                                                  {"{FileName}", structure ? fStructureFile : fDataFile},
                                                                  {"{Why}", kept.empty() ? GetDataToolErrorText(err) + " (error code " +
                                                                                               std::to_string(ErrorCode(err)) + ")"
                                                                                         : kept}})
                     : doneKey        ? LocalizedText(doneKey, {{"{FileName}", kept},
                                                                // The log that lists what was lost.
                                                                {"{Log}", GetDataToolLogOfFiles(fStructureFile, 3)},
                                                                {"{Lost}", std::to_string(before >= 0 ? before - repaired : skipped)},
                                                                {"{Total}", std::to_string(before)},
                                                                {"{Kept}", std::to_string(repaired)}})
                                      : std::string();
  if (err == VE_OK && !stoppedByClosing && mended > 0)
    told += " " + LocalizedText("MSC_RepairMended", {{"{Mended}", std::to_string(mended)},
                                                     {"{Log}", GetDataToolLogOfFiles(fStructureFile, 3)}});
  // A full volume is no fault of the file: what to do about it is said.
  if (!stoppedByClosing && IsDBError(err, kDBErr_DiskFull)) told += " " + LocalizedText("MSC_ToolVolumeFull", {});
  if (reopened != VE_OK)
    told += (told.empty() ? "" : " ") + LocalizedText("MSC_RollbackReopenFailed", {{"{FileName}", reopenStructure && !fEngine ? fStructureFile : fDataFile},
                                                             {"{error}", std::to_string(ErrorCode(reopened))}});
  if (!told.empty()) ShowAlert(VString(told.c_str()), 0);
}

bool MSC_Verify::RestartForTool() {
  if (!fStartedWithDatabase) return false;
  RequestMaintenanceRestart(GetPageNumber(), nullptr);
  return true;
}

namespace {

// The data file, or the structure file with `structure`, compacted or repaired in place; where
// the old one is kept goes to `outKept`.
// `extra`: the options of a recovery by tags.
VError CompactOrRepair(const std::string& structureFile, const std::string& dataFile, bool structure, bool repair,
                       std::string& outKept, sLONG extra = 0) {
  std::string data = dataFile;
  sLONG options = (repair ? CompactDataTools::kOptionRepair : 0) | extra;
  if (structure) options |= CompactDataTools::kOptionStructure;
  std::string archive = fs::path(structureFile).parent_path().string();
  const bool scanOnly = extra & CompactDataTools::kOptionScanOnly;
  std::string why;
  const VError err = CompactDataFile(structureFile, data, scanOnly ? nullptr : &archive, options, VString(), nullptr, &why);
  outKept = err != VE_OK ? why : scanOnly ? std::string() : archive;
  return err;
}

}  // namespace

void MSC_Compact::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  const std::string text = name.ToUTF8();
  const bool data = text == "DT_CompactDataFileBasic" || text == "DT_CompactDataFileAdvanced";
  const bool structure = text == "DT_CompactStructureFileBasic" || text == "DT_CompactStructureFileAdvanced";
  if (!data && !structure) return MSC_Verify::ObjectClicked(dialog, number, name);
  // The running application's files cannot be compacted under it.
  if (RestartForTool()) return;
  RunDataTool(kMaintenanceCompacting, structure, [this, structure](std::string& kept) {
    return CompactOrRepair(fStructureFile, fDataFile, structure, false, kept);
  }, "MSC_CompactDone", "MSC_CompactFailed");
}

MSC_Repair::MSC_Repair(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile)
    : MSC_Verify(startedWithDatabase, structureFile, dataFile) {}

MSC_Repair::~MSC_Repair() = default;

namespace {

struct RepairColumn {
  const char* name;
  uint8_t kind;
};
// The rows of the data tables found, and the tables offered as their targets.
constexpr RepairColumn kRepairRows[] = {
    {"DT_X_TagTableNames", VT_ARRAY_UNITEXT},     {"DT_X_TagTableIDs", VT_ARRAY_LONGINT},
    {"DT_W_TagExpectedRecords", VT_ARRAY_LONGINT}, {"DT_W_TagXMLRecords", VT_ARRAY_UNITEXT},
    {"DT_W_TagFoundRecords", VT_ARRAY_LONGINT},   {"DT_W_TagPercentRecords", VT_ARRAY_REAL},
    {"DT_X_TagRecoverRecords", VT_ARRAY_LONGINT}, {"DT_X_TagTableOrder", VT_ARRAY_LONGINT},
};
constexpr RepairColumn kRepairTargets[] = {{"DT_W_TagTableNames", VT_ARRAY_UNITEXT}, {"DT_W_TagTableIDs", VT_ARRAY_LONGINT}};

sLONG LongOf(const VValueBag& bag, const char* name) {
  sLONG value = -1;
  return bag.GetLong(VString(name), value) ? value : -1;
}

sLONG LongElement(VQzDialog* dialog, const char* name, sLONG index) {
  sLONG value = 0;
  if (VRefPtr<VDataSource_variable> variable = FormVariable(dialog, name)) VDataSource_array(variable.Get()).GetLongElement(index, &value);
  return value;
}

}  // namespace

void MSC_Repair::DialogCreated(VQzDialog* dialog) {
  MSC_Verify::DialogCreated(dialog);
  for (const auto& column : kRepairRows) FillArray(dialog, column.name, column.kind, [](VDataSource_array&) {});
  for (const auto& column : kRepairTargets) FillArray(dialog, column.name, column.kind, [](VDataSource_array&) {});
}

void MSC_Repair::DropMatching() {
  fMatchingHandle = 0;
  fDataTables = nullptr;
  if (!fDialog) return;
  for (const auto& column : kRepairRows) FillArray(fDialog, column.name, column.kind, [](VDataSource_array&) {});
  for (const auto& column : kRepairTargets) FillArray(fDialog, column.name, column.kind, [](VDataSource_array&) {});
}

void MSC_Repair::LoadDataTables(const VValueBag& bag, CDBQzBase* base) {
  fDataTables = VRefPtr<VBagArray>::Adopt(new VBagArray());
  if (!fDialog) return;
  for (const auto& column : kRepairRows) FillArray(fDialog, column.name, column.kind, [](VDataSource_array&) {});
  const VString tableElement("datatable"), missingElement("missing_datatable");
  const VIndex count = bag.GetElementsCount(tableElement);
  if (count == 0) return;
  std::vector<const VValueBag*> listed;
  for (VIndex i = 1; i <= count; ++i) {
    const VValueBag* table = bag.GetElement(tableElement, i);
    if (table && LongOf(*table, "records_count") > 0) {
      listed.push_back(table);
      fDataTables->AddTail(const_cast<VValueBag*>(table));
    }
  }
  auto column = [&](const char* name, uint8_t kind, const std::function<void(VDataSource_array&, const VValueBag&)>& add) {
    FillArray(fDialog, name, kind, [&](VDataSource_array& array) {
      for (const VValueBag* table : listed) add(array, *table);
    });
  };
  column("DT_X_TagTableNames", VT_ARRAY_UNITEXT, [](VDataSource_array& a, const VValueBag& t) {
    VString name;
    t.GetString(VString("table_name"), name);
    a.AppendText(name);
  });
  column("DT_X_TagTableIDs", VT_ARRAY_LONGINT, [](VDataSource_array& a, const VValueBag& t) { a.AppendLong(LongOf(t, "table_num")); });
  for (const char* name : {"DT_W_TagExpectedRecords", "DT_W_TagFoundRecords"})
    column(name, VT_ARRAY_LONGINT, [](VDataSource_array& a, const VValueBag& t) { a.AppendLong(LongOf(t, "records_count")); });
  // Found over expected, in hundredths of a percent: all of them, as the analysis counts both.
  column("DT_W_TagPercentRecords", VT_ARRAY_REAL, [](VDataSource_array& a, const VValueBag&) { a.AppendReal(10000); });
  // A hidden column: it moves with the rows when the user sorts them, so each row keeps its data table.
  FillArray(fDialog, "DT_X_TagTableOrder", VT_ARRAY_LONGINT, [&](VDataSource_array& a) {
    for (size_t i = 1; i <= listed.size(); ++i) a.AppendLong(sLONG(i));
  });
  column("DT_X_TagRecoverRecords", VT_ARRAY_LONGINT,
         [](VDataSource_array& a, const VValueBag& t) { a.AppendLong(LongOf(t, "table_num") != 0 ? 1 : 0); });
  column("DT_W_TagXMLRecords", VT_ARRAY_UNITEXT, [&](VDataSource_array& a, const VValueBag& t) {
    VString xml;
    for (VIndex m = 1; m <= bag.GetElementsCount(missingElement); ++m) {
      const VValueBag* missing = bag.GetElement(missingElement, m);
      if (!missing || LongOf(*missing, "datatable_num") != LongOf(t, "datatable_num")) continue;
      VString dump("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
      if (missing->DumpXML(dump, VString("foundrecords"), true) == VE_OK) xml = dump;
      break;
    }
    a.AppendText(xml);
  });
  // The tables of the structure, offered as the rows' targets.
  std::vector<std::pair<VString, sLONG>> targets;
  for (sLONG n = 1; base && n <= base->CountTables(); ++n)
    if (VRefPtr<CDBQzTable> table = base->RetainTable(n); table && !table->IsDeleted()) targets.emplace_back(table->GetName(), n);
  FillArray(fDialog, "DT_W_TagTableNames", VT_ARRAY_UNITEXT, [&](VDataSource_array& a) {
    for (const auto& target : targets) a.AppendText(target.first);
  });
  FillArray(fDialog, "DT_W_TagTableIDs", VT_ARRAY_LONGINT, [&](VDataSource_array& a) {
    for (const auto& target : targets) a.AppendLong(target.second);
  });
}

void MSC_Repair::BuildTableMatching(VValueBag& bag) const {
  if (!fDialog) return;
  VRefPtr<VDataSource_variable> ids = FormVariable(fDialog, "DT_X_TagTableIDs");
  const sLONG rows = ids ? VDataSource_array(ids.Get()).GetCount() : 0;
  for (sLONG i = 1; i <= rows; ++i) {
    VValueBag* matching = bag.AddElement(VString("matching_datatable"));
    matching->SetLong(VString("table_num"), LongElement(fDialog, "DT_X_TagRecoverRecords", i) > 0 ? LongElement(fDialog, "DT_X_TagTableIDs", i) : -1);
    // The row's data table, wherever the form's sort put the row.
    const sLONG order = LongElement(fDialog, "DT_X_TagTableOrder", i);
    const VValueBag* table = fDataTables && order >= 1 && order <= fDataTables->GetCount() ? fDataTables->GetNth(order) : nullptr;
    matching->SetLong(VString("datatable_num"), table ? LongOf(*table, "datatable_num") : -1);
  }
}

const char* MSC_Repair::MatchingProblem() const {
  if (!fDialog) return nullptr;
  VValueBag answer;
  BuildTableMatching(answer);
  std::vector<sLONG> live;
  if (VRefPtr<VDataSource_variable> targets = FormVariable(fDialog, "DT_W_TagTableIDs"))
    for (sLONG i = 1; i <= VDataSource_array(targets.Get()).GetCount(); ++i) live.push_back(LongElement(fDialog, "DT_W_TagTableIDs", i));
  std::vector<sLONG> used;
  for (VIndex i = 1; i <= answer.GetElementsCount(VString("matching_datatable")); ++i) {
    sLONG table = -1;
    answer.GetElement(VString("matching_datatable"), i)->GetLong(VString("table_num"), table);
    if (table < 0) continue;  // left out
    if (std::find(live.begin(), live.end(), table) == live.end()) return "MSC_RepairNoSuchTable";
    // Record numbers of two data tables collide in one table: one of each pair would be lost.
    if (std::find(used.begin(), used.end(), table) != used.end()) return "MSC_RepairTableTwice";
    used.push_back(table);
  }
  return nullptr;
}

void MSC_Repair::RepairStarted() {
  fCloseBoxMethod = VString("DT_Repair_OnClose");
  fRepairRunning = true;
}

void MSC_Repair::RepairEnded() {
  fCloseBoxMethod.Clear();
  fRepairRunning = false;
}

void MSC_Repair::CloseBoxClicked(VQzDialog*) {
  if (fCloseBoxMethod.EqualToString(VString("DT_Repair_OnClose"))) fToolStop = true;
}

void MSC_Repair::DialogClosing(VQzDialog* dialog) {
  // An analysis no repair uses any more is let go of in the engine with the page.
  if (fMatchingHandle && !fRepairRunning) {
    VError err = VE_OK;
    if (VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(fStructureFile, false, err)) {
      base->ReleaseDataTableMatching(fMatchingHandle);
      base->Close();
    }
    fMatchingHandle = 0;
  }
  fDataTables = nullptr;
  MSC_Verify::DialogClosing(dialog);
}

void MSC_Repair::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  const bool data = name.EqualToString(VString("DT_RepairData")), structure = name.EqualToString(VString("DT_RepairStructure"));
  // The data tables of the damaged file listed for the user to match with the structure's.
  const bool scan = name.EqualToString(VString("DT_RepairScanTables"));
  if (!data && !structure && !scan) return MSC_Verify::ObjectClicked(dialog, number, name);
  if (data && fMatchingHandle)
    if (const char* problem = MatchingProblem()) {
      ShowAlert(VString(LocalizedText(problem, {}).c_str()), 0);
      return;
    }
  if (RestartForTool()) return;
  // Once the data tables were listed, the repair recovers the records as they were matched.
  const sLONG extra = scan ? CompactDataTools::kOptionHeaderScan | CompactDataTools::kOptionScanOnly
                      : data && fMatchingHandle ? CompactDataTools::kOptionHeaderScan
                                                : 0;
  RunDataTool(kMaintenanceRepairing, structure, [this, structure, extra](std::string& kept) {
    return CompactOrRepair(fStructureFile, fDataFile, structure, true, kept, extra);
  }, scan ? nullptr : "MSC_RepairDone", "MSC_RepairFailed");
}

void MSC_Verify::SetPageButtonEnabled(sLONG page, bool enabled) {
  if (fDialog) fDialog->SetObjectEnabled(VString(MaintenancePageName(page).c_str()), true, enabled);
}

void MSC_Verify::MarkCurrentPageButton(sLONG page) {
  if (!fDialog) return;
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) fDialog->SetLongVariable(VString(MaintenancePageName(n).c_str()), n == page ? 1 : 0);
}

void MSC_Verify::ApplyPageButtonState(sLONG state) {
  if (state == kMaintenanceReapplyState) state = GetMaintenanceCenterBusy();
  if (state < kMaintenanceIdle || state > kMaintenanceAnalysing) return;
  VQzDatabase* host = fStartedWithDatabase ? VQzDatabase::GetCurrentDatabase() : nullptr;
  CDBQzBase* engine = host ? host->GetEngineDatabase() : nullptr;
  const bool hasJournal = engine && !engine->GetJournalPath().empty();
  std::error_code ec;
  const bool hasData = !fDataFile.empty() && fs::exists(fDataFile, ec);
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) {
    bool enabled;
    if (state != kMaintenanceIdle)
      enabled = n == kRunningPage[state];
    else if (host && host->IsRemote())
      enabled = n == 1;
    else if (fStartedWithDatabase)
      enabled = (n != 5 && n != 7) || hasJournal;
    else
      enabled = n != 3 && (n != 7 || hasData) && !(gCenterFilesLost && (n == 5 || n == 7));
    SetPageButtonEnabled(n, enabled);
  }
}

void MSC_Verify::InitPageVariables() {
  fDialog->SetBooleanVariable(VString("DT_StuffInited"), true);
  FillArray(fDialog, "DT_SaveValues", VT_ARRAY_UNITEXT, [this](VDataSource_array& array) {
    for (const VString& value : fSavedValues) array.AppendText(value);
  });
  fDialog->SetTextVariable(VString("DT_W_Action"), VString(fRequestedAction.c_str()));
  FillFileRows();
  fDialog->SetLongVariable(VString("DT_W_Start"), fStartedWithDatabase ? 1 : 0);
  FillStructureMap();
  fBase = nullptr;
}

void MSC_Verify::FillFileRows() {
  // The structure, the data file, their index files and the logs folder, each with its kind;
  // a file that does not exist counts 0 bytes.
  const fs::path structure(fStructureFile), data(fDataFile);
  const std::vector<std::pair<std::string, sLONG>> rows = {
      {fStructureFile, 2},
      {fDataFile, 1},
      {fs::path(structure).replace_extension(".QzIndy").string(), 4},
      {fDataFile.empty() ? std::string() : fs::path(data).replace_extension(".QzIndx").string(), 3},
      {(structure.parent_path() / "Logs").string(), 5},
  };
  FillArray(fDialog, "DT_W_Path", VT_ARRAY_UNITEXT, [&](VDataSource_array& array) {
    for (const auto& row : rows) array.AppendText(VString(row.first.c_str()));
  });
  FillArray(fDialog, "DT_W_PathType", VT_ARRAY_LONGINT, [&](VDataSource_array& array) {
    for (const auto& row : rows) array.AppendLong(row.second);
  });
  FillArray(fDialog, "DT_W_FileSize", VT_ARRAY_REAL, [&](VDataSource_array& array) {
    for (const auto& row : rows) array.AppendReal(row.second == 5 ? 0 : double(FileSizeOrZero(row.first)));
  });
  fDialog->SetTextVariable(VString("DT_Path"), VString(fStructureFile.c_str()));
  FillArray(fDialog, "DT_W_FileSizeUsed", VT_ARRAY_REAL, [](VDataSource_array& array) {
    for (int i = 0; i < 4; ++i) array.AppendReal(0);
  });
}

void MSC_Verify::FillStructureMap() {
  // The tables that exist (a deleted one is not listed), their records -1 until counted.
  std::vector<VRefPtr<CDBQzTable>> tables;
  for (sLONG n = 1; fBase && n <= fBase->CountTables(); ++n)
    if (VRefPtr<CDBQzTable> table = fBase->RetainTable(n); table && !table->IsDeleted()) tables.push_back(table);
  std::vector<sLONG> numbers;
  for (const auto& table : tables) numbers.push_back(table->GetNumber());
  // Counted beside the window, only for the running application's data file.
  if (fCountRecords && fBase && fBase->HasDataFile() && !fCountTask) {
    fCountTask = VRefPtr<VCountRecordsTask>::Adopt(new VCountRecordsTask(fBase.Get(), numbers));
    fCountTask->Run();
  }
  FillArray(fDialog, "DT_W_TableIDs", VT_ARRAY_LONGINT, [&](VDataSource_array& array) {
    for (sLONG number : numbers) array.AppendLong(number);
  });
  FillArray(fDialog, "DT_W_TableNames", VT_ARRAY_UNITEXT, [&](VDataSource_array& array) {
    for (const auto& table : tables) array.AppendText(table->GetName());
  });
  FillArray(fDialog, "DT_W_TableRecords", VT_ARRAY_LONGINT, [&](VDataSource_array& array) {
    for (size_t i = 0; i < tables.size(); ++i) array.AppendLong(-1);
  });
}

void MSC_Verify::TakeOverCountTask(VCountRecordsTask* task) {
  fCountTask.Set(task);
  if (task) task->SetShown(false);  // this page shows the results once more
}

void MSC_Verify::TimerFired(VQzDialog* dialog) {
  const sLONG page = GetPageNumber();
  if (page == 1 || page == 2 || page == 4 || page == 8) ShowCounts(dialog);
}

void MSC_Verify::ShowCounts(VQzDialog* dialog) {
  if (!fCountTask || fCountTask->IsShown()) return;
  std::map<sLONG, sLONG8> counts;
  const bool done = fCountTask->CopyCounts(counts);
  VRefPtr<VDataSource_variable> ids = FormVariable(dialog, "DT_W_TableIDs");
  VRefPtr<VDataSource_variable> records = FormVariable(dialog, "DT_W_TableRecords");
  VDataSource_array idArray(ids.Get()), recordArray(records.Get());
  for (sLONG i = 1; i <= idArray.GetCount() && i <= recordArray.GetCount(); ++i) {
    sLONG number = 0;
    idArray.GetLongElement(i, &number);
    // The form's counts are longints: a larger table shows the largest.
    if (auto found = counts.find(number); found != counts.end())
      recordArray.SetLongElement(i, sLONG(std::min<sLONG8>(found->second, 0x7FFFFFFF)));
  }
  recordArray.Commit();
  if (!done) return;
  VCountRecordsTask::FileInfo info{};
  fCountTask->GetFileInfo(info);
  // Used sizes in the order of the file rows: structure, data, structure index, data index.
  FillArray(dialog, "DT_W_FileSizeUsed", VT_ARRAY_REAL, [&](VDataSource_array& array) {
    for (int group : {1, 0, 3, 2}) array.AppendReal(double(info[size_t(group) * 2 + 1]));
  });
  fCountTask->SetShown(true);
}

void MSC_Verify::StopCountTask() {
  if (!fCountTask) return;
  fCountTask->StopAndWait(kTaskStopMilliseconds);
  fCountTask = nullptr;
}

// --- the information page ---------------------------------------------------------------------

std::string LastToolResultText(sLONG status, const VTime& time) {
  const bool canceled = (status & kToolResultCanceled) != 0;
  const sLONG result = status & ~kToolResultCanceled;
  std::string text = LocalizedText(("MSC_ToolResult" + std::to_string(result)).c_str(), {});
  if (canceled) text += " " + LocalizedText("MSC_ToolResultCanceled", {});
  if (result == kToolResultNone || result == kToolResultUnreadable) return text;
  VString date, clock;
  FormatDateAndTime(time, date, clock);
  return date.ToUTF8() + " " + clock.ToUTF8() + ": " + text;
}

void MSC_Information::DialogOpened(VQzDialog* dialog) {
  MSC_Verify::DialogOpened(dialog);
  const VString tagsName("DT_ToolbarTags");
  const sLONG tags = dialog->GetLongVariable(tagsName);
  dialog->SetLongVariable(tagsName, GetBackupStatus() != 0 ? (tags | 8) : (tags & ~sLONG(8)));
  // The logs of the running application's data tools, or in maintenance mode those of the runs
  // on the files themselves.
  VQzDatabase* host = fStartedWithDatabase ? VQzDatabase::GetCurrentDatabase() : nullptr;
  for (const auto& [kind, variable] : {std::pair<sLONG, const char*>{1, "DT_W_LastVerify"}, {2, "DT_W_LastCompact"}}) {
    VTime time;
    sLONG status = kToolResultNone;
    if (host)
      ReadLastToolResult(*host, kind, time, status);
    else if (!fStartedWithDatabase)
      ReadLastToolResultOfLog(GetDataToolLogOfFiles(fStructureFile, kind), !fDataFile.empty(), kind, time, status);
    dialog->SetTextVariable(VString(variable), VString(LastToolResultText(status, time).c_str()));
  }
}

// --- the backup page --------------------------------------------------------------------------

void MSC_Backup::DialogCreated(VQzDialog* dialog) {
  MSC_Verify::DialogCreated(dialog);
  FillArray(dialog, "BAK_C_sca_ContentName", VT_ARRAY_UNITEXT, [](VDataSource_array&) {});
}

namespace {

// The free space and the capacity of the volume holding `folder` (the nearest folder of the path
// that exists): -1 each when it cannot be told.
void VolumeSpace(const std::string& folder, sLONG8& outFree, sLONG8& outCapacity) {
  outFree = outCapacity = -1;
  if (folder.empty()) return;
  std::error_code ec;
  fs::path existing = fs::absolute(folder, ec);
  while (!existing.empty() && !fs::exists(existing, ec) && existing != existing.root_path()) existing = existing.parent_path();
  const fs::space_info space = fs::space(existing, ec);
  if (ec) return;
  outFree = space.available == static_cast<uintmax_t>(-1) ? -1 : sLONG8(space.available);
  outCapacity = space.capacity == static_cast<uintmax_t>(-1) ? -1 : sLONG8(space.capacity);
}

}  // namespace

void MSC_Backup::DialogOpened(VQzDialog* dialog) {
  MSC_Verify::DialogOpened(dialog);
  dialog->SetObjectVisible(VString(kBackupThermometer), false, false);
  ShowBackupSettings(dialog);
}

void MSC_Backup::ShowBackupProgress(bool determinate) {
  fDeterminate = determinate;
  if (!determinate) fProgress = -1;
}

void MSC_Backup::ShowBackupSettings(VQzDialog* dialog) {
  VQzDatabase* host = fStartedWithDatabase ? VQzDatabase::GetCurrentDatabase() : nullptr;
  // In maintenance mode the files the center was opened on have their settings beside them.
  if (!host && fStructureFile.empty()) return;
  const VBackupSettings settings = host ? GetDatabaseBackupSettings(*host) : GetFilesBackupSettings(fStructureFile, fDataFile);
  auto text = [dialog](const char* name, const std::string& value) { dialog->SetTextVariable(VString(name), VString(value.c_str())); };
  text("BAK_C_txt_DestFolderBK", settings.destinationFolder);
  sLONG8 free = -1, capacity = -1;
  VolumeSpace(settings.destinationFolder, free, capacity);
  const std::string unit = " " + IndexedString(3010, 3).ToUTF8();
  text("BAK_C_txt_UsedSize", free >= 0 && capacity >= free ? std::to_string(capacity - free) + unit : "???");
  text("BAK_C_txt_FreeSize", free >= 0 ? std::to_string(free) + unit : "???");
  const sWORD status = GetBackupStatus();
  text("txt_LastBkStatusNr", status > 0 ? std::to_string(status) : std::string());
  text("txt_LastBkStatusExpl", settings.backupNumber != 0 || status != 0 ? GetBackupStatusText(status) : std::string());
  VString date, clock;
  if (settings.backupNumber != 0) FormatDateAndTime(settings.lastBackupTime, date, clock);
  dialog->SetTextVariable(VString("BAK_C_txt_LastDate"), date);
  dialog->SetTextVariable(VString("BAK_C_txt_LastTime"), clock);
  date.Clear();
  clock.Clear();
  if (settings.frequency != 0)
    FormatDateAndTime(TimeOfWallClock(ComputeNextBackupTime(settings, GetBackupScheduler().GetReferenceTime(), 0)), date, clock);
  dialog->SetTextVariable(VString("txt_NextSaveDate"), date);
  dialog->SetTextVariable(VString("txt_NextSaveTime"), clock);
  FillArray(dialog, "BAK_C_ContentName", VT_ARRAY_UNITEXT, [&](VDataSource_array& array) {
    for (const std::string& attachment : settings.attachments) array.AppendText(VString(attachment.c_str()));
  });
}

void MSC_Backup::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  // The settings are edited with the database's settings: the page shows what they say now.
  if (name.EqualToString(VString("BAK_C_b_Prefs"))) return ShowBackupSettings(dialog);
  if (!name.EqualToString(VString("BAK_C_b_Backup"))) return MSC_Verify::ObjectClicked(dialog, number, name);
  // During the backup the button stops it, at its next step.
  if (GetBackupProcessNumber() > 0) {
    fStopRequest = true;
    return;
  }
  VQzDatabase* host = fStartedWithDatabase ? VQzDatabase::GetCurrentDatabase() : nullptr;
  if (IsBackupRunning()) return;
  if (!host) {
    // Maintenance mode: no application to run a backup process in; the page's own process backs
    // up the files it shows, and says how it ended when that is not a success.
    if (fStartedWithDatabase || !fEngine || !fEngine->HasDataFile()) return;
    fStopRequest = false;
    const sWORD status = RunFilesBackup(*fEngine, fStructureFile);
    if (status != kBackupOK) ShowAlert(VString(GetBackupStatusText(status).c_str()), 0);
    return ShowBackupSettings(dialog);
  }
  fStopRequest = false;
  fDeterminate = true;
  fProgress = 0;
  if (StartBackupProcess() <= 0) return ShowAlert(VString(LocalizedText("MSC_BackupNotStarted", {}).c_str()), 0);
  fStarted = true;
  dialog->SetObjectTitle(VString("BAK_C_b_Backup"), false, IndexedString(1065, 4));
  dialog->SetLongVariable(VString(kBackupThermometer), 0);
  dialog->SetObjectVisible(VString(kBackupThermometer), false, true);
  dialog->SetObjectEnabled(VString("BAK_C_b_Prefs"), false, false);
  dialog->SetTickPeriod(kTimerTicks);
}

void MSC_Backup::TimerFired(VQzDialog* dialog) {
  // A stop is for the backup it was asked during: the next ones, scheduled ones too, go ahead.
  if (GetBackupProcessNumber() <= 0) fStopRequest = false;
  if (!fStarted) return;
  dialog->SetLongVariable(VString(kBackupThermometer), std::max<sLONG>(fProgress, 0));
  if (GetBackupProcessNumber() > 0) return;
  // Ended: the page as before the backup, with what the backup left.
  fStarted = false;
  dialog->SetObjectTitle(VString("BAK_C_b_Backup"), false, IndexedString(3100, 8));
  dialog->SetTickPeriod(0);
  dialog->SetObjectVisible(VString(kBackupThermometer), false, false);
  dialog->SetObjectEnabled(VString("BAK_C_b_Prefs"), false, true);
  ShowBackupSettings(dialog);
}

namespace {

// A page's run that keeps its process number until it ends: the number still there with no
// process behind it means the process was disposed of before the run began.
bool ProcessEndedBeforeItRan(sLONG process) { return process > 0 && !ProcessExists(process); }

}  // namespace

// --- the restore page -------------------------------------------------------------------------

namespace {

const char* const kRestoreThermometer = "BAK_C_the_ThermoRe";
const char* const kRestoreList = "BAK_X_Backup_list";
const char* const kRestoreListBox = "BAK_X_Backup_list_LB";
const char* const kRestoreContents = "BAK_C_ContentName";
const char* const kRestoreChecks = "BAK_C_ContentSel";
const char* const kRestoreDestination = "BAK_C_txt_DestFolderRe";

bool IsRestoreProcessRunning() { return GetRestoreProcessNumber() > 0 && ProcessExists(GetRestoreProcessNumber()); }

// The restore page shown now: a restore run reaches the page only through it.
MSC_Restore* ShownRestorePage() {
  return gCurrentPage && gCurrentPage->GetDialog() ? dynamic_cast<MSC_Restore*>(gCurrentPage) : nullptr;
}

void RunPageRestore(VBackupRestoreTaskParam* param) {
  RunRestore(*param);  // clears the process number at its end
  SetMaintenanceCenterBusy(kMaintenanceIdle);
  param->Release();  // the run's reference
}

void RestorePageProcessEntry(taskuser* record) {
  SetRestoreProcessNumber(CurrentProcessNumber());
  RunPageRestore(static_cast<VBackupRestoreTaskParam*>(record->GetEntryData()));
}

// When the file was made (its last change where the file system keeps no birth time).
VTime FileCreationTime(const std::string& path) {
  VTime time;
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
    const auto& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    time.FromUnixMilliseconds(sLONG8(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000);
  }
  return time;
}

void AppendBoolean(VDataSource_array& array, bool value) {
  ValueCell cell{};
  cell.type = VT_BOOLEAN;
  cell.u.boolean = value ? 1 : 0;
  array.AppendValueCell(&cell);
}

}  // namespace

void MSC_Restore::DialogOpened(VQzDialog* dialog) {
  MSC_Verify::DialogOpened(dialog);
  dialog->SetObjectVisible(VString(kRestoreThermometer), false, false);
  FillBackupList(dialog);
  ShowSelectedBackup(dialog);
  ShowRestoreDestination(dialog);
  // A restore started before this page showed: the page follows it.
  if (IsRestoreProcessRunning()) RestoreStarted(dialog);
}

void MSC_Restore::FillBackupList(VQzDialog* dialog) {
  std::vector<std::string> archives, structures, data;
  VQzDatabase* host = fStartedWithDatabase ? VQzDatabase::GetCurrentDatabase() : nullptr;
  if (host) {
    if (const VPreferences* preferences = host->GetUserPreferences()) GetBackupCompletions(*preferences, archives, structures, data);
  } else {
    // No application runs: the preferences it keeps for these files, read as its open reads
    // them, then the backup the data themselves name (listed once).
    if (fParameters) {
      auto files = VRefPtr<VQzDatabase_application_impl>::Adopt(new VQzDatabase_application_impl(fParameters.Get(), false, false));
      if (files->CreateUserPreferences() && files->GetUserPreferences())
        GetBackupCompletions(*files->GetUserPreferences(), archives, structures, data);
    }
    if (const std::string last = RollbackSourcesOfFiles(fEngine.Get(), fStructureFile, fDataFile).lastBackup; !last.empty()) {
      archives.push_back(last);
      structures.push_back(fStructureFile);
      data.push_back(fDataFile);
    }
  }
  const bool withoutData = fDataFile.empty();
  const fs::path reference = fs::path(withoutData ? fStructureFile : fDataFile).lexically_normal();
  fArchives.clear();
  std::error_code ec;
  for (size_t i = 0; i < archives.size() && i < structures.size() && i < data.size(); ++i) {
    const std::string& archive = archives[i];
    if (fs::path(withoutData ? structures[i] : data[i]).lexically_normal() != reference || archive.empty() ||
        !fs::is_regular_file(archive, ec) || std::find(fArchives.begin(), fArchives.end(), archive) != fArchives.end())
      continue;
    fArchives.push_back(archive);
  }
  FillArray(dialog, kRestoreList, VT_ARRAY_UNITEXT, [this](VDataSource_array& array) {
    for (const std::string& archive : fArchives) array.AppendText(VString(fs::path(archive).filename().string().c_str()));
  });
  SelectBackup(dialog, 0);
}

void MSC_Restore::SelectBackup(VQzDialog* dialog, sLONG element) {
  if (element < 0 || size_t(element) > fArchives.size()) element = 0;
  FillArray(dialog, kRestoreListBox, VT_ARRAY_BOOLEAN, [&](VDataSource_array& array) {
    for (size_t i = 1; i <= fArchives.size(); ++i) AppendBoolean(array, sLONG(i) == element);
  });
  if (VRefPtr<VDataSource_variable> list = FormVariable(dialog, kRestoreList)) {
    VDataSource_array array(list.Get());
    array.SetSelectedElement(sWORD(element));
    array.Commit();
  }
}

void MSC_Restore::ShowSelectedBackup(VQzDialog* dialog) {
  sLONG selected = 0;
  if (VRefPtr<VDataSource_variable> rows = FormVariable(dialog, kRestoreListBox)) {
    VDataSource_array array(rows.Get());
    for (sLONG i = 1; i <= array.GetCount() && selected == 0; ++i) {
      bool on = false;
      if (array.GetBooleanElement(i, &on) == 0 && on) selected = i;
    }
  }
  std::vector<std::string> entries;
  std::string path, when;
  if (selected > 0 && size_t(selected) <= fArchives.size()) {
    path = fArchives[size_t(selected - 1)];
    VString date, clock;
    FormatDateAndTime(FileCreationTime(path), date, clock);
    when = date.ToUTF8() + " " + clock.ToUTF8();
    // An archive whose catalog cannot be read lists nothing; its restore says why.
    VArchiveUnStreamWrapper reader;
    reader.SetSourceFile(path);
    if (reader.ProceedCatalog() == VE_OK) entries = ListRestoreEntries(reader.GetCatalog());
  }
  FillArray(dialog, kRestoreChecks, VT_ARRAY_BOOLEAN, [&](VDataSource_array& array) {
    for (size_t i = 0; i < entries.size(); ++i) AppendBoolean(array, true);
  });
  FillArray(dialog, kRestoreContents, VT_ARRAY_UNITEXT, [&](VDataSource_array& array) {
    for (const std::string& entry : entries) array.AppendText(VString(entry.c_str()));
  });
  dialog->SetTextVariable(VString("BAK_C_txt_Path"), VString(path.c_str()));
  dialog->SetTextVariable(VString("BAK_C_txt_DateTime"), VString(when.c_str()));
  for (const char* button : {"BAK_C_b_View", "BAK_C_b_Restore", "BAK_C_b_CheckAll", "BAK_C_b_UncheckAll"})
    dialog->SetObjectEnabled(VString(button), false, !path.empty());
}

std::string MSC_Restore::GetSelectedArchive(VQzDialog* dialog) const {
  VString path;
  dialog->GetTextVariable(VString("BAK_C_txt_Path"), path);
  return path.ToUTF8();
}

void MSC_Restore::ShowRestoreDestination(VQzDialog* dialog) {
  const std::string archive = GetSelectedArchive(dialog);
  std::string destination;
  if (!archive.empty()) {
    fs::path folder = fs::path(fDataFile.empty() ? fStructureFile : fDataFile).parent_path();
    if (folder.has_parent_path() && folder != folder.root_path()) folder = folder.parent_path();
    destination = (folder / fs::path(archive).stem()).string() + "/";
  }
  dialog->SetTextVariable(VString(kRestoreDestination), VString(destination.c_str()));
}

void MSC_Restore::BrowseArchive(VQzDialog* dialog, const std::string& archive) {
  if (archive.empty()) return;
  auto found = std::find(fArchives.begin(), fArchives.end(), archive);
  if (found == fArchives.end()) {
    fArchives.push_back(archive);
    FillArray(dialog, kRestoreList, VT_ARRAY_UNITEXT, [this](VDataSource_array& array) {
      for (const std::string& path : fArchives) array.AppendText(VString(fs::path(path).filename().string().c_str()));
    });
    found = fArchives.end() - 1;
  }
  SelectBackup(dialog, sLONG(found - fArchives.begin()) + 1);
  ShowSelectedBackup(dialog);
  ShowRestoreDestination(dialog);
}

void MSC_Restore::RestoreStarted(VQzDialog* dialog) {
  fProgress = 0;
  if (!fShowing) dialog->GetObjectTitle(VString("BAK_C_b_Restore"), false, fRestoreTitle);
  fShowing = true;
  dialog->SetObjectTitle(VString("BAK_C_b_Restore"), false, IndexedString(1065, 4));
  dialog->SetLongVariable(VString(kRestoreThermometer), 0);
  dialog->SetObjectVisible(VString(kRestoreThermometer), false, true);
  dialog->SetTickPeriod(kTimerTicks);
}

void MSC_Restore::NoteRestoreProcessGone() {
  if (fRun && ProcessEndedBeforeItRan(GetRestoreProcessNumber())) {
    SetRestoreProcessNumber(0);
    SetMaintenanceCenterBusy(kMaintenanceIdle);
    fRun->Release();  // the run's reference, which it never took over
  }
  if (!IsRestoreProcessRunning()) fRun = nullptr;
}

void MSC_Restore::DialogClosing(VQzDialog* dialog) {
  // A restore under way is let finish before the page goes: a center that quits the program on
  // closing would otherwise end it half way without a word.
  while (IsRestoreProcessRunning() && !VTask::GetCurrent()->IsDying()) {
    NoteRestoreProcessGone();
    YieldToScheduler();
  }
  NoteRestoreProcessGone();
  MSC_Verify::DialogClosing(dialog);
}

void MSC_Restore::TimerFired(VQzDialog* dialog) {
  if (!fShowing) return;
  dialog->SetLongVariable(VString(kRestoreThermometer), std::max<sLONG>(fProgress, 0));
  NoteRestoreProcessGone();
  if (IsRestoreProcessRunning()) return;
  fShowing = false;
  fStopRequest = false;  // for the run it was asked during only
  dialog->SetObjectVisible(VString(kRestoreThermometer), false, false);
  dialog->SetObjectTitle(VString("BAK_C_b_Restore"), false, fRestoreTitle);
  dialog->SetTickPeriod(0);
}

void MSC_Restore::StartRestore(VQzDialog* dialog) {
  const std::string archive = GetSelectedArchive(dialog);
  VString destination;
  dialog->GetTextVariable(VString(kRestoreDestination), destination);
  if (archive.empty() || destination.IsEmpty()) return;
  // A relative folder would land beside wherever the program was started from.
  if (!fs::path(destination.ToUTF8()).is_absolute())
    return ShowAlert(VString(LocalizedText("MSC_RestoreDestinationNotAbsolute", {}).c_str()), 0);
  fStopRequest = false;
  auto param = VRefPtr<VBackupRestoreTaskParam>::Adopt(new VBackupRestoreTaskParam());
  param->integrateJournal = dialog->GetBooleanVariable(VString("BAK_C_b_IntegrateLog"));
  param->archive = archive;
  param->destination = destination.ToUTF8();
  param->structureFile = fStructureFile;
  VRefPtr<VDataSource_variable> names = FormVariable(dialog, kRestoreContents), checks = FormVariable(dialog, kRestoreChecks);
  VDataSource_array nameArray(names.Get()), checkArray(checks.Get());
  for (sLONG i = std::min(nameArray.GetCount(), checkArray.GetCount()); i >= 1; --i) {
    bool on = true;
    VString name;
    if (checkArray.GetBooleanElement(i, &on) == 0 && !on && nameArray.GetTextElement(i, name) == 0) param->unchecked.insert(name.ToUTF8());
  }
  param->progress = [](sLONG percent) {
    MSC_Restore* page = ShownRestorePage();
    if (!page) return false;
    page->SetRestoreProgress(percent);
    return page->IsRestoreStopRequested();
  };
  RestoreStarted(dialog);
  SetMaintenanceCenterBusy(kMaintenanceRestoring);
  param->Retain();  // the run's reference
  const sLONG number = CreateLanguageProcess(&RestorePageProcessEntry, VString("RestoreProcess"), kPageProcessKind, 0,
                                             kPageProcessStack, param.Get(), true);
  // It may have run and ended already: only one still there is running.
  if (number > 0) {
    if (ProcessExists(number)) {
      SetRestoreProcessNumber(number);
      fRun = param;
    }
  } else {
    RunPageRestore(param.Get());
  }
  TimerFired(dialog);
}

void MSC_Restore::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  const std::string text = name.ToUTF8();
  if (text == kRestoreListBox) {
    if (IsRestoreProcessRunning()) return;
    ShowSelectedBackup(dialog);
    return ShowRestoreDestination(dialog);
  }
  if (text == "BAK_C_b_View") {
    if (const std::string archive = GetSelectedArchive(dialog); !archive.empty())
      nexa::LaunchDesktopOpener(fs::path(archive).parent_path().string());
    return;
  }
  if (text == "BAK_C_b_CheckAll" || text == "BAK_C_b_UncheckAll") {
    if (VRefPtr<VDataSource_variable> checks = FormVariable(dialog, kRestoreChecks)) {
      VDataSource_array array(checks.Get());
      array.FillBooleans(text == "BAK_C_b_CheckAll");
      array.Commit();
    }
    dialog->MarkVariablesChanged();
    return;
  }
  if (text == "BAK_C_b_Restore") {
    // During a restore the button stops it, at its next step.
    if (IsRestoreProcessRunning()) {
      fStopRequest = true;
      return;
    }
    return StartRestore(dialog);
  }
  if (text == "BAK_C_b_IntegrateLog") return;  // the form's variable holds the choice
  if (text == "BAK_C_b_BrowseArchive") {
    VGetFileDialog chooser;
    chooser.SetFileTypes({"QBK"});
    VFilePath chosen;
    if (chooser.Run(chosen)) BrowseArchive(dialog, chosen.GetPosixPathUTF8());
    return;
  }
  MSC_Verify::ObjectClicked(dialog, number, name);
}

// --- the pages showing a run's progress -------------------------------------------------------

MSC_ActivityAnalysis::MSC_ActivityAnalysis(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile)
    : MSC_Verify(startedWithDatabase, structureFile, dataFile) {}

MSC_ActivityAnalysis::~MSC_ActivityAnalysis() {
  RequestStop(true);
  StopExport();
}

// The run reports from its own thread or process: the page's timer, set where the run starts,
// shows what it stored.
void MSC_ActivityAnalysis::BeginProgress() { fProgress = 0; }

VRollbackSources MSC_ActivityAnalysis::Sources() const {
  if (fStartedWithDatabase) return RollbackSourcesOfDatabase(VQzDatabase::GetCurrentDatabase());
  return RollbackSourcesOfFiles(fEngine.Get(), fStructureFile, fDataFile);
}

CDBQzBase* MSC_ActivityAnalysis::NamingBase() const {
  VQzDatabase* host = fStartedWithDatabase ? VQzDatabase::GetCurrentDatabase() : nullptr;
  return host ? host->GetEngineDatabase() : fEngine.Get();
}

bool MSC_ActivityAnalysis::IsAnalysing() const { return fAnalysis && fAnalysis->IsParsing(); }

bool MSC_ActivityAnalysis::GetExportResult(VError& outResult) const {
  outResult = fExportResult;
  return fExported;
}

void MSC_ActivityAnalysis::DialogCreated(VQzDialog* dialog) {
  MSC_Verify::DialogCreated(dialog);
  fAnalysis = nullptr;
  fAnalysisEnded = true;
  WithJournalBrowserForm(dialog, [](IJournalBrowserForm& form) { form.ClearRows(); });
}

void MSC_ActivityAnalysis::DialogOpened(VQzDialog* dialog) {
  MSC_Verify::DialogOpened(dialog);
  if (!StartAnalysis(dialog, std::string())) return ShowIdle(dialog);
  for (const char* button : {"BAK_C_b_Browse", "BAK_C_b_ExportLog"}) dialog->SetObjectEnabled(VString(button), false, false);
}

bool MSC_ActivityAnalysis::StartAnalysis(VQzDialog* dialog, const std::string& file) {
  const std::string journal = file.empty() ? Sources().journal : file;
  if (journal.empty()) return false;
  StopAnalysis(dialog);
  fAnalysis = std::make_unique<VRollbackDialogDelegate>(journal, NamingBase(), std::string());
  fAnalysing = journal;
  fAnalysisEnded = false;
  WithJournalBrowserForm(dialog, [this](IJournalBrowserForm& form) {
    fAnalysis->Created(form);
    fAnalysis->Opened(form);
  });
  return true;
}

void MSC_ActivityAnalysis::StopAnalysis(VQzDialog* dialog) {
  if (fAnalysis && dialog) WithJournalBrowserForm(dialog, [this](IJournalBrowserForm& form) { fAnalysis->Closing(form); });
  fAnalysisEnded = true;
}

void MSC_ActivityAnalysis::StopExport() {
  if (!fExport) return;
  fExport->StopAndWait(kTaskStopMilliseconds);
  fExport = nullptr;
  fExportProgress = nullptr;
}

void MSC_ActivityAnalysis::ShowIdle(VQzDialog* dialog) {
  dialog->SetTickPeriod(0);
  dialog->SetObjectVisible(VString("BAK_C_the_ThermoLog"), false, false);
  for (const char* button : {"BAK_C_b_Analyse", "BAK_C_b_Browse", "BAK_C_b_ExportLog"}) dialog->SetObjectEnabled(VString(button), false, true);
}

void MSC_ActivityAnalysis::TimerFired(VQzDialog* dialog) {
  if (fExport) {
    dialog->SetLongVariable(VString("BAK_C_the_ThermoLog"), std::max<sLONG>(GetProgress(), 0));
    if (!fExport->IsFinished()) return;
    fExported = true;
    fExportResult = fExport->GetError();
    const bool stopped = IsStopRequested();
    fExport = nullptr;
    fExportProgress = nullptr;
    ShowIdle(dialog);
    if (fExportResult != VE_OK && !stopped)
      ShowAlert(VString(LocalizedText("MSC_ExportFailed", {{"{error}", std::to_string(ErrorCode(fExportResult))}}).c_str()), 0);
    return;
  }
  if (!fAnalysis || fAnalysisEnded) return;
  WithJournalBrowserForm(dialog, [this](IJournalBrowserForm& form) { fAnalysis->Tick(form); });
  if (fAnalysis->IsParsing()) return;
  // Only a journal listed whole is exported.
  fAnalysisEnded = true;
  if (fAnalysis->GetParseError() == VE_OK) fAnalysed = fAnalysing;
}

void MSC_ActivityAnalysis::AnalyseJournalFile(VQzDialog* dialog, const std::string& journal) {
  std::error_code ec;
  const uintmax_t size = fs::file_size(journal, ec);
  fBrowsedSize = ec ? 0 : sLONG8(size);
  if (!StartAnalysis(dialog, journal)) return;
  dialog->SetObjectEnabled(VString("BAK_C_b_Browse"), false, true);  // it stops the listing now
  for (const char* button : {"BAK_C_b_Analyse", "BAK_C_b_ExportLog"}) dialog->SetObjectEnabled(VString(button), false, false);
}

bool MSC_ActivityAnalysis::ExportAnalysedJournal(VQzDialog* dialog, const std::string& textFile) {
  std::error_code ec;
  if (fExport || fAnalysed.empty() || !fs::is_regular_file(fAnalysed, ec) || textFile.empty()) return false;
  RequestStop(false);
  fExportProgress = std::make_unique<VInDialogProgressIndicatorProxy>(this);
  fExport = VRefPtr<VExportJournalTask>::Adopt(new VExportJournalTask(fAnalysed, textFile, NamingBase(), fExportProgress.get()));
  fExported = false;
  SetProgress(0);
  fExport->Run();
  dialog->SetLongVariable(VString("BAK_C_the_ThermoLog"), 0);
  dialog->SetObjectVisible(VString("BAK_C_the_ThermoLog"), false, true);
  for (const char* button : {"BAK_C_b_Browse", "BAK_C_b_Analyse"}) dialog->SetObjectEnabled(VString(button), false, false);
  dialog->SetObjectEnabled(VString("BAK_C_b_ExportLog"), false, true);  // it stops the export now
  dialog->SetTickPeriod(kTimerTicks);
  return true;
}

void MSC_ActivityAnalysis::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  const std::string text = name.ToUTF8();
  if (text == "BAK_C_b_ExportLog") {
    RequestStop(false);
    if (fExport) {
      RequestStop(true);
      StopExport();
      return ShowIdle(dialog);
    }
    if (fAnalysed.empty()) return;
    VPutFileDialog chooser;
    chooser.SetFileTypes({"txt"});
    chooser.SetDefaultFolder(VFilePath(VString((fs::path(fAnalysed).parent_path().string() + "/").c_str())));
    chooser.SetDefaultFileName(VString((fs::path(fAnalysed).stem().string() + "_journal_export.txt").c_str()));
    VFilePath chosen;
    if (chooser.Run(chosen)) ExportAnalysedJournal(dialog, chosen.GetPosixPathUTF8());
    return;
  }
  if (text == "BAK_C_b_Browse" || text == "BAK_C_b_Analyse") {
    RequestStop(false);
    if (IsAnalysing()) {
      RequestStop(true);
      StopAnalysis(dialog);
      if (text == "BAK_C_b_Analyse") fAnalysed.clear();
      return ShowIdle(dialog);
    }
    if (text == "BAK_C_b_Analyse") {
      if (!StartAnalysis(dialog, std::string())) return ShowIdle(dialog);
      for (const char* button : {"BAK_C_b_Browse", "BAK_C_b_ExportLog"}) dialog->SetObjectEnabled(VString(button), false, false);
      dialog->SetObjectEnabled(VString("BAK_C_b_Analyse"), false, true);  // it stops the listing now
      return;
    }
    VGetFileDialog chooser;
    const std::string journal = Sources().journal;
    if (!journal.empty()) chooser.SetDefaultFolder(VFilePath(VString((fs::path(journal).parent_path().string() + "/").c_str())));
    VFilePath chosen;
    if (chooser.Run(chosen)) AnalyseJournalFile(dialog, chosen.GetPosixPathUTF8());
    return;
  }
  // Another page: a long listing of a journal picked is not left unasked.
  const std::string prefix = "SecureCenter_0";
  const bool leaving = text.rfind(prefix, 0) == 0 && text != MaintenancePageName(GetPageNumber());
  if (leaving && fBrowsedSize > kLargeJournalSize && !AskAreYouSure(VString("MSC_LeaveJournalAnalyse"), 0)) {
    MarkCurrentPageButton(GetPageNumber());
    return;
  }
  MSC_Verify::ObjectClicked(dialog, number, name);
}

void MSC_ActivityAnalysis::LeavePage() {
  RequestStop(true);
  if (fDialog) fDialog->SetTickPeriod(0);
  StopAnalysis(fDialog);
  StopExport();
}

void MSC_ActivityAnalysis::SetBusy(bool busy) { ApplyPageButtonState(busy ? kMaintenanceAnalysing : kMaintenanceIdle); }

void MSC_Rollback::SetBusy(bool busy) { ApplyPageButtonState(busy ? kMaintenanceRollingBack : kMaintenanceIdle); }

// --- the rollback page ------------------------------------------------------------------------

MSC_Rollback::MSC_Rollback(bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile)
    : MSC_ActivityAnalysis(startedWithDatabase, structureFile, dataFile) {}

MSC_Rollback::~MSC_Rollback() = default;

bool MSC_Rollback::GetRollbackResult(VError& outResult) const {
  outResult = fResult;
  return fRan;
}

void MSC_Rollback::WithList(VQzDialog* dialog, const std::function<void(IJournalBrowserForm&)>& body) {
  WithJournalBrowserForm(dialog, body, kRollbackThermometer);
}

void MSC_Rollback::StartListing(VQzDialog* dialog, const std::string& journal, const std::string& lastBackup) {
  if (fList) WithList(dialog, [this](IJournalBrowserForm& form) { fList->Closing(form); });
  fList = std::make_unique<VRollbackDialogDelegate>(journal, NamingBase(), lastBackup);
  fList->SetActionButton("BAK_C_b_Rollback");
  WithList(dialog, [this](IJournalBrowserForm& form) {
    fList->Created(form);
    form.SetEnabled("BAK_C_b_Rollback", false);
  });
  if (journal.empty()) return;
  WithList(dialog, [this](IJournalBrowserForm& form) { fList->Opened(form); });
}

void MSC_Rollback::FillJournalBackupList(VQzDialog* dialog) {
  fArchives = Sources().ListJournalArchives();
  FillArray(dialog, kBackupList, VT_ARRAY_UNITEXT, [this](VDataSource_array& array) {
    array.AppendText(IndexedString(8021, 1));
    for (const std::string& archive : fArchives) array.AppendText(VString(fs::path(archive).filename().string().c_str()));
  });
  VRefPtr<VDataSource_variable> list = FormVariable(dialog, kBackupList);
  if (list) {
    VDataSource_array array(list.Get());
    array.SetSelectedElement(1);
    array.Commit();
  }
  fSelectedList = 1;
  dialog->SetObjectEnabled(VString(kBackupList), false, !fArchives.empty());
}

void MSC_Rollback::AnalyseSelectedBackup(VQzDialog* dialog) {
  std::string journal;
  if (fSelectedList >= 2 && size_t(fSelectedList - 2) < fArchives.size()) {
    // The archived journal is read from a copy beside the data, gone with the page; not in the
    // rollback's own folder, which may hold what a rollback that could not end needs.
    const fs::path folder = fs::path(fDataFile).parent_path() / kArchivedJournalFolderName;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (RestoreArchiveInto(fArchives[size_t(fSelectedList - 2)], folder.string()) == VE_OK) {
      for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) {
          journal = it->path().string();
          break;
        }
    }
  }
  // An archive that gives no journal: the current one is listed. Only with the current one
  // selected can its rows be rolled back to (the last backup given with it).
  const VRollbackSources sources = Sources();
  StartListing(dialog, journal.empty() ? sources.journal : journal, fSelectedList == 1 ? sources.lastBackup : std::string());
}

void MSC_Rollback::SelectBackupListElement(VQzDialog* dialog, sLONG element) {
  if (element == fSelectedList || element < 1 || size_t(element) > fArchives.size() + 1) return;
  fSelectedList = element;
  if (VRefPtr<VDataSource_variable> list = FormVariable(dialog, kBackupList)) {
    VDataSource_array array(list.Get());
    array.SetSelectedElement(sWORD(element));
    array.Commit();
  }
  LeavePage();
  AnalyseSelectedBackup(dialog);
}

void MSC_Rollback::DialogCreated(VQzDialog* dialog) {
  MSC_ActivityAnalysis::DialogCreated(dialog);
  fList = nullptr;
}

void MSC_Rollback::DialogOpened(VQzDialog* dialog) {
  // The page lists its own journal (below), not the analysis page's.
  MSC_Verify::DialogOpened(dialog);
  dialog->SetObjectEnabled(VString("BAK_C_b_Rollback"), false, false);
  // Asked before a restart: the rollback runs now that the files are the center's alone.
  sLONG8 operation = 0, transaction = 0;
  VString backup, journal;
  if (fStartupBag && fStartupBag->GetLong8(VString(kRollbackOperationKey), operation)) {
    fStartupBag->GetString(VString(kRollbackBackupKey), backup);
    fStartupBag->GetString(VString(kRollbackJournalKey), journal);
    fStartupBag->GetLong8(VString(kRollbackTransactionKey), transaction);
    for (const char* key : {kRollbackOperationKey, kRollbackBackupKey, kRollbackJournalKey, kRollbackFolderKey, kRollbackTransactionKey})
      fStartupBag->RemoveAttribute(VString(key));
    // The list shows once the rollback ended.
    return StartRollback(dialog, RollbackInfos(journal.ToUTF8(), backup.ToUTF8(), operation, transaction));
  }
  if (fStartedWithDatabase) {
    // A backup would start a new journal under the list: a row picked then would name another
    // operation.
    fHold = std::make_unique<VBackupHold>();
    if (!fHold->IsHeld()) {
      fHold = nullptr;
      VString text;
      GetLocalizedStringByKeyString(VString("MSC_JournalBrowsedDuringBackup"), text);
      ShowAlert(text, 0);
      return;
    }
  }
  FillJournalBackupList(dialog);
  AnalyseSelectedBackup(dialog);
}

void MSC_Rollback::LeavePage() {
  if (fList && fDialog) WithList(fDialog, [this](IJournalBrowserForm& form) { fList->Closing(form); });
}

void MSC_Rollback::DialogClosing(VQzDialog* dialog) {
  // A rollback under way is stopped (nothing of it changes the data) and its end awaited: its
  // process reaches the files through this page.
  if (IsRollingBack()) {
    RequestStop(true);
    while (!fRollbackEnded && fRollbackProcess > 0 && ProcessExists(fRollbackProcess)) YieldToScheduler();
    NoteRollbackProcessGone();
    // One run in the page's own process ends where it was started, which then says how it ended.
    if (fRollbackEnded && !fRollingBackInline) ShowAlert(VString(fTold.c_str()), 0);
    fPending = nullptr;
  }
  MSC_ActivityAnalysis::DialogClosing(dialog);
  fList = nullptr;
  fHold = nullptr;
  // An archived journal read from a copy: the copy goes.
  std::error_code ec;
  if (!fDataFile.empty()) fs::remove_all(fs::path(fDataFile).parent_path() / kArchivedJournalFolderName, ec);
}

void MSC_Rollback::TimerFired(VQzDialog* dialog) {
  if (fPending) {
    NoteRollbackProcessGone();
    if (!fRollbackEnded) {
      dialog->SetLongVariable(VString(kRollbackThermometer), std::max<sLONG>(GetProgress(), 0));
      return;
    }
    RollbackEnded(dialog);
  }
  if (fList) WithList(dialog, [this](IJournalBrowserForm& form) { fList->Tick(form); });
}

void MSC_Rollback::NoteRollbackProcessGone() {
  // A process that ended without running the rollback (disposed of) leaves the data as they were.
  if (fRollbackEnded || !fPending || !ProcessEndedBeforeItRan(fRollbackProcess)) return;
  fRan = true;
  fResult = VE_USER_ABORTED;
  fTold = RollbackResultText(fResult, fPending->GetOperationNumber(), "its process ended before it ran", std::string(), false, VE_OK,
                             fDataFile);
  fRollbackEnded = true;
  SetMaintenanceCenterBusy(kMaintenanceIdle);
}

void MSC_Rollback::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  if (name.EqualToString(VString("LB_Backup"))) {
    if (fList && !IsRollingBack()) WithList(dialog, [&](IJournalBrowserForm& form) { fList->Clicked(form, name); });
    return;
  }
  if (name.EqualToString(VString(kBackupList))) {
    if (IsRollingBack()) return;
    VRefPtr<VDataSource_variable> list = FormVariable(dialog, kBackupList);
    if (list) SelectBackupListElement(dialog, VDataSource_array(list.Get()).GetSelectedElement());
    return;
  }
  if (!name.EqualToString(VString("BAK_C_b_Rollback"))) return MSC_ActivityAnalysis::ObjectClicked(dialog, number, name);
  // Only to an operation of the current journal.
  if (IsRollingBack() || fSelectedList != 1) return;
  VJournalPick pick;
  bool picked = false;
  if (fList) WithList(dialog, [&](IJournalBrowserForm& form) { picked = fList->GetSelectedPick(form, pick); });
  const VRollbackSources sources = Sources();
  if (!picked || sources.journal.empty() || sources.lastBackup.empty()) return;
  const RollbackInfos rollback(sources.journal, sources.lastBackup, pick.operation, pick.transaction);
  // Beside the running application its files cannot be replaced: the next run does it.
  if (fStartedWithDatabase) {
    RequestMaintenanceRestart(7, &rollback);
    return;
  }
  StartRollback(dialog, rollback);
}

void MSC_Rollback::StartRollback(VQzDialog* dialog, const RollbackInfos& rollback) {
  // The journal is read no more while it is rolled back and replaced.
  LeavePage();
  fPending = std::make_unique<RollbackInfos>(rollback);
  fRollbackEnded = false;
  RequestStop(false);
  SetProgress(0);
  // Busy from the click: a page switch before its process first ran would stop it unasked.
  SetMaintenanceCenterBusy(kMaintenanceRollingBack);
  dialog->SetObjectEnabled(VString("BAK_C_b_Rollback"), false, false);
  dialog->SetLongVariable(VString(kRollbackThermometer), 0);
  dialog->SetObjectVisible(VString(kRollbackThermometer), false, true);
  dialog->SetTickPeriod(kTimerTicks);
  fRollbackProcess = CreateLanguageProcess(&MSC_Rollback::RollbackProcessEntry, VString("Rollback"), kPageProcessKind, 0,
                                           kPageProcessStack, this, true);
  if (fRollbackProcess <= 0) {
    fRollbackProcess = 0;
    fRollingBackInline = true;
    RunRollback(rollback);
    fRollingBackInline = false;
    // The page closed while it ran (its window is gone): the user still hears how it ended.
    if (!fPending) return ShowAlert(VString(fTold.c_str()), 0);
  }
  if (fRollbackEnded) RollbackEnded(dialog);
}

void MSC_Rollback::RollbackProcessEntry(taskuser* record) {
  // The page waits for this process before it closes.
  auto* page = static_cast<MSC_Rollback*>(record ? record->GetEntryData() : nullptr);
  if (page && page == GetCurrentMaintenancePage() && page->fPending && !page->fRollbackEnded) {
    // A copy: the page lets go of its pending rollback when it closes.
    const RollbackInfos rollback = *page->fPending;
    page->RunRollback(rollback);
  }
}

void MSC_Rollback::RollbackEnded(VQzDialog* dialog) {
  fPending = nullptr;
  fRollbackProcess = 0;
  dialog->SetTickPeriod(0);
  dialog->SetObjectVisible(VString(kRollbackThermometer), false, false);
  ShowAlert(VString(fTold.c_str()), 0);
  // The backup list as the rollback left it (a rollback does not back up: the same archives).
  FillJournalBackupList(dialog);
  AnalyseSelectedBackup(dialog);
}

void MSC_Rollback::RunRollback(const RollbackInfos& rollback) {
  SetMaintenanceCenterBusy(kMaintenanceRollingBack);
  // Kept for the whole run: the page closing meanwhile lets go of its own reference.
  const VRefPtr<CDBQzBase> engine = fEngine;
  const std::string operation = std::to_string(rollback.GetOperationNumber());
  VRollbackRequest request;
  request.structureFile = fStructureFile;
  request.dataFile = fDataFile;
  request.backupArchive = rollback.GetBackupFile();
  request.journal = rollback.GetJournalFile();
  VError err = VE_OK;
  std::string problem;
  std::error_code ec;
  // Without its backup a rollback would rebuild the data from the journal alone.
  if (request.backupArchive.empty() || !fs::exists(request.backupArchive, ec)) {
    err = VE_FILE_NOT_FOUND;
    problem = "the backup " + request.backupArchive + " to start from is not there";
  } else if (fDataFile.empty() || !fs::path(fDataFile).has_parent_path()) {
    err = VE_FILE_NOT_FOUND;
    problem = "there is no data file to roll back";
  }
  DBQzJournalOperation picked;
  if (err == VE_OK) {
    DBQzJournalReader reader;
    sLONG8 count = 0;
    err = reader.Open(request.journal, &count);
    if (err == VE_OK) err = reader.GetOperation(rollback.GetOperationNumber(), picked);
    if (err != VE_OK) problem = "operation " + operation + " of the journal " + request.journal + " cannot be read";
    // The journal was switched since the row was picked: that row is another operation now.
    if (err == VE_OK && rollback.GetTransaction() != 0 && picked.transaction != rollback.GetTransaction()) {
      err = MakeDBError(kDBErr_JournalOfOtherData);
      problem = "operation " + operation + " of the journal " + request.journal + " is not the one picked (transaction " +
                std::to_string(picked.transaction) + ", not " + std::to_string(rollback.GetTransaction()) + ")";
    }
  }
  std::string kept;
  bool recovering = false;
  VError reopened = VE_OK;
  if (err == VE_OK) {
    request.transaction = picked.transaction;
    request.rowsThrough = picked.rowsThrough;
    VInDialogProgressIndicatorProxy progress(this);
    request.progress = &progress;
    // The center's own view of the files lets go of the data file while it is replaced.
    const bool reopen = engine && engine->HasDataFile();
    if (reopen) engine->CloseDataFile();
    err = RunDataRollback(request, &kept, &problem);
    // An exchange of files whose undo failed left its plan: the files are put back before the
    // data open again, and as long as they are not all back the data are not as they were.
    const fs::path folder = fs::path(fDataFile).parent_path();
    if (err != VE_OK && fs::exists(folder / kDataSwapPlanName, ec)) recovering = !RecoverDataSwap(folder.string());
    // Files not all back are neither the old data nor the new: nothing opens them until the
    // next open has put them back.
    if (reopen) reopened = recovering ? VE_FILE_CANNOT_OPEN : engine->OpenDataFile(fDataFile, false);
  }
  fRan = true;
  fResult = err;
  fTold = RollbackResultText(err, rollback.GetOperationNumber(), problem, kept, recovering, reopened, fDataFile);
  fRollbackEnded = true;
  SetMaintenanceCenterBusy(kMaintenanceIdle);
}

std::string RollbackResultText(VError err, sLONG8 operation, const std::string& problem, const std::string& kept, bool recovering,
                               VError reopened, const std::string& dataFile) {
  std::string message;
  if (err == VE_OK) {
    message = LocalizedText("MSC_RollbackDone", {{"{operation}", std::to_string(operation)}});
    if (!kept.empty()) message += " " + LocalizedText("MSC_RollbackKept", {{"{FileName}", kept}});
  } else {
    message = LocalizedText("MSC_RollbackFailed", {{"{operation}", std::to_string(operation)},
                                                   {"{error}", std::to_string(ErrorCode(err))},
                                                   {"{problem}", problem.empty() ? std::string() : ": " + problem}});
    message += " " + LocalizedText(recovering ? "MSC_RollbackRecovering" : "MSC_RollbackNothingChanged", {});
  }
  if (reopened != VE_OK)
    message += " " + LocalizedText("MSC_RollbackReopenFailed", {{"{FileName}", dataFile}, {"{error}", std::to_string(ErrorCode(reopened))}});
  return message;
}

// --- the restart into the center ------------------------------------------------------------

void SetMaintenanceRestartHandler(std::function<void(VDatabaseStartupParameters*)> handler) {
  gRestartHandler = std::move(handler);
}

bool RequestMaintenanceRestart(sLONG page, const RollbackInfos* rollback, bool confirmed) {
  gRememberedPage = 1;
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  if (!host || host->IsRemote() || !gRestartHandler) return false;
  MSC_Verify* current = gCurrentPage;
  VQzDialog* dialog = current ? current->GetDialog() : nullptr;
  if (!confirmed) {
    VString question;
    GetLocalizedStringByKeyString(VString("MSC4_ConfirmRestart"), question);
    if (!AskConfirmation(0, question)) {
      if (dialog) dialog->SetTextVariable(VString("DT_W_Action"), VString());
      return false;
    }
  }
  gRememberedPage = page;
  VString action;
  std::vector<VString> saved;
  if (dialog) {
    dialog->GetTextVariable(VString("DT_W_Action"), action);
    VRefPtr<VDataSource_variable> variable = FormVariable(dialog, "DT_SaveValues");
    VDataSource_array array(variable.Get());
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      VString text;
      array.GetTextElement(i, text);
      saved.push_back(text);
    }
    current->ClearQuitOnClose();
    dialog->Accept();
  }
  VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters());
  parameters->fStructureFile = host->GetStructureFile();
  parameters->fDataFile = host->GetDataFile();
  parameters->fOpenTools = true;
  VValueBag* bag = parameters->GetExtraBag();
  if (rollback) {
    bag->SetLong8(VString(kRollbackOperationKey), rollback->GetOperationNumber());
    bag->SetString(VString(kRollbackBackupKey), VString(rollback->GetBackupFile().c_str()));
    bag->SetString(VString(kRollbackJournalKey), VString(rollback->GetJournalFile().c_str()));
    if (rollback->GetTransaction() != 0) bag->SetLong8(VString(kRollbackTransactionKey), rollback->GetTransaction());
    const fs::path folder = fs::path(host->GetDataFile().ToUTF8()).parent_path() / kRollbackFolderName;
    bag->SetString(VString(kRollbackFolderKey), VString(folder.string().c_str()));
    // The center after the restart opens on the rollback page, which runs it.
    if (action.IsEmpty()) action = VString("rollback");
  }
  bag->SetString(VString("which_operation"), action);
  for (const VString& value : saved) {
    VRefPtr<VValueBag> element = VRefPtr<VValueBag>::Adopt(new VValueBag());
    element->SetString(VString("extra_array_elem"), value);
    bag->AddElement(VString("extra_array"), element.Get());
  }
  gRestartHandler(parameters.Get());
  return true;
}

MSC_Verify* NewMaintenancePage(sLONG page, bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile) {
  switch (page) {
    case 1: return new MSC_Information(startedWithDatabase, structureFile, dataFile);
    case 2: return new MSC_Verify(startedWithDatabase, structureFile, dataFile);
    case 3: return new MSC_Backup(startedWithDatabase, structureFile, dataFile);
    case 4: return new MSC_Compact(startedWithDatabase, structureFile, dataFile);
    case 5: return new MSC_ActivityAnalysis(startedWithDatabase, structureFile, dataFile);
    case 6: return new MSC_Restore(startedWithDatabase, structureFile, dataFile);
    case 7: return new MSC_Rollback(startedWithDatabase, structureFile, dataFile);
    case 8: return new MSC_Repair(startedWithDatabase, structureFile, dataFile);
    default: return nullptr;
  }
}

MSC_Verify* GetCurrentMaintenancePage() { return gCurrentPage; }
sLONG GetRememberedMaintenancePage() { return gRememberedPage; }
void SetRememberedMaintenancePage(sLONG page) { gRememberedPage = page; }

bool ShowMaintenancePage(sLONG page, bool startedWithDatabase, const std::string& structureFile, const std::string& dataFile,
                         VDatabaseStartupParameters* parameters) {
  if (gCurrentPage) {
    // Open already: the page asked for comes forward when it is the one shown.
    if (VQzDialog* dialog = gCurrentPage->GetDialog(); dialog && (page < 1 || page == gCurrentPage->GetPageNumber()))
      dialog->BringToFront();
    return true;
  }
  if (page < 1) page = gRememberedPage;
  gRememberedPage = 1;
  VValueBag* bag = parameters ? parameters->GetExtraBag() : nullptr;
  const bool quitOnClose = parameters && parameters->fOpenTools;
  VString action;
  const bool rollback = bag && bag->GetString(VString("which_operation"), action) && action.EqualToString(VString("rollback"));
  if (rollback) page = 7;
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs || !IsFormUserPresent() || page < 1 || page > kMaintenancePageCount) return false;
  // Used up only by a center that shows: a refused one leaves the ask for the next.
  if (rollback) bag->SetString(VString("which_operation"), VString());
  // The files as the engine sees them: the running application's, else opened for the center.
  VRefPtr<CDBQzBase> base;
  bool opened = false;
  if (startedWithDatabase) {
    VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
    base.Set(host ? host->GetEngineDatabase() : nullptr);
  } else {
    VError err = VE_OK;
    std::error_code ec;
    base = fs::exists(structureFile, ec) ? CDBQzManager::RetainManager()->OpenBase(structureFile, false, err) : nullptr;
    if (!base) {
      ShowAlert(VString(("The structure file " + structureFile + " cannot be opened for maintenance.").c_str()), 0);
      return false;
    }
    opened = true;
    gCenterEngine = base;
    if (!DataSwapUndone(dataFile))
      ShowAlert(VString(LocalizedText("MSC_RollbackRecovering", {}).c_str()), 0);
    else if (!dataFile.empty() && fs::exists(dataFile, ec))
      base->OpenDataFile(dataFile, false);
  }
  const StDialogFormContext context(dialogs);
  VDBLanguageContext* own = context.Get();
  VMaintenanceCenterLink link;
  link.setBusy = [](sLONG state) {
    if (gCurrentPage && gCurrentPage->GetDialog()) gCurrentPage->ApplyPageButtonState(state);
  };
  // A backup reports to the backup page while it shows.
  auto backupPage = []() -> MSC_Backup* {
    return gCurrentPage && gCurrentPage->GetDialog() ? dynamic_cast<MSC_Backup*>(gCurrentPage) : nullptr;
  };
  link.isBackupPageShown = [backupPage] { return backupPage() != nullptr; };
  link.showBackupProgress = [backupPage](bool determinate) {
    if (MSC_Backup* page = backupPage()) page->ShowBackupProgress(determinate);
  };
  link.setBackupProgress = [backupPage](sLONG percent) {
    if (MSC_Backup* page = backupPage()) page->SetBackupProgress(percent);
  };
  link.isBackupStopRequested = [backupPage] {
    MSC_Backup* page = backupPage();
    return page && page->IsBackupStopRequested();
  };
  SetMaintenanceCenterLink(link);
  bool shown = false;
  // A page replacing another takes its place on the screen.
  VRect bounds;
  VRefPtr<VCountRecordsTask> counting;
  for (bool first = true; page > 0; first = false) {
    std::unique_ptr<MSC_Verify> current(NewMaintenancePage(page, startedWithDatabase, structureFile, dataFile));
    if (!current) break;
    current->SetStartup(parameters, quitOnClose);
    current->TakeOverCountTask(counting.Get());
    current->SetEngineBase(opened ? gCenterEngine.Get() : nullptr);
    if (first) {
      current->KeepStartupBag(bag);
      current->SetMaintenanceBase(base.Get(), startedWithDatabase);
    }
    VQzDialog* dialog =
        NewDialogFromFormInContext(dialogs, own, VString(MaintenancePageName(page).c_str()), current.get(), false);
    if (!dialog) break;
    if (!dialog->OpenWindow(1, 4)) {
      VQzDialog::CloseAndReleaseDialog(&dialog);
      break;
    }
    if (!first) dialog->GetWindow().SetBounds(bounds);
    shown = true;
    dialog->RunModalLoop();
    page = current->GetNextPage();
    counting.Set(current->GetCountTask());
    bounds = dialog->GetWindow().GetBounds();
    VQzDialog::CloseAndReleaseDialog(&dialog);
  }
  if (counting) {
    // A page that could not show after a switch leaves the count behind.
    counting->StopAndWait(kTaskStopMilliseconds);
  }
  SetMaintenanceCenterLink(VMaintenanceCenterLink());
  if (opened) {
    base->Close();
    if (gCenterEngine) gCenterEngine->Close();
    gCenterEngine = nullptr;
    gCenterFilesLost = false;
  }
  return shown;
}

bool OpenMaintenanceCenter(sLONG page, VDatabaseStartupParameters* parameters) {
  if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase()) {
    if (host->IsRemote()) return false;
    return ShowMaintenancePage(page, true, host->GetStructureFile().ToUTF8(), host->GetDataFile().ToUTF8(), nullptr);
  }
  if (!parameters || parameters->fStructureFile.IsEmpty()) return false;
  // A structure of the previous format is converted before anything maintains it.
  if (parameters->IsPreviousFormat()) {
    ShowIndexedAlert(0, 400, 20);
    return false;
  }
  std::string data = parameters->fDataFile.ToUTF8();
  if (data.empty()) {
    // None named: the one an open of the structure takes without asking (the one it last used,
    // else the structure's name with the data extension), when it is there.
    VString recorded;
    ReadRememberedDataFilePath(parameters->fStructureFile.ToUTF8(), recorded, nullptr);
    DataFileOpenOptions options;
    options.chooseWhenNone = false;
    bool create = false;
    data = FindDataFileForStructure(parameters->fStructureFile, &options, false, recorded, create).ToUTF8();
  }
  return ShowMaintenancePage(page, false, parameters->fStructureFile.ToUTF8(), data, parameters);
}
