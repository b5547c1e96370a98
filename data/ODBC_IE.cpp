#include "data/ODBC_IE.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "runtime/QzAlerts.h"
#include "sql/odbc/ODBCCommands.h"
#include "sql/odbc/ODBCErrors.h"
#include "sql/odbc/ODBCTypeMapping.h"
#include "sql/odbc/SQLConnectDelegate.h"
#include "sql/odbc/VImportTable.h"
#include "sql/odbc/VODBCConnection.h"
#include "sql/odbc/VTablesList.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

constexpr sLONG kODBCErrTransfer = 9920;

// The data source, user and password the login dialog collects, connected on the connection.
sWORD LoginOn(VODBCConnection& connection) {
  VString source, user, password;
  if (RunODBCLoginDialog(source, user, password, false) != 0) return kODBCLoginCancelled;
  const sLONG result = connection.Connect(source, user, password);
  password.Clear();
  return result == 0 ? kODBCConnected : kODBCConnectFailed;
}

void AlertNoServer() { ShowAlert(VString("Could not access the remote server."), 0); }

}  // namespace

// --- settings --------------------------------------------------------------------------------

ODBC_IE_Settings::ODBC_IE_Settings(bool import) : IE_Settings(0, import) { SetFormat(kIE_ODBC); }

ODBC_IE_Settings::~ODBC_IE_Settings() {
  // The engine's tables were made on the connection: they go first.
  SetEngine(nullptr);
  fOwnConnection.reset();
}

CODBC_IE* ODBC_IE_Settings::GetODBCEngine() const { return dynamic_cast<CODBC_IE*>(GetEngine()); }

VODBCConnection* ODBC_IE_Settings::CurrentProcessConnection() const {
  ODBCCommands* commands = fContext ? ODBCCommands::Get(fContext, false) : nullptr;
  return commands ? commands->GetConnection() : nullptr;
}

sWORD ODBC_IE_Settings::Connect(bool useCurrent) {
  VODBCConnection* current = CurrentProcessConnection();
  fUseCurrentConnection = useCurrent && current;
  if (fUseCurrentConnection) {
    if (fOwnConnection) {
      SetEngine(nullptr);
      fOwnConnection.reset();
    }
    if (current->IsAllocated()) return kODBCConnected;
    current->Disconnect();
    return LoginOn(*current);
  }
  auto connection = std::make_unique<VODBCConnection>();
  const sWORD result = LoginOn(*connection);
  if (result == kODBCLoginCancelled) return result;
  // An engine made on the connection dropped here must not reach it any more.
  if (fOwnConnection) SetEngine(nullptr);
  fOwnConnection.reset();
  if (result != kODBCConnected) return kODBCConnectFailed;
  fOwnConnection = std::move(connection);
  return kODBCConnected;
}

bool ODBC_IE_Settings::HasConnection() const {
  return (fUseCurrentConnection && CurrentProcessConnection()) || fOwnConnection;
}

VODBCConnection* ODBC_IE_Settings::GetConnection() {
  if (fUseCurrentConnection) {
    if (VODBCConnection* current = CurrentProcessConnection()) return current;
    Connect(false);
  }
  return fOwnConnection.get();
}

void ODBC_IE_Settings::NewEngine(VDBLanguageContext* context) {
  fContext = context;
  SetEngine(nullptr);
  SetFormat(kIE_ODBC);
  SetEngine(std::make_unique<CODBC_IE>(context, this));
}

sWORD ODBC_IE_Settings::PrepareExport(VDBLanguageContext* context, bool useCurrent) {
  fContext = context;
  const sWORD result = Connect(useCurrent);
  if (result == kODBCConnected) {
    NewEngine(context);
    DeleteImportColumns();
    GetEngine()->PrepareRun();
  } else if (result != kODBCLoginCancelled) {
    AlertNoServer();
  }
  return result;
}

sWORD ODBC_IE_Settings::PrepareImport(VDBLanguageContext* context, bool useCurrent) {
  fContext = context;
  const sWORD result = Connect(useCurrent);
  if (result == kODBCConnected) {
    DeleteImportColumns();
    NewEngine(context);
    GetEngine()->AnalyseImportFile();
  } else if (result != kODBCLoginCancelled) {
    AlertNoServer();
  }
  return result;
}

void ODBC_IE_Settings::CreateEngineForTable(VDBLanguageContext* context, const VString& name) {
  NewEngine(context);
  GetODBCEngine()->SetTableName(name);
}

