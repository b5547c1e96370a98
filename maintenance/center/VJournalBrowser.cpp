#include "maintenance/center/VJournalBrowser.h"

#include <algorithm>
#include <filesystem>

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/InputForms.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "platform/storex/CDBQzBase.h"
#include "runtime/QzAlerts.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kBackupStrings = 3100, kBrowserTitle = 84, kIntegrateQuestion = 100;
constexpr sLONG kTickPeriod = 15;

// The operation number a row shows (-1: not one).
sLONG8 OperationNumber(const VString& text) {
  const std::string digits = text.ToUTF8();
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(digits);
}

VString IndexedText(sLONG index) {
  VString text;
  GetIndexedStringOrRef(kBackupStrings, index, text);
  return text;
}

// The list's arrays: the selection column, then one column per text of the operation.
struct Column {
  const char* variable;
  uint8_t kind;
};
constexpr Column kColumns[] = {
    {"LB_Backup", VT_ARRAY_BOOLEAN}, {"Bkp_Operation", VT_ARRAY_UNITEXT}, {"Bkp_Action", VT_ARRAY_UNITEXT},
    {"Bkp_Table", VT_ARRAY_UNITEXT}, {"Bkp_RecordBlob", VT_ARRAY_UNITEXT}, {"Bkp_Process", VT_ARRAY_LONGINT},
    {"Bkp_Size", VT_ARRAY_REAL},     {"Bkp_Date", VT_ARRAY_DATE},         {"Bkp_Hour", VT_ARRAY_UNITEXT},
    {"Bkp_User", VT_ARRAY_UNITEXT},  {"Bkp_Values", VT_ARRAY_UNITEXT},
};

// The browser's form as the dialog shows it.
class DialogForm final : public IJournalBrowserForm {
 public:
  explicit DialogForm(VQzDialog* dialog, const char* thermometer = "BAK_C_the_ThermoLog")
      : fDialog(dialog), fThermometer(thermometer) {}

  void ClearRows() override {
    for (const Column& column : kColumns) {
      VRefPtr<VDataSource_variable> variable = Variable(column.variable);
      VDataSource_array array(variable.Get());
      array.EnsureArrayKind(column.kind, 0);
      array.DeleteElements(1, array.GetCount());
      array.Commit();
    }
    Changed();
  }
  void AppendRows(const std::vector<VRefPtr<VParsedJournalOp>>& rows) override {
    for (const Column& column : kColumns) {
      VRefPtr<VDataSource_variable> variable = Variable(column.variable);
      VDataSource_array array(variable.Get());
      array.EnsureArrayKind(column.kind, 0);
      for (const VRefPtr<VParsedJournalOp>& op : rows) Append(array, column.variable, *op);
      array.Commit();
    }
    Changed();
  }
  void SetThermometer(sLONG percent) override {
    fDialog->SetLongVariable(VString(fThermometer), percent);
    Changed();
  }
  void ShowThermometer(bool shown) override { fDialog->SetObjectVisible(VString(fThermometer), false, shown); }
  bool IsThermometerShown() override { return fDialog->IsObjectVisible(VString(fThermometer), false); }
  void SetEnabled(const char* object, bool enabled) override { fDialog->SetObjectEnabled(VString(object), false, enabled); }
  void SetTickPeriod(sLONG ticks) override { fDialog->SetTickPeriod(ticks); }
  sLONG8 GetSelectedRow() override {
    VRefPtr<VDataSource_variable> variable = Variable("LB_Backup");
    VDataSource_array array(variable.Get());
    const sLONG count = array.GetCount();
    for (sLONG row = 1; row <= count; ++row) {
      bool selected = false;
      if (array.GetBooleanElement(row, &selected) == 0 && selected) return row;
    }
    return 0;
  }
  VString GetOperationAt(sLONG8 row) override {
    VRefPtr<VDataSource_variable> variable = Variable("Bkp_Operation");
    VDataSource_array array(variable.Get());
    VString text;
    if (row < 1 || row > array.GetCount() || array.GetTextElement(sLONG(row), text) != 0) return VString();
    return text;
  }
  bool Confirm(const VString& question) override { return AskConfirmation(0, question); }
  void Accept() override { fDialog->Accept(); }

