#pragma once
// The import and export dialogs over a table of an ODBC data source: the file dialogs' forms and
// item pane, with the data source's tables to choose from and a login to change the source.
#include <vector>

#include "ui/dialogs/ImportExportDelegate.h"

class ODBC_IE_Settings;

// The parts both ODBC dialogs share; the delegates hold the settings the base edits.
class ODBCDialogSource {
 public:
  explicit ODBCDialogSource(ODBC_IE_Settings* settings) : fODBC(settings) {}
  // "a_TableName": an entry asking for a table, then the source's tables; the settings' table
  // selected when the source still has it. False when a named table is missing.
  bool FillSourceTables(VQzDialog* dialog);
  void ShowDataSource(VQzDialog* dialog) const;
  // The table name of the selected entry, empty for the first entry.
  nexa::VString ChosenTable(VQzDialog* dialog) const;
  nexa::VString CurrentTable() const;
  // The data source page, opened first; its button shown.
  void OpenSourcePage(VQzDialog* dialog);
  bool GoesToSourcePage(VQzDialog* dialog, const nexa::VString& name) const;
  // The table shown when the dialog was accepted is the one the run uses, even when no change of
  // the menu was heard.
  bool AcceptedOnAnotherTable(VQzDialog* dialog) const;

 protected:
  ODBC_IE_Settings* fODBC;
  std::vector<nexa::VString> fTables;  // the source's tables as the menu lists them
};

class ODBC_ImportDelegate : public IE_ImportDelegate, private ODBCDialogSource {
 public:
  ODBC_ImportDelegate(ODBC_IE_Settings* settings, bool restoring);
  void DialogCreated(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void UpdateOKButton() override;

 protected:
  // The data source's table is the one read: no new table is made here.
  bool CreateTableOffered() const override { return false; }

 private:
  void TableChosen();
  void LogInAgain();
};

class ODBC_ExportDelegate : public IE_ExportDelegate, private ODBCDialogSource {
 public:
  ODBC_ExportDelegate(ODBC_IE_Settings* settings, bool restoring);
  void DialogCreated(VQzDialog* dialog) override;
  void DialogClosing(VQzDialog* dialog) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  void UpdateOKButton() override;

 private:
  void TableChosen();
  void LogInAgain();
};

// The dialogs of the ODBC runs: true when accepted.
bool RunOdbcImportDialog(ODBC_IE_Settings& settings, bool restoring);
bool RunOdbcExportDialog(ODBC_IE_Settings& settings, bool restoring);