bool ODBC_IE_Settings::ExportNamedTable(VDBLanguageContext* context, const VString& name) {
  CreateEngineForTable(context, name);
  return true;
}

bool ODBC_IE_Settings::ImportNamedTable(VDBLanguageContext* context, const VString& name, bool analyse) {
  DeleteImportColumns();
  CreateEngineForTable(context, name);
  if (IE* engine = GetEngine()) {
    if (analyse) engine->AnalyseImportFile();
    return true;
  }
  IE reporter(context, this);
  reporter.ReportImportExportError(kIEError_Missing, 255, &name);
  ReleaseFile();
  return false;
}

void ODBC_IE_Settings::LoadImportFields(const nexa::VValueBag& bag) {
  const nexa::VBagArray* elements = bag.GetElements(VString("field"));
  if (!elements) return;
  IE_FieldList& columns = GetImportColumns();
  const size_t count = std::min(size_t(elements->GetCount()), columns.size());
  for (size_t k = 0; k < count; ++k) {
    const nexa::VValueBag* element = elements->GetNth(nexa::VIndex(k + 1));
    if (!element) continue;
    IE_Item item = IEItemOfElement(*element, fContext);
    columns[k]->SetItem(&item, false);
    VString size;
    if (element->GetString(VString("fixed_size"), size)) columns[k]->SetWidth(sWORD(size.GetLong()));
  }
}

// --- engine ----------------------------------------------------------------------------------

CODBC_IE::CODBC_IE(VDBLanguageContext* context, ODBC_IE_Settings* settings) : IE(context, settings), fODBCSettings(settings) {
  VODBCConnection* connection = settings->GetConnection();
  if (!connection) {
    settings->Connect(true);
    connection = settings->GetConnection();
  }
  if (!connection) return;
  if (settings->IsImport()) {
    fImportTable = std::make_unique<VImportTable>(connection);
  } else {
    fExportTable = std::make_unique<VExportTable>(connection);
  }
}

namespace {

void NumberCellToBoolean(ValueCell& cell) {
  bool truth = false;
  switch (cell.type) {
    case VT_LONGINT: truth = cell.u.longint != 0; break;
    case VT_INTEGER: truth = cell.u.integer != 0; break;
    case VT_LONG8: truth = cell.u.long8 != 0; break;
    case VT_REAL: truth = cell.u.real != 0; break;
    default: return;
  }
  ClearValueCell(&cell);
  cell.type = VT_BOOLEAN;
  cell.u.boolean = truth ? 1 : 0;
}

// A boolean a driver gives as text: "1", "T", "t" and "true" are True, "0", "F", "f", "false"
// and the empty text False, in any case; false for any other text, left False.
bool TextCellToBoolean(ValueCell& cell, VString& text) {
  if (cell.type != VT_STRING && cell.type != VT_TEXT && cell.type != VT_FIXED_STRING && cell.type != VT_UNITEXT)
    return true;
  TextCellToString(&cell, text);
  std::string word = text.ToUTF8();
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  ClearValueCell(&cell);
  cell.type = VT_BOOLEAN;
  cell.u.boolean = word == "1" || word == "t" || word == "true" ? 1 : 0;
  return cell.u.boolean || word.empty() || word == "0" || word == "f" || word == "false";
}

}  // namespace

CODBC_IE::~CODBC_IE() {
  fImportTable.reset();
  fExportTable.reset();
  fColumnsList.reset();
  fTablesList.reset();
}

void CODBC_IE::SetTableName(const VString& name) {
  fColumnsList.reset();
  if (VODBCConnection* connection = fODBCSettings->GetConnection()) {
    std::string narrow = name.ToUTF8();
    if (narrow.size() > 255) narrow.resize(255);
    fColumnsList = std::make_unique<VColumnsList>(connection, narrow.c_str());
  }
  fTableName = name;
}

sWORD CODBC_IE::GetColumnCount() { return fColumnsList ? sWORD(fColumnsList->GetColumnCount()) : sWORD(-1); }

const VODBCColumnInfo* CODBC_IE::GetColumn(sWORD n) { return fColumnsList ? fColumnsList->GetColumnInfo(n) : nullptr; }

void CODBC_IE::SetSourceColumnType(sWORD column, uint8_t type, sLONG) {
  if (!fImportTable) return;
  fSourceTypes[column] = type;
  fImportTable->SetColumnKind(column, type);
}