 private:
  VRefPtr<VDataSource_variable> Variable(const char* name) {
    return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(fDialog->GetLanguageContext(), 1, VString(name), 5));
  }
  void Changed() {
    fDialog->MarkVariablesChanged();
    fDialog->RefreshIfChanged();
  }
  static void Append(VDataSource_array& array, const std::string& column, const VParsedJournalOp& op) {
    if (column == "LB_Backup") {
      ValueCell cell{};
      cell.type = VT_BOOLEAN;
      cell.u.boolean = 0;
      array.AppendValueCell(&cell);
    } else if (column == "Bkp_Date") {
      ValueCell cell{};
      cell.type = VT_DATE;
      cell.u.date = DateRecord{op.day, op.month, op.year};
      array.AppendValueCell(&cell);
    } else if (column == "Bkp_Process") {
      array.AppendLong(sLONG(op.process));
    } else if (column == "Bkp_Size") {
      array.AppendReal(double(op.size));
    } else {
      const VString& text = column == "Bkp_Operation" ? op.operation
                            : column == "Bkp_Action"  ? op.action
                            : column == "Bkp_Table"   ? op.table
                            : column == "Bkp_RecordBlob" ? op.primaryKey
                            : column == "Bkp_Hour"    ? op.hour
                            : column == "Bkp_User"    ? op.user
                                                      : op.value;
      array.AppendText(text);
    }
  }

  VQzDialog* fDialog;
  const char* fThermometer;
};

}  // namespace

VRollbackDialogDelegate::VRollbackDialogDelegate(const std::string& journal, CDBQzBase* base, const std::string& lastBackup)
    : fJournal(journal), fBase(base), fLastBackup(lastBackup) {}

VRollbackDialogDelegate::~VRollbackDialogDelegate() {
  if (fTask) {
    fTask->StopAndWait(60000);
  }
}

void VRollbackDialogDelegate::Created(IJournalBrowserForm& form) {
  form.ClearRows();
  fRows = 0;
  fThermometer = 0;
  fStops.clear();
  fFirstOperation = 0;
}

void VRollbackDialogDelegate::Opened(IJournalBrowserForm& form) {
  form.SetEnabled("b_Integrate", false);
  if (!fTask) {
    fError = VE_OK;
    fTask = VRefPtr<VParseJournalTask>::Adopt(new VParseJournalTask(fJournal, fBase.Get(), nullptr));
    fTask->Run();
  }
  form.ShowThermometer(true);
  form.SetThermometer(0);
  form.SetTickPeriod(kTickPeriod);
}

void VRollbackDialogDelegate::Tick(IJournalBrowserForm& form) {
  if (!fTask) return EndParsing(form);
  if (!form.IsThermometerShown()) {
    form.SetThermometer(0);
    form.ShowThermometer(true);
    form.SetEnabled("BAK_C_b_Browse", false);
    form.SetEnabled("BAK_C_b_ExportLog", false);
  }
  // Asked before the taking: what the task made before it finished is all taken below, so that
  // the last rows are never left behind.
  const bool finished = fTask->IsFinished();
  std::vector<VRefPtr<VParsedJournalOp>> batch;
  const sLONG8 total = fTask->TakeParsedOps(batch);
  if (!batch.empty()) {
    if (fRows == 0) form.ClearRows();
    form.AppendRows(batch);
    if (fStops.empty()) fFirstOperation = OperationNumber(batch.front()->operation);
    for (const VRefPtr<VParsedJournalOp>& op : batch) fStops.push_back({op->transaction, op->rowsThrough});
    fRows += sLONG8(batch.size());
  }
  if (total > 0) {
    fThermometer = sLONG(fRows * 100 / total);
    form.SetThermometer(fThermometer);
  }
  // A parsing error ends the list with the rows read so far.
  if (finished) {
    fError = fTask->GetError();
    EndParsing(form);
  }
}

void VRollbackDialogDelegate::EndParsing(IJournalBrowserForm& form) {
  form.SetTickPeriod(0);
  form.ShowThermometer(false);
  for (const char* button : {"BAK_C_b_Analyse", "BAK_C_b_Browse", "BAK_C_b_ExportLog"}) form.SetEnabled(button, true);
  fTask = nullptr;
}

