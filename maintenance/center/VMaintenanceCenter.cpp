#include "maintenance/center/VMaintenanceCenter.h"

#include <filesystem>
#include <functional>
#include <memory>

#include "app/base/VQzCoreApplication.h"
#include "app/base/taskuser.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/InputForms.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "maintenance/VMaintenanceCenterLink.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessAPI.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

MSC_Verify* gCurrentPage = nullptr;
sLONG gRememberedPage = 1;

// The page whose button stays enabled while a run of that state goes on.
constexpr sLONG kRunningPage[] = {0, 2, 4, 7, 3, 6, 8, 5};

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

double SizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : double(size);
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

void MSC_Verify::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  MarkCurrentPageButton(GetPageNumber());
  // The variables outlive the window in the process: a new window fills them afresh.
  if (fFirstOfWindow || !dialog->GetBooleanVariable(VString("DT_StuffInited"))) InitPageVariables();
}

void MSC_Verify::DialogOpened(VQzDialog*) { ApplyPageButtonState(kMaintenanceReapplyState); }

void MSC_Verify::DialogClosing(VQzDialog*) {
  LeavePage();
  VQzCoreApplication* application = VQzCoreApplication::Get();
  if (application && !application->IsQuitRequested() && !fSwitching && fQuitOnClose) {
    fQuitOnClose = false;  // asked once, however often the dialog tells it closes
    ShowQuickAlert(VString("AltKeyPressed_NowQuitting"), true, nullptr);
    application->RequestQuit(0, 0, nullptr);
  }
  fParameters = nullptr;
  fBase = nullptr;
  if (gCurrentPage == this) gCurrentPage = nullptr;
}

void MSC_Verify::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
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
      enabled = n != 3 && (n != 7 || hasData);
    SetPageButtonEnabled(n, enabled);
  }
}

void MSC_Verify::InitPageVariables() {
  fDialog->SetBooleanVariable(VString("DT_StuffInited"), true);
  FillArray(fDialog, "DT_SaveValues", VT_ARRAY_UNITEXT, [this](VDataSource_array& array) {
    for (const VString& value : fSavedValues) array.AppendText(value);
  });
  fDialog->SetTextVariable(VString("DT_W_Action"), VString(fRequestedAction.c_str()));
  // The files: the structure, the data file when there is one, the journal it writes.
  std::vector<std::string> files = {fStructureFile};
  if (!fDataFile.empty()) files.push_back(fDataFile);
  if (fBase && !fBase->GetJournalPath().empty()) files.push_back(fBase->GetJournalPath());
  FillArray(fDialog, "DT_W_Path", VT_ARRAY_UNITEXT, [&](VDataSource_array& array) {
    for (const std::string& file : files) array.AppendText(VString(file.c_str()));
  });
  FillArray(fDialog, "DT_W_FileSize", VT_ARRAY_REAL, [&](VDataSource_array& array) {
    for (const std::string& file : files) array.AppendReal(SizeOf(file));
  });
  fDialog->SetLongVariable(VString("DT_W_Start"), fStartedWithDatabase ? 1 : 0);
  // The tables that exist (a deleted one is not listed), their records counted when the data
  // file is the running application's; -1 otherwise.
  std::vector<VRefPtr<CDBQzTable>> tables;
  for (sLONG n = 1; fBase && n <= fBase->CountTables(); ++n)
    if (VRefPtr<CDBQzTable> table = fBase->RetainTable(n); table && !table->IsDeleted()) tables.push_back(table);
  VRefPtr<CDBQzContext> context = fCountRecords && fBase ? CDBQzManager::RetainManager()->NewContext() : nullptr;
  VRefPtr<CDBQzBaseContext> baseContext = context ? context->RetainBaseContext(fBase.Get()) : nullptr;
  FillArray(fDialog, "DT_W_TableNames", VT_ARRAY_UNITEXT, [&](VDataSource_array& array) {
    for (const auto& table : tables) array.AppendText(table->GetName());
  });
  FillArray(fDialog, "DT_W_TableIDs", VT_ARRAY_LONGINT, [&](VDataSource_array& array) {
    for (const auto& table : tables) array.AppendLong(table->GetNumber());
  });
  FillArray(fDialog, "DT_W_TableRecords", VT_ARRAY_LONGINT, [&](VDataSource_array& array) {
    for (const auto& table : tables) {
      VError err = VE_OK;
      const sLONG8 count = baseContext && fBase->HasDataFile() ? table->CountRecords(baseContext.Get(), &err) : -1;
      array.AppendLong(err == VE_OK ? sLONG(count) : -1);
    }
  });
  baseContext = nullptr;
  context = nullptr;
  fBase = nullptr;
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
    if (!dataFile.empty() && fs::exists(dataFile, ec)) base->OpenDataFile(dataFile, false);
  }
  // Before the process has a language of its own (the center opened at start-up), the form
  // variables live in a context of the program's dialogs made for it.
  VDBLanguageContext* own = nullptr;
  taskuser* user = GetCurrentTaskUser();
  if (!user || !user->GetLanguageContext()) own = dialogs->NewProcessContext(nullptr, nullptr);
  VMaintenanceCenterLink link;
  link.setBusy = [](sLONG state) {
    if (gCurrentPage && gCurrentPage->GetDialog()) gCurrentPage->ApplyPageButtonState(state);
  };
  SetMaintenanceCenterLink(link);
  bool shown = false;
  // A page replacing another takes its place on the screen.
  VRect bounds;
  for (bool first = true; page > 0; first = false) {
    std::unique_ptr<MSC_Verify> current(NewMaintenancePage(page, startedWithDatabase, structureFile, dataFile));
    if (!current) break;
    current->SetStartup(parameters, quitOnClose);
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
    bounds = dialog->GetWindow().GetBounds();
    VQzDialog::CloseAndReleaseDialog(&dialog);
  }
  SetMaintenanceCenterLink(VMaintenanceCenterLink());
  if (opened) base->Close();
  if (own) {
    own->ClearContextChain();
    own->Release();
  }
  return shown;
}

bool OpenMaintenanceCenter(sLONG page, VDatabaseStartupParameters* parameters) {
  if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase()) {
    if (host->IsRemote()) return false;
    return ShowMaintenancePage(page, true, host->GetStructureFile().ToUTF8(), host->GetDataFile().ToUTF8(), nullptr);
  }
  if (!parameters || parameters->fStructureFile.IsEmpty()) return false;
  return ShowMaintenancePage(page, false, parameters->fStructureFile.ToUTF8(), parameters->fDataFile.ToUTF8(), parameters);
}
