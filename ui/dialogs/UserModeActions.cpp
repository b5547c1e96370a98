#include "ui/dialogs/UserModeActions.h"

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "database/VNamedSetOperations.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/RecordEntryForms.h"
#include "forms/input/InputForms.h"
#include "forms/input/LanguageProcessStart.h"
#include "platform/storex/CDBQzSelection.h"
#include "forms/VFormListContext.h"
#include "forms/input/saisierec_list.h"
#include "forms/records/VFormList.h"
#include "platform/fenestra/VWindow.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "data/ImportExportEngine.h"
#include "data/ODBC_IE.h"
#include "data/OrderByEditor.h"
#include "data/QueryEditors.h"
#include "database/VQuerySettings.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fundus/VValueBag.h"
#include "runtime/QzAlerts.h"
#include "ui/dialogs/ExecuteMethodDialog.h"
#include "ui/dialogs/ImportExportDelegate.h"
#include "ui/dialogs/ODBCImportExportDelegate.h"
#include "ui/dialogs/OrderByEditorDialog.h"
#include "ui/dialogs/QueryByExampleForm.h"
#include "ui/dialogs/QueryEditorDialog.h"
#include "ui/dialogs/TableChooser.h"
#include "ui/dialogs/UserMode.h"
#include "ui/dialogs/UserModePrintActions.h"
#include "ui/dialogs/UserModeSupport.h"

using namespace nexa;

