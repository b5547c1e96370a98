#include "ui/dialogs/ODBCImportExportDelegate.h"

#include <memory>
#include <vector>

#include "data/IE.h"
#include "data/IE_PlugIn.h"
#include "data/ODBC_IE.h"
#include "forms/objects/VFormObject.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "runtime/QzAlerts.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VTablesList.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

// The data source's part of the forms: its own page, out of the file runs' reach.
constexpr sLONG kOdbcDataSourcePage = 4;

nexa::VRefPtr<VDataSource_variable> OdbcDialogVariable(VQzDialog* dialog, const char* name) {
  return nexa::VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
}

bool IsObjectNamed(const VString& name, const char* expected) { return name.EqualToString(VString(expected)); }

VString NameOfObject(VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  return name;
}

}  // namespace

// --- shared ----------------------------------------------------------------------------------

bool ODBCDialogSource::FillSourceTables(VQzDialog* dialog) {
  CODBC_IE* engine = fODBC->GetODBCEngine();
  std::unique_ptr<VODBCTableCursor> tables(engine ? engine->NewTablesIterator() : nullptr);
  if (!tables) return true;
  nexa::VRefPtr<VDataSource_variable> variable = OdbcDialogVariable(dialog, "a_TableName");
  VDataSource_array array(variable.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  array.AppendText(IEListText(1095, 59, "Choose a table"));
  // Only a name the run was given is looked for: the settings' default name of a new table is not.
  const VString wanted = CurrentTable();
  fTables.clear();
  sWORD selected = 1;
  sWORD position = 1;
  for (tables->Start(); !tables->IsEnd(); tables->Next()) {
    VString name;
    tables->GetName(name);
    array.AppendText(name);
    fTables.push_back(name);
    ++position;
    if (selected == 1 && !wanted.IsEmpty() && name.EqualToString(wanted, true)) selected = position;
  }
  array.SetSelectedElement(selected);
  if (!wanted.IsEmpty() && selected == 1) {
    // Which table and which source: a user who typed neither cannot tell otherwise.
    VString text("This table does not exist on the data source anymore");
    VString source;
    if (VODBCConnection* connection = fODBC->HasConnection() ? fODBC->GetConnection() : nullptr)
      connection->GetDataSourceName(source);
    text.AppendCString(" (table \"").AppendString(wanted).AppendCString("\", data source \"").AppendString(source);
    text.AppendCString("\")");
    ShowAlert(text, 0);
    return false;
  }
  return true;
}

void ODBCDialogSource::ShowDataSource(VQzDialog* dialog) const {
  VString shown;
  if (VODBCConnection* connection = fODBC->HasConnection() ? fODBC->GetConnection() : nullptr) {
    VString name;
    connection->GetDataSourceName(name);
    shown = VString("DSN=");
    shown += name;
  }
  dialog->SetTextVariable(VString("v_DataSourceName"), shown);
}

VString ODBCDialogSource::ChosenTable(VQzDialog* dialog) const {
  nexa::VRefPtr<VDataSource_variable> variable = OdbcDialogVariable(dialog, "a_TableName");
  VDataSource_array array(variable.Get());
  VString name;
  if (array.GetCount() > 0) {
    const sWORD element = array.GetSelectedElement();
    if (element > 1 && element <= array.GetCount()) array.GetTextElement(element, name);
    return name;
  }
  // An answer given without the screen sets the menu's element by its number.
  double element = 0;
  if (variable->GetReal(&element) == 0 && element >= 2 && element <= double(fTables.size() + 1))
    name = fTables[size_t(element) - 2];
  return name;
}

void ODBCDialogSource::OpenSourcePage(VQzDialog* dialog) {
  FillSourceTables(dialog);
  ShowDataSource(dialog);
  dialog->SetObjectVisible(VString("b_Page4"), false, true);
  dialog->GotoPage(kOdbcDataSourcePage);
}

bool ODBCDialogSource::GoesToSourcePage(VQzDialog* dialog, const VString& name) const {
  if (!IsObjectNamed(name, "b_Page4")) return false;
  dialog->GotoPage(kOdbcDataSourcePage);
  return true;
}

bool ODBCDialogSource::AcceptedOnAnotherTable(VQzDialog* dialog) const {
  return dialog->IsAccepted() && !ChosenTable(dialog).EqualToString(CurrentTable(), true);
}

VString ODBCDialogSource::CurrentTable() const {
  VString name;
  if (CODBC_IE* engine = fODBC->GetODBCEngine()) engine->GetTableName(name);
  return name;
}

// --- import ----------------------------------------------------------------------------------

ODBC_ImportDelegate::ODBC_ImportDelegate(ODBC_IE_Settings* settings, bool restoring)
    : IE_ImportDelegate(settings, restoring), ODBCDialogSource(settings) {}

void ODBC_ImportDelegate::DialogCreated(VQzDialog* dialog) {
  IE_ImportDelegate::DialogCreated(dialog);
  // The name field of a new table shows the data source's table here.
  dialog->SetObjectVisible(VString("ck_Create"), false, false);
  dialog->SetObjectVisible(VString("b_Browse"), false, false);
  OpenSourcePage(dialog);
}

void ODBC_ImportDelegate::TableChosen() {
  const VString name = ChosenTable(fDialog);
  CODBC_IE* engine = fODBC->GetODBCEngine();
  if (name.IsEmpty() || !engine) return;
  engine->SetTableName(name);
  // The settings name the table the run reads, so that kept settings find it again.
  fODBC->fTableName = name;
  fPane->RemoveAllItems();
  fODBC->DeleteImportColumns();
  engine->AnalyseImportFile();
  RebuildItems(false);
  UpdateOKButton();
}

void ODBC_ImportDelegate::LogInAgain() {
  if (!fODBC->GetEngine()) return;
  if (fODBC->PrepareImport(GetContext(), false) == kODBCLoginCancelled) return;
  fODBC->ReleaseFile();
  fPane->RemoveAllItems();
  fODBC->DeleteImportColumns();
  ShowDataSource(fDialog);
  if (FillSourceTables(fDialog) && !fODBC->fTableName.IsEmpty()) {
    if (CODBC_IE* engine = fODBC->GetODBCEngine()) {
      engine->SetTableName(fODBC->fTableName);
      engine->AnalyseImportFile();
    }
  }
  RebuildItems(false);
}

void ODBC_ImportDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  // No other pop-up of the file import acts on a data source.
  fDialog = dialog;
  if (IsObjectNamed(NameOfObject(object), "a_TableName")) TableChosen();
  UpdateOKButton();
}