VODBCTableCursor* CODBC_IE::NewTablesIterator() {
  if (!fTablesList) {
    VODBCConnection* connection = fODBCSettings->GetConnection();
    if (!connection) return nullptr;
    fTablesList = std::make_unique<VTablesList>(connection);
  }
  return new VODBCTableCursor(fTablesList.get());
}

VString CODBC_IE::GetInsertText() const { return fExportTable ? fExportTable->GetStatementText() : VString(); }

sWORD CODBC_IE::AnalyseImportFile() {
  EmptyBuffer();
  if (fTableName.IsEmpty()) return 0;
  if (!fImportTable) return 1;
  const sWORD result = fImportTable->SetTable(fTableName);
  if (result != 0) return result;
  const sWORD count = GetColumnCount();
  for (sWORD n = 1; n <= count; ++n) {
    const VODBCColumnInfo* info = GetColumn(n);
    // Binary columns come in as pictures; a column the catalog does not describe as text.
    const uint8_t kind = SQLTypeToLanguageType(info ? info->dataType : sWORD(12), true);
    fSettings->AddImportColumn(kind, info ? info->name : VString(), 0);
  }
  return 0;
}

namespace {

// "The data source "S" has ": what is said of the source's tables begins so.
VString DataSourceHasText(VODBCConnection* connection) {
  VString source;
  if (connection) connection->GetDataSourceName(source);
  VString text("The data source \"");
  text.AppendString(source).AppendCString("\" has ");
  return text;
}

// What is said of a table the data source does not have: which source, which table.
VString MissingODBCTableText(VODBCConnection* connection, const VString& table) {
  VString text = DataSourceHasText(connection);
  text.AppendCString("no table \"").AppendString(table).AppendCString("\".");
  return text;
}

}  // namespace

bool CODBC_IE::WriteHeader() {
  fHasEntries = false;
  if (!fExportTable || fExportTable->SetTable(fTableName) != 0) {
    fODBCFailed = true;
    return false;
  }
  if (!fColumnsList || fColumnsList->GetColumnCount() <= 0) {
    // The catalog knows no such table: that is the error, and the last one; no statement was
    // tried, so no transfer error follows it.
    VString text = MissingODBCTableText(fODBCSettings->GetConnection(), fTableName);
    ReportImportExportError(kIEError_Described, 255, &text);
    fWriteFailed = true;
    return false;
  }
  // Fields by place past the table's last column have nowhere to go: said before any row is sent.
  const sLONG available = fColumnsList->GetColumnCount();
  sLONG firstMissing = 0, lastMissing = 0, position = 0;
  for (auto& column : fSettings->GetExportColumns()) {
    ++position;
    const IE_Item* item = column->GetItem();
    if (position <= available || !item || !item->NamesField()) continue;
    if (!firstMissing) firstMissing = position;
    lastMissing = position;
  }
  if (firstMissing) {
    VString text = DataSourceHasText(fODBCSettings->GetConnection());
    text.AppendCString("a table \"").AppendString(fTableName).AppendCString("\" of ").AppendLong(available);
    text.AppendCString(available == 1 ? " column: it lacks column" : " columns: it lacks column");
    text.AppendCString(firstMissing == lastMissing ? " " : "s ").AppendLong(firstMissing);
    if (lastMissing != firstMissing) text.AppendCString(" to ").AppendLong(lastMissing);
    text.AppendCString(".");
    ReportImportExportError(kIEError_Described, 255, &text);
    fWriteFailed = true;
    return false;
  }
  position = 0;
  for (auto& column : fSettings->GetExportColumns()) {
    ++position;
    const IE_Item* item = column->GetItem();
    if (!item || !item->NamesField()) continue;
    // A column bound to nothing keeps its place: export column N always feeds target column N.
    fExportTable->AddColumn(position, sWORD(column->GetKind()), column->GetWidth());
    fHasEntries = true;
  }
  if (fHasEntries && fExportTable->PrepareInsert(fColumnsList.get()) != 0) {
    fODBCFailed = true;
    return false;
  }
  return true;
}

bool CODBC_IE::WriteRecord(sLONG row) {
  if (fODBCFailed) {
    fWriteFailed = true;
    return false;
  }
  if (!fHasEntries) return true;
  sWORD parameter = 0;
  for (auto& column : fSettings->GetExportColumns()) {
    const IE_Item* item = column->GetItem();
    if (!item || !item->NamesField()) continue;
    if (fExportTable->SetValue(++parameter, column->GetValueAt(row)) != 0) {
      fODBCFailed = fWriteFailed = true;
      return false;
    }
  }
  if (fExportTable->Execute() != 0) {
    fODBCFailed = fWriteFailed = true;
    return false;
  }
  return true;
}

