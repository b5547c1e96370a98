#pragma once
// Records between a table and a table of an ODBC data source. The settings own the connection
// the run opened itself, or work on the one the process opened with its SQL login; the engine
// has no file: its export sends each record through one prepared INSERT with bound parameters,
// its import reads the rows of the chosen table one by one. Table and column names always reach
// the driver quoted, the quote character doubled inside them.
#include <map>
#include <memory>

#include "data/IE.h"
#include "data/IE_Settings.h"

class VColumnsList;
class VExportTable;
class VImportTable;
class VODBCConnection;
class VODBCTableCursor;
class VTablesList;
struct VODBCColumnInfo;
class CODBC_IE;

// Results of Connect.
constexpr nexa::sWORD kODBCConnected = 0;
constexpr nexa::sWORD kODBCLoginCancelled = 100;
constexpr nexa::sWORD kODBCConnectFailed = 1;

class ODBC_IE_Settings : public IE_Settings {
 public:
  explicit ODBC_IE_Settings(bool import);
  ~ODBC_IE_Settings() override;

  // useCurrent: the process's own ODBC connection when it has one, else a login of the run's own.
  nexa::sWORD Connect(bool useCurrent);
  VODBCConnection* GetConnection();
  // Whether the run has a data source, without asking for a login.
  bool HasConnection() const;
  nexa::sWORD PrepareImport(VDBLanguageContext* context, bool useCurrent);
  nexa::sWORD PrepareExport(VDBLanguageContext* context, bool useCurrent);
  void CreateEngineForTable(VDBLanguageContext* context, const nexa::VString& name);
  bool ImportNamedTable(VDBLanguageContext* context, const nexa::VString& name, bool analyse = true);
  bool ExportNamedTable(VDBLanguageContext* context, const nexa::VString& name);
  bool CreateEngine(VDBLanguageContext* context) override { return PrepareExport(context, false) == 0; }
  // Applies the elements to the columns the source table gave, in step; never adds a column.
  void LoadImportFields(const nexa::VValueBag& bag) override;
  bool SupportsForm() const override { return false; }
  // A BLOB goes to and comes from a binary column.
  bool MovesBLOBs() const override { return true; }
  CODBC_IE* GetODBCEngine() const;
  // The language context the connection is looked up in (the process's SQL login).
  void SetLanguageContext(VDBLanguageContext* context) { fContext = context; }

 private:
  VODBCConnection* CurrentProcessConnection() const;
  void NewEngine(VDBLanguageContext* context);

  std::unique_ptr<VODBCConnection> fOwnConnection;
  bool fUseCurrentConnection = false;
  VDBLanguageContext* fContext = nullptr;
};

class CODBC_IE : public IE {
 public:
  CODBC_IE(VDBLanguageContext* context, ODBC_IE_Settings* settings);
  ~CODBC_IE() override;

  void SetTableName(const nexa::VString& name);
  void GetTableName(nexa::VString& out) const { out = fTableName; }
  bool HasTableName() const { return !fTableName.IsEmpty(); }
  nexa::sWORD GetColumnCount();
  const VODBCColumnInfo* GetColumn(nexa::sWORD n);
  void SetSourceColumnType(nexa::sWORD column, uint8_t type, nexa::sLONG width);
  // Over the data source's table names; null without a connection. The caller deletes it.
  VODBCTableCursor* NewTablesIterator();

  bool Export() override;
  bool Import() override;
  nexa::sWORD OpenImportFile() override { return 0; }
  nexa::sWORD AnalyseImportFile() override;
  int GetFormatCode() const override { return kIE_ODBC; }
  bool WriteHeader() override;
  bool WriteRecord(nexa::sLONG row) override;
  bool WriteTrailer() override { return true; }
  nexa::sWORD SkipRecord() override { return NextRow(false); }
  nexa::sWORD ReadRecord() override { return NextRow(true); }
  // The statement the export prepared (tests, the dialog's preview).
  nexa::VString GetInsertText() const;

 protected:
  bool OpenExportOutput() override { return true; }
  bool CloseExportOutput() override { return true; }
  // Only the records of the current selection make way for the rows of the source.
  bool DeleteReplacedRecords(VDBTableContext& table) override;

 private:
  nexa::sWORD NextRow(bool store);
  // The run's result, false after a statement failed (then reported as error 9920).
  bool EndRun(bool ok);

  nexa::VString fTableName;
  ODBC_IE_Settings* fODBCSettings;
  std::unique_ptr<VTablesList> fTablesList;
  std::unique_ptr<VColumnsList> fColumnsList;
  std::unique_ptr<VImportTable> fImportTable;
  std::unique_ptr<VExportTable> fExportTable;
  std::map<nexa::sWORD, uint8_t> fSourceTypes;
  bool fHasEntries = false;
  bool fODBCFailed = false;
};

// The ODBC import and export of the commands and of the menus. table: null asks for a data
// source and a login (the menus), empty uses the process's connection, else that table.
// show: the dialog runs before the engine, through dialog (the dialogs live above this library);
// asked for without one, nothing runs. A run with the dialog writes its settings into the bag.
using ODBCDialogRunner = bool (*)(ODBC_IE_Settings& settings, bool restoring);
bool ImportODBC(VDBLanguageContext* context, const nexa::VString* table, nexa::VValueBag* bag, bool show,
                ODBCDialogRunner dialog = nullptr);
bool ExportODBC(VDBLanguageContext* context, const nexa::VString* table, nexa::VValueBag* bag, bool show,
                ODBCDialogRunner dialog = nullptr);