void ODBC_ImportDelegate::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  fDialog = dialog;
  if (GoesToSourcePage(dialog, name)) return;
  IE_ImportDelegate::ObjectClicked(dialog, number, name);
  if (IsObjectNamed(name, "b_BrowseDataSource")) LogInAgain();
  UpdateOKButton();
}

void ODBC_ImportDelegate::DialogClosing(VQzDialog* dialog) {
  fDialog = dialog;
  if (AcceptedOnAnotherTable(dialog)) TableChosen();
  IE_ImportDelegate::DialogClosing(dialog);
}

void ODBC_ImportDelegate::UpdateOKButton() {
  CODBC_IE* engine = fODBC->GetODBCEngine();
  const bool ok = engine && engine->HasTableName() && fFields->GetItemCount() > 0;
  if (fDialog) fDialog->SetObjectEnabled(VString("b_OK"), false, ok);
}

// --- export ----------------------------------------------------------------------------------

ODBC_ExportDelegate::ODBC_ExportDelegate(ODBC_IE_Settings* settings, bool restoring)
    : IE_ExportDelegate(settings, restoring), ODBCDialogSource(settings) {}

void ODBC_ExportDelegate::DialogCreated(VQzDialog* dialog) {
  IE_ExportDelegate::DialogCreated(dialog);
  // A data source's table has no file.
  dialog->SetObjectVisible(VString("b_Browse"), false, false);
  OpenSourcePage(dialog);
}

void ODBC_ExportDelegate::TableChosen() {
  const VString name = ChosenTable(fDialog);
  CODBC_IE* engine = fODBC->GetODBCEngine();
  if (name.IsEmpty() || !engine) return;
  engine->SetTableName(name);
  fODBC->fTableName = name;
  fDialog->SetTextVariable(VString("v_TableName"), name);
  UpdateOKButton();
}

void ODBC_ExportDelegate::LogInAgain() {
  if (!fODBC->GetEngine()) return;
  if (fODBC->PrepareExport(GetContext(), false) == kODBCLoginCancelled) return;
  fODBC->ReleaseFile();
  fPane->RemoveAllItems();
  ShowDataSource(fDialog);
  if (FillSourceTables(fDialog) && !fODBC->fTableName.IsEmpty()) {
    if (CODBC_IE* engine = fODBC->GetODBCEngine()) engine->SetTableName(fODBC->fTableName);
  }
  RebuildItems(false);
}

void ODBC_ExportDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  IE_ExportDelegate::ObjectDataChanged(dialog, object);
  if (IsObjectNamed(NameOfObject(object), "a_TableName")) TableChosen();
  UpdateOKButton();
}

void ODBC_ExportDelegate::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  fDialog = dialog;
  if (GoesToSourcePage(dialog, name)) return;
  IE_ExportDelegate::ObjectClicked(dialog, number, name);
  if (IsObjectNamed(name, "b_BrowseDataSource")) LogInAgain();
  UpdateOKButton();
}

void ODBC_ExportDelegate::DialogClosing(VQzDialog* dialog) {
  fDialog = dialog;
  if (AcceptedOnAnotherTable(dialog)) TableChosen();
  IE_ExportDelegate::DialogClosing(dialog);
}

void ODBC_ExportDelegate::UpdateOKButton() {
  // Rows go to the table chosen: none chosen, nothing to send them to.
  IE_ExportDelegate::UpdateOKButton();
  CODBC_IE* engine = fODBC->GetODBCEngine();
  if (fDialog && !(engine && engine->HasTableName())) fDialog->SetObjectEnabled(VString("b_OK"), false, false);
}

// --- running ---------------------------------------------------------------------------------

namespace {

// Accepted with no table of the source chosen, there is nothing to run: not a success.
bool RanOnATable(ODBC_IE_Settings& settings, bool accepted) {
  CODBC_IE* engine = settings.GetODBCEngine();
  return accepted && engine && engine->HasTableName();
}

}  // namespace

bool RunOdbcImportDialog(ODBC_IE_Settings& settings, bool restoring) {
  ODBC_ImportDelegate delegate(&settings, restoring);
  return RanOnATable(settings, RunImportExportForm(delegate, "Import"));
}

bool RunOdbcExportDialog(ODBC_IE_Settings& settings, bool restoring) {
  ODBC_ExportDelegate delegate(&settings, restoring);
  return RanOnATable(settings, RunImportExportForm(delegate, "Export"));
}