bool CODBC_IE::Export() {
  fODBCFailed = fWriteFailed = false;
  // Rows sent before a refused one stay: there is no transaction around the run.
  return EndRun(IE::Export());
}

bool CODBC_IE::EndRun(bool ok) {
  // The record set already put the driver's diagnostics on the error stack; the run does not
  // count as done.
  if (fODBCFailed) {
    ReportODBCCommandError(kODBCErrTransfer, nullptr);
    ok = false;
  }
  fODBCFailed = false;
  return ok;
}

sWORD CODBC_IE::NextRow(bool store) {
  // Without a table there are no rows (not rows of nothing).
  if (fTableName.IsEmpty()) return kIE_EndOfData;
  if (!fImportTable) {
    fODBCFailed = true;
    return 1;
  }
  if (fNextRecord == 0 && fImportTable->Execute(sLONG(fSettings->GetImportColumns().size())) != 0) {
    fODBCFailed = true;
    return 1;
  }
  const sWORD fetched = fImportTable->FetchNext();
  if (fetched != 0) {
    fODBCFailed = true;
    return fetched;
  }
  if (fImportTable->IsEnd()) return EndOfData();
  sWORD result = 0;
  if (store) {
    sLONG n = 0;
    for (auto& column : fSettings->GetImportColumns()) {
      ++n;
      ValueCell cell{};
      auto type = fSourceTypes.find(sWORD(n));
      InitValueCell(type != fSourceTypes.end() ? type->second : uint8_t(VT_UNDEFINED), 0, &cell);
      result = fImportTable->GetFieldValue(n, &cell);
      // A boolean exported into a number column (1 or 0) comes back as the boolean it was.
      const IE_Item* item = column->GetItem();
      if (item && item->NamesField() && item->GetValueKind() == VT_BOOLEAN) {
        NumberCellToBoolean(cell);
        VString text;
        if (!TextCellToBoolean(cell, text)) {
          VString name;
          item->GetDisplayName(name, false, false);
          NoteRefusedValue(fNextRecord - fBufferStart, name, text, "booleans");
        }
      }
      column->TakeValueAt(fNextRecord - fBufferStart, &cell);
      ClearValueCell(&cell);
    }
  }
  ++fNextRecord;
  // The count grows as rows arrive; it is final only at the end of the rows.
  fRecordCount = -fNextRecord;
  return result;
}

bool CODBC_IE::DeleteReplacedRecords(VDBTableContext& table) {
  if (!table.GetCurrentSelection()) return true;
  return DeleteSelectionReportingLeft(table);
}

bool CODBC_IE::Import() {
  fODBCFailed = false;
  sWORD n = 0;
  for (auto& column : fSettings->GetImportColumns()) {
    column->ClearCell();
    // Read in the kind of the field it goes into, which the driver converts to; booleans keep
    // the column's own kind and are read as the words and numbers drivers give them as. A
    // binary column comes as a picture unless a BLOB field takes its bytes.
    const IE_Item* item = column->GetItem();
    const uint8_t field = item && item->NamesField() ? item->GetValueKind() : uint8_t(VT_UNDEFINED);
    const bool intoField = field != VT_UNDEFINED && field != VT_BOOLEAN && field != VT_PICTURE;
    SetSourceColumnType(++n, intoField ? field : column->GetKind(), column->GetDefaultWidth());
    // A column of the driver's boolean type is read as its text: the driver's reading takes words
    // that are no boolean for one ("yes" True, "no" False).
    if (field == VT_BOOLEAN && fImportTable) fImportTable->SetBooleanReadAsText(n);
  }
  return EndRun(IE::Import());
}

// --- entry operations ------------------------------------------------------------------------

