#pragma once
// The quick report as the report editor and the engine see it: the table whose current selection
// it lists, its columns in display order, and the output a run goes to. The run walks the
// selection and drives the output with pages, the title row and one line per record; the preview
// run does the same through a preview output swapped in for one run.
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"
#include "reports/CQR_ReportLayout.h"

class CQR_BuilderPlugin;
class CQR_Output;
class VDBBaseContext;
class VDBTableContext;

struct CQR_Column {
  CQR_Column() = default;
  CQR_Column(const nexa::VString& title_, nexa::sLONG field_, bool hidden_) : title(title_), field(field_), hidden(hidden_) {}
  nexa::VString title;
  nexa::sLONG field = 0;  // of the document's table; 0 when its data names none
  bool hidden = false;
  nexa::VString data;  // a field ("[Table]field" or its name), a variable or a formula, as text
  nexa::VString format;
  nexa::sLONG width = 0;  // below 1: automatic
  bool repeated = false;
};

class CQR_Document {
 public:
  // A new document prints; its owner (the editor, may be null) is told when a run changed it.
  CQR_Document(VDBTableContext* table, CQR_BuilderPlugin* owner);
  virtual ~CQR_Document();
  CQR_Document(const CQR_Document&) = delete;
  CQR_Document& operator=(const CQR_Document&) = delete;

  VDBTableContext* GetTableContext() const { return fTable; }
  // The table by number, from the database the document was made in; false for none.
  bool SetTableNumber(nexa::sLONG table);
  nexa::sLONG GetTableNumber() const { return fTableNumber; }
  // The contexts of the process that uses the document now: its table context of the document's
  // table, and its selection. A document outlives the process that made it, so each caller
  // binds its own (null: none, the document then has no table to run on).
  void UseBaseContext(VDBBaseContext* base);
  // The kind, the sort levels, the cells and their styles and lines, the header and footer.
  CQR_ReportLayout& GetLayout() { return fLayout; }
  const CQR_ReportLayout& GetLayout() const { return fLayout; }
  // A new kind empties the columns; a cross table then has its three, with three rows.
  void SetKind(nexa::sLONG kind);
  // Each column's field from its data (0 when the data names no field of the table).
  void ResolveColumnFields();
  nexa::sLONG FieldOfData(const nexa::VString& data) const;
  nexa::VString GetTableName() const;
  CQR_BuilderPlugin* GetOwner() const { return fOwner; }

  std::vector<CQR_Column>& GetColumns() { return fColumns; }
  const std::vector<CQR_Column>& GetColumns() const { return fColumns; }

  CQR_Output* GetOutput() const { return fOutput.get(); }
  // The old output is deleted.
  void SetOutput(std::unique_ptr<CQR_Output> output);

  // Whether printing first shows the print dialogs; a preview clears it for its run.
  bool GetShowPrintDialog() const { return fShowPrintDialog != 0; }
  void SetShowPrintDialog(bool show) { fShowPrintDialog = show ? 1 : 0; }

  // Outputs stop a run by clearing the continue flag, with the reason when it is an error.
  bool GetContinue() const { return fContinue; }
  void Stop(const nexa::VString& reason);
  // Why the last run failed; empty when it did not.
  const nexa::VString& GetError() const { return fError; }

  // Columns, an output, records in the selection, and at least one column shown.
  bool IsReadyToRun() const;
  bool IsRunning() const { return fRunning; }
  nexa::sLONG GetRunCount() const { return fRunCount; }
  nexa::sLONG GetCurrentRecord() const { return fCurrentRecord; }

  // The report over the table's current selection through the current output. A document not
  // ready to run, or already running, outputs nothing (GetError says why).
  void Run();
  // The report shown in a preview: the output and the print-dialog flag are the same afterwards.
  void RunPreview();

 protected:
  // The output of one preview run; null when it cannot be made.
  virtual CQR_Output* NewPreviewOutput();

 private:
  bool BeginPageWithTitles();
  void OutputListBody(nexa::sLONG count);

  VDBTableContext* fTable;
  VDBBaseContext* fBase = nullptr;
  nexa::sLONG fTableNumber = 0;
  CQR_ReportLayout fLayout;
  CQR_BuilderPlugin* fOwner;
  std::vector<CQR_Column> fColumns;
  std::unique_ptr<CQR_Output> fOutput;
  nexa::uBYTE fShowPrintDialog = 1;
  bool fContinue = true;
  bool fRunning = false;
  nexa::sLONG fRunCount = 0;
  nexa::sLONG fCurrentRecord = 0;
  nexa::VString fError;
};