namespace {

constexpr uLONG C(const char (&c)[5]) { return FourCharCode(c); }

VDBTableContext* UserTableContext(sLONG table) { return GetUserTableContext(table); }

// Runs the action between the begin and the end of a user action.
template <class F>
auto Bracketed(F&& action) {
  StUserAction block;
  return action();
}

bool ListWithoutRecord() { return GetUserModeList() && GetUserModeState() != 3; }

// The list may leave its row (a row entered in place is validated first).
bool ListMayMove() {
  saisierec_list* list = GetUserModeList();
  return list && (!list->GetList()->HasPendingEntry() || list->GetList()->LeaveRow(true));
}

// A record shown from the list: the state says so until its entry ends.
template <class F>
bool InRecord(F&& show) {
  EnterUserModeRecord();
  UpdateUserModeTitle(false);
  const bool done = show();
  LeaveUserModeRecord();
  UpdateUserModeTitle(true);
  return done;
}

// The list follows what the record changed.
void AfterRecord() {
  UserActionBlock block;
  EndUserAction(block);
}

// The table's default form of its form list becomes its current one.
void SetDefaultForm(sLONG table, bool output) {
  SetCurrentForm(table, output, 0, VString());
  VRefPtr<VCurrentForm> form = GetCurrentForm(table, output);
  if (form && form->HasForm()) SetCurrentForm(table, output, form->GetFormKey(), form->GetFormName());
}

// The window aimed at is the user-mode window: the number 0 means the front document window.
bool AimsAtUserModeWindow(sLONG windowNumber) {
  VWindow window = GetUserModeWindow();
  if (window.IsNull() || !window.IsVisible()) return false;
  return windowNumber == 0 || sLONG(window.GetNativeWindow()) == windowNumber;
}

// The settings the user mode's imports and exports start from, kept for the run.
VValueBag& ImportExportSettings() {
  static VRefPtr<VValueBag> settings = VRefPtr<VValueBag>::Adopt(new VValueBag);
  return *settings;
}

// The import and export dialogs of the menus: the import asks for its file first, the export
// starts from the settings of the last one and from the current table.
bool RunImportExportDialog(bool import, sLONG table) {
  VString path;
  VDBLanguageContext* language = GetProcessLanguageContext();
  return import ? ImportData(language, std::string(), nullptr, true, path)
                : ExportData(language, std::string(), table, &ImportExportSettings(), true, path);
}

// The ODBC import and export of the menus: a login, then the dialog. The export starts from the
// last ODBC export's settings, kept apart from the file exports' so that neither takes the
// other's format or target.
bool RunImportExport(bool import) {
  VDBLanguageContext* language = GetProcessLanguageContext();
  if (import) return ImportODBC(language, nullptr, nullptr, true, &RunOdbcImportDialog);
  static VRefPtr<VValueBag> kept = VRefPtr<VValueBag>::Adopt(new VValueBag);
  return ExportODBC(language, nullptr, kept.Get(), true, &RunOdbcExportDialog);
}

// The execute codes' two options: in the debugger, in a new process.
bool ExecuteOptions(uLONG command, bool& debug, bool& newProcess) {
  switch (command) {
    case C("EXDN"): debug = true, newProcess = true; return true;
    case C("EXEM"): debug = true, newProcess = false; return true;
    case C("EXEN"): debug = false, newProcess = true; return true;
    case C("EXND"): debug = false, newProcess = false; return true;
    default: return false;
  }
}

// The order-by editor on the table's sort lines; accepted, the selection is sorted by them.
bool RunOrderBy(sLONG table) {
  VDBTableContext* context = UserTableContext(table);
  if (!context) return false;
  VSortLines& lines = context->GetSortLines();
  if (lines.HasSpentLine()) lines.Clear();  // compiled code's criteria cannot be shown nor run again
  if (!RunOrderByEditor(context->GetTableProxy(), lines, 0, 0)) return false;
  const bool sorted = context->OrderSelection(&lines);
  context->GotoFirstSelectedRecord(0);
  return sorted;
}

// The query editor on the table's query lines; accepted, the query runs into the selection. By
// example, the lines start empty and the query runs only on criteria.
enum class QueryKind { kEditor, kByExample };
bool RunQuery(sLONG table, QueryKind kind = QueryKind::kEditor) {
  VDBTableContext* context = UserTableContext(table);
  VDBLanguageContext* language = GetProcessLanguageContext();
  if (!context || !language) return false;
  VQueryLines& lines = context->GetQueryLines(0);
  if (kind == QueryKind::kByExample) lines.Clear();
  VQuerySettings settings;
  settings.SetSearchIn(kSearchIn_Table);
  const bool accepted = kind == QueryKind::kEditor
                            ? RunQueryEditor(context->GetTableProxy(), lines, settings, 0, 0, "query_editor")
                            : RunQueryByExample(language, table, lines);
  if (!accepted || (kind == QueryKind::kByExample && lines.CountLines() == 0 && !lines.GetFormula())) return false;
  const bool done = context->QueryByFormula(language, &lines, &settings);
  lines.Clear();
  return done;
}

// The form chooser over the table's forms of a kind, the current one in its entry.
bool ChooseForm(sLONG table, bool output, VString& chosen) {
  std::vector<VString> names;
  sLONG selected = 0;
  ChooserGetForms(table, output, names, selected);
  chosen = selected > 0 ? names[size_t(selected - 1)] : VString();
  return ChooseTableForm(GetTableProxy(table), names, chosen, output ? 3 : 7, kFormChooserTableForms, 0);
}

// 'RUNF': the table's form of that key becomes its current input form (types 1 and 3) or output
// form, and the table's list shows with it; an input form starts a new record.
bool RunTableForm(sLONG table, sLONG key) {
  VDBQzTableProxy* proxy = GetTableProxy(table);
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VFormList* forms = proxy && database ? database->GetTableFormList(proxy) : nullptr;
  const sLONG index = forms ? forms->FindFormByKey(key) : 0;
  sLONG formKey = 0;
  VString name;
  if (index < 1 || !forms->GetFormAt(index, &formKey, &name)) return false;
  VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByIndex(index));
  const sLONG type = info ? info->GetFormKind() : 0;
  const bool input = type == 1 || type == 3;
  SetCurrentForm(table, !input, formKey, name);
  forms->SetSelectedForms(input ? nullptr : &formKey, input ? &formKey : nullptr);
  SelectUserModeWindow();
  if (!ValidateEntry(false)) return true;
  SetCurrentTable(table);
  OpenTableList();
  if (input && GetUserModeList() && GetUserModeState() != 3) {
    InRecord([] { return GetUserModeList()->GetList()->AddRecordInDetail(); });
    AfterRecord();
  }
  return true;
}

}  // namespace

namespace {

// The form of a key among the table's forms (table 0: the project's); false when there is none.
bool FindFormToRun(sLONG table, sLONG key, VDBQzTableProxy*& proxy, sLONG& formKey, VString& name) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  proxy = table != 0 ? GetTableProxy(table) : nullptr;
  if (table != 0 && !proxy) return false;
  VFormList* forms = !database ? nullptr : proxy ? database->GetTableFormList(proxy) : database->GetProjectFormList();
  const sLONG index = forms ? forms->FindFormByKey(key) : 0;
  return index >= 1 && forms->GetFormAt(index, &formKey, &name);
}

}  // namespace

bool RunFormInNewProcess(sLONG table, sLONG key) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG formKey = 0;
  VString name;
  if (!FindFormToRun(table, key, proxy, formKey, name)) return false;
  // The form's process starts as the application bar's items' processes do.
  return StartLanguageProcess(name, kMenuProcessKind, kMenuProcessOptions, kLanguageProcessStack,
                              [table, key](taskuser&, VQzDatabase&) { RunFormInOwnWindow(table, key); }) > 0;
}