namespace {

// The engine the entry operation works with: by the login dialog (no name), on the process's
// connection (an empty name), or on the named table, analysed unless the settings will analyse
// it again (its driver's diagnostics would be said twice).
bool PrepareODBCEngine(ODBC_IE_Settings& settings, VDBLanguageContext* context, const VString* table,
                       bool analyse = true) {
  settings.SetLanguageContext(context);
  const bool import = settings.IsImport();
  if (!table) {
    import ? settings.PrepareImport(context, false) : settings.PrepareExport(context, false);
  } else if (table->IsEmpty()) {
    import ? settings.PrepareImport(context, true) : settings.PrepareExport(context, true);
  } else {
    settings.Connect(true);
    import ? settings.ImportNamedTable(context, *table, analyse) : settings.ExportNamedTable(context, *table);
    settings.fTableName = *table;
  }
  // Without a data source (every login cancelled) there is nothing to run: a failure, not an
  // empty success.
  return settings.GetODBCEngine() != nullptr && settings.HasConnection();
}

// Whether the settings name the data source's table: without one, the default name of a new
// table stays the settings' own and is never looked for on the source.
bool NamesATable(const nexa::VValueBag& bag) {
  VString name;
  return bag.GetString(VString("table_name"), name) && !name.IsEmpty();
}

bool CommandNamesTable(const VString* table) { return table && !table->IsEmpty(); }

// Settings that give no column at all leave the columns as a run without settings has them: by
// position on the table's fields. Columns given bound to nothing stay so.
bool GivesColumns(const nexa::VValueBag& bag) {
  const nexa::VBagArray* elements = bag.GetElements(VString("field"));
  return elements && elements->GetCount() > 0;
}

bool RunsCompiledCode(VDBLanguageContext* context) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  auto* database = base ? dynamic_cast<VQzDatabase*>(base->GetDatabase()) : nullptr;
  return database && database->IsCompiledMode();
}

}  // namespace

bool ImportODBC(VDBLanguageContext* context, const VString* table, nexa::VValueBag* bag, bool show,
                ODBCDialogRunner dialog) {
  ODBC_IE_Settings settings(true);
  if (!PrepareODBCEngine(settings, context, table, !(bag && CommandNamesTable(table)))) return false;
  bool ok = true;
  if (bag) {
    ok = false;
    settings.LoadFromBag(*bag);
    settings.SetFormat(kIE_ODBC);
    // The table the command names wins over the settings' table_name.
    const bool named = CommandNamesTable(table);
    if (named) settings.fTableName = *table;
    if (settings.fCreateTable && RunsCompiledCode(context)) {
      settings.GetEngine()->ReportImportExportError(kIEError_CompiledTable, 255, &settings.fTableName);
      settings.fCreateTable = false;
    } else if (named || NamesATable(*bag)) {
      CODBC_IE* engine = settings.GetODBCEngine();
      engine->SetTableName(settings.fTableName);
      settings.DeleteImportColumns();
      if (engine->AnalyseImportFile() == 0) {
        if (GivesColumns(*bag))
          settings.LoadImportFields(*bag);
        else if (!show)
          settings.BindImportColumnsToTableFields(context);
        ok = true;
      } else {
        // The driver's diagnostics are on the stack; the command's own error follows them.
        ReportODBCCommandError(kODBCErrTransfer, nullptr);
      }
    }
  }
  if (show) {
    ok = dialog && dialog(settings, ok && bag);
  } else if (!bag) {
    settings.BindImportColumnsToTableFields(context);
  }
  if (ok) ok = settings.GetEngine()->Import();
  if (ok && bag && show) {
    bag->Destroy();
    settings.SaveToBag(*bag);
  }
  settings.ReleaseFile();
  return ok;
}

bool ExportODBC(VDBLanguageContext* context, const VString* table, nexa::VValueBag* bag, bool show,
                ODBCDialogRunner dialog) {
  ODBC_IE_Settings settings(false);
  if (!PrepareODBCEngine(settings, context, table)) return false;
  bool ok = true;
  bool restoring = false;
  if (bag) {
    settings.LoadFromBag(*bag);
    settings.SetFormat(kIE_ODBC);
    settings.LoadExportFields(*bag);
    restoring = !settings.GetExportColumns().empty();
    if (!show && !GivesColumns(*bag)) settings.AddAllTableFieldsToExport(context);
    CODBC_IE* engine = settings.GetODBCEngine();
    // The table the command names wins over the settings' table_name.
    if (CommandNamesTable(table)) settings.fTableName = *table;
    if (CommandNamesTable(table) || NamesATable(*bag)) engine->SetTableName(settings.fTableName);
  }
  if (show) {
    ok = dialog && dialog(settings, restoring);
    if (ok && bag) {
      bag->Destroy();
      settings.SaveToBag(*bag);
    }
  } else if (!bag) {
    settings.AddAllTableFieldsToExport(context);
  }
  if (ok) {
    IE* engine = settings.GetEngine();
    engine->PrepareRun();
    if (engine->GetRecordCountMagnitude() == 0) {
      ShowAlert(IEListText(441, 1, "There are no records to export."), 0);
    } else {
      ok = engine->Export();
    }
  }
  settings.ReleaseFile();
  return ok;
}