void VRollbackDialogDelegate::Closing(IJournalBrowserForm& form) {
  form.SetTickPeriod(0);
  if (fTask) {
    fTask->StopAndWait(60000);
    fTask = nullptr;
  }
}

bool VRollbackDialogDelegate::GetSelectedPick(IJournalBrowserForm& form, VJournalPick& outPick) {
  const sLONG8 row = form.GetSelectedRow();
  if (row < 1 || fStops.empty()) return false;
  const sLONG8 operation = OperationNumber(form.GetOperationAt(row));
  const sLONG8 at = operation - fFirstOperation;
  if (operation < 1 || at < 0 || at >= sLONG8(fStops.size())) return false;
  outPick = VJournalPick{operation, fStops[size_t(at)].first, fStops[size_t(at)].second};
  return true;
}

void VRollbackDialogDelegate::Clicked(IJournalBrowserForm& form, const VString& name) {
  const bool list = name.EqualToString(VString("LB_Backup")), integrate = name.EqualToString(VString("b_Integrate"));
  if (!list && !integrate) return;
  VJournalPick pick;
  const bool picked = GetSelectedPick(form, pick);
  if (list) {
    std::error_code ec;
    form.SetEnabled(fActionButton, picked && !fLastBackup.empty() && fs::exists(fLastBackup, ec));
  } else if (picked && form.Confirm(IndexedText(kIntegrateQuestion))) {
    fPicked = pick;
    form.Accept();
  }
}

void WithJournalBrowserForm(VQzDialog* dialog, const std::function<void(IJournalBrowserForm&)>& body,
                            const char* thermometer) {
  DialogForm form(dialog, thermometer);
  body(form);
}

// The dialog's calls, each over the dialog's own form.
void VRollbackDialogDelegate::DialogCreated(VQzDialog* dialog) { DialogForm form(dialog); Created(form); }
void VRollbackDialogDelegate::DialogOpened(VQzDialog* dialog) { DialogForm form(dialog); Opened(form); }
void VRollbackDialogDelegate::Idle(VQzDialog* dialog) { DialogForm form(dialog); Tick(form); }
void VRollbackDialogDelegate::DialogClosing(VQzDialog* dialog) { DialogForm form(dialog); Closing(form); }
void VRollbackDialogDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  DialogForm form(dialog);
  Clicked(form, name);
}

VBackupHold::VBackupHold() {
  // A backup asked for meanwhile (the language, a client) waits as well; one running now would
  // move the journal away under the reader.
  fHeld = HoldBackups(true);
  if (!fHeld) return;
  VBackupScheduler& scheduler = GetBackupScheduler();
  fSchedulerWasStarted = scheduler.IsStarted();
  if (fSchedulerWasStarted) scheduler.Stop();
}

VBackupHold::~VBackupHold() {
  if (!fHeld) return;
  if (fSchedulerWasStarted) GetBackupScheduler().Start();
  HoldBackups(false);
}

bool RunWithBackupsHeld(const std::function<bool()>& body) {
  VBackupHold hold;
  return hold.IsHeld() && body();
}

bool RunJournalBrowser(VJournalPick* outPicked, VRollbackSources* outSources) {
  if (outPicked) *outPicked = VJournalPick();
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  CDBQzBase* engine = database ? database->GetEngineDatabase() : nullptr;
  const VRollbackSources sources = RollbackSourcesOfDatabase(database);
  if (outSources) *outSources = sources;
  if (sources.journal.empty()) return false;
  // No backup may move the journal away while it is read.
  bool held = false;
  const bool browsed = RunWithBackupsHeld([&] {
    held = true;
    VRollbackDialogDelegate delegate(sources.journal, engine, sources.lastBackup);
    VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString("BackupLogReader"), &delegate, false);
    if (!dialog) return false;
    dialog->OpenWindow(0, 0);
    dialog->SetTitle(IndexedText(kBrowserTitle));
    dialog->RunModalLoop();
    const bool accepted = dialog->IsAccepted();
    VQzDialog::CloseAndReleaseDialog(&dialog);
    if (accepted && outPicked) *outPicked = delegate.GetPicked();
    return accepted;
  });
  if (!held) {
    VString text;
    GetLocalizedStringByKeyString(VString("MSC_JournalBrowsedDuringBackup"), text);
    ShowAlert(text, 0);
  }
  return browsed;
}