bool RunFormInOwnWindow(sLONG table, sLONG key) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VDBLanguageContext* language = GetProcessLanguageContext();
  VDBQzTableProxy* proxy = nullptr;
  sLONG formKey = 0;
  VString name;
  if (!language || !FindFormToRun(table, key, proxy, formKey, name)) return false;
  auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(proxy));
  form->SetForm(formKey, name);
  constexpr sLONG kPlainWindow = 8, kCentred = 0x10000;
  return OpenFormWindow(database, language, *form, kPlainWindow, kCentred, kCentred) != 0 &&
         OpenFormModeless(database, language, *form, EFormRunKind::kDialog);
}

bool RunStandardAction(sLONG windowNumber, uLONG command, uBYTE flags[2], sLONG argument) {
  const sLONG table = GetCurrentUserTable();
  auto application = [&] { return RunApplicationCommand(command, argument, windowNumber); };
  switch (command) {
    case C("AFOR"):
      if (!ValidateEntryInList(false) || !IsValidUserTable(table)) return true;
      Bracketed([&] {
        VString chosen;
        if (!ChooseForm(table, true, chosen)) return false;
        ChooserSetForm(table, chosen, true);
        return true;
      });
      return true;
    case C("QYBF"):
      SelectUserModeWindow();
      if (!ValidateEntryInList(false) || !GetUserModeList()) return true;
      Bracketed([&] {
        VString chosen;
        if (!ChooseForm(table, false, chosen)) return false;
        ChooserSetForm(table, chosen, false);
        return RunQuery(table, QueryKind::kByExample);
      });
      return true;
    case C("QYBE"):
    case C("QYMD"):
      SelectUserModeWindow();
      if (!ValidateEntryInList(false) || table <= 0) return true;
      Bracketed([&] {
        if (!RunQuery(table, QueryKind::kByExample)) return false;
        // Query and modify: the first record found opens.
        VDBTableContext* context = UserTableContext(table);
        if (command == C("QYMD") && context && context->GetSelectionCount() > 0 && ListWithoutRecord()) {
          InRecord([] { return GetUserModeList()->GetList()->OpenRow(0, true); });
          AfterRecord();
        }
        return true;
      });
      return true;
    case C("RUNF"):
      if (argument == 0)
        RunFormInOwnWindow(0, windowNumber);
      else if (IsValidUserTable(argument))
        RunTableForm(argument, windowNumber);
      return true;
    case C("CLER"):
    case C("SLAL"):
      // What the application leaves goes to the list, where Clear deletes the chosen records.
      return Bracketed([&] {
        if (application()) return true;
        saisierec_list* list = ListWithoutRecord() ? GetUserModeList() : nullptr;
        if (!list) return false;
        VUserModeCalcBlockSetter current(list->GetList());
        return list->HandleCommandEvent(command, 0, 0);
      });
    case C("CLOS"):
      if (!AimsAtUserModeWindow(windowNumber)) return application();
      if (ValidateEntry(false)) HideUserModeWindow();
      return true;
    case C("CLOZ"): case C("NDXD"): case C("NWDB"): case C("NwDf"): case C("OPEN"): case C("OPNR"):
    case C("OpDF"): case C("OpRt"): case C("QUIT"): case C("RSCP"): case C("RSIN"): case C("rlbk"):
      if (!ValidateEntry(false)) return true;
      return application();
    case C("CuTb"):
      SelectUserModeWindow();
      OpenTableList();
      return true;
    case C("DBST"):
    case C("PREF"):
      if (!ValidateEntryInList(false)) return true;
      return Bracketed(application);
    case C("DRiS"):
      if (ListWithoutRecord()) PostCommandToProcess(CurrentProcessNumber(), C("CLER"), 0, 0);
      return true;
    case C("DSMD"):
      return true;
    case C("EXDN"):
    case C("EXEM"):
    case C("EXEN"):
    case C("EXND"): {
      if (!ValidateEntryInList(false)) return true;
      bool debug = false, newProcess = false;
      ExecuteOptions(command, debug, newProcess);
      // The window-number argument carries the method's reference; without one the user picks it.
      Bracketed([&] {
        if (windowNumber != 0)
          return ExecuteMethodAsChosen(VQzDatabase::GetCurrentDatabase(), windowNumber, debug, newProcess, 0, false,
                                       VString());
        RunExecuteMethodDialog();
        return true;
      });
      return true;
    }
    case C("ExDA"):
    case C("ImDA"):
      if (!ValidateEntry(false)) return true;
      Bracketed([&] { return RunImportExportDialog(command == C("ImDA"), table); });
      return true;
    case C("ExOD"):
    case C("ImOD"):
      RunImportExport(command == C("ImOD"));
      return true;
    case C("ORDR"):
      SelectUserModeWindow();
      if (!ValidateEntryInList(false) || table <= 0) return true;
      Bracketed([&] { return RunOrderBy(table); });
      return true;
    case C("QURY"):
      SelectUserModeWindow();
      if (!ValidateEntryInList(false) || table <= 0) return true;
      Bracketed([&] { return RunQuery(table); });
      return true;
    case C("NREC"):
      if (!GetUserModeList()) return true;
      SelectUserModeWindow();
      if (GetUserModeState() != 3 && ListMayMove())
        Bracketed([] { return GetUserModeList()->GetList()->AddRecordInList(); });
      return true;
    case C("NRIP"):
      if (!GetUserModeList()) return true;
      SelectUserModeWindow();
      if (GetUserModeState() == 3) {
        CloseRecordForm(false, false, true);
      } else if (ListMayMove()) {
        InRecord([] { return GetUserModeList()->GetList()->AddRecordInDetail(); });
        AfterRecord();
      }
      return true;
    case C("RCMR"): {
      if (!ListWithoutRecord()) return true;
      SelectUserModeWindow();
      VFormListContext* list = GetUserModeList()->GetList();
      sLONG row = list->GetFirstSelectedRow();
      if (row < 0) row = list->GetSelectedRow();
      if (row < 0 || !ListMayMove()) return true;
      InRecord([&] { return list->OpenRow(row, true); });
      AfterRecord();
      return true;
    }
    case C("SALL"):
      if (!ListWithoutRecord()) return true;
      SelectUserModeWindow();
      if (!ListMayMove()) return true;
      Bracketed([&] {
        if (VDBTableContext* context = UserTableContext(table)) context->SelectAllRecords(16);
        return true;
      });
      return true;
    case C("SUBT"):
      if (!ListWithoutRecord()) return true;
      SelectUserModeWindow();
      if (!ListMayMove()) return true;
      Bracketed([&] {
        VDBTableContext* context = UserTableContext(table);
        VUserSet* chosen = context ? context->GetUserSet(false) : nullptr;
        if (!chosen) return false;
        sLONG index = 0;
        VRefPtr<CDBQzSelection> selection = NewSelectionOfNamedSet(*chosen, &index, context);
        if (!selection) return false;
        context->SetCurrentSelection(selection.Get());
        context->GotoSelectedRecord(1, 0);
        GetUserModeList()->GetList()->ClearSelection(true);
        return true;
      });
      return true;
    case C("OpTl"):
      OpenTableWindow(argument);
      return true;
    case C("STCH"):
      ShowTableChooser(table);
      return true;
    case C("TSAP"):
      if (!ValidateEntry(false)) return true;
      flags[0] = flags[1] = 1;
      return true;
    case C("USMD"): {
      sLONG width = 0, height = 0;
      GetUserModeContentSize(width, height);
      const sLONG oldWidth = width, oldHeight = height;
      FitUserModeContent(width, height);
      if (width != oldWidth || height != oldHeight) SetUserModeContentSize(width, height);
      SelectUserModeWindow();
      return true;
    }
    case C("cALP"):
      if (ValidateEntry(false)) HideUserModeWindow();
      return application();
    case C("dFRM"):
      if (!IsValidUserTable(argument)) return true;
      SetCurrentForm(argument, false, 0, VString());
      SetCurrentForm(argument, true, 0, VString());
      GotoTable(argument);
      return true;
    case C("iFRM"):
    case C("oFRM"): {
      if (!IsValidUserTable(argument)) return true;
      const bool output = command == C("oFRM");
      if (windowNumber != 0) SelectUserModeWindow();
      if (argument == table) {
        SetDefaultForm(argument, output);
        if (output) OpenTableList();
      } else {
        SetCurrentForm(argument, output, 0, VString());
        GotoTable(argument);
      }
      return true;
    }
    case C("rFRM"):
      if (!IsValidUserTable(argument)) return true;
      for (const bool output : {false, true}) {
        VDBTableContext* context = UserTableContext(argument);
        VCurrentForm* chosen = context ? VCurrentForm::FromSlot(context->GetFormSlot(output ? 1 : 0)) : nullptr;
        if (context && (!chosen || !chosen->HasForm())) SetDefaultForm(argument, output);
      }
      return true;
    case C("LBLS"):
    case C("PGST"):
    case C("PRNT"):
    case C("RPRT"):
      return RunPrintingStandardAction(command);
    default:
      return application();
  }
}
