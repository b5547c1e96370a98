#pragma once
// The quick report as the report editor and the engine see it: the table whose current selection
// it lists, its columns in display order, and the output a run goes to. The run walks the
// selection and drives the output with pages, the title row and one line per record; the preview
// run does the same through a preview output swapped in for one run.
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"

class CQR_BuilderPlugin;
class CQR_Output;
class VDBTableContext;

struct CQR_Column {
  nexa::VString title;
  nexa::sLONG field = 0;  // of the document's table
  bool hidden = false;
};

class CQR_Document {
 public:
  // A new document prints; its owner (the editor, may be null) is told when a run changed it.
  CQR_Document(VDBTableContext* table, CQR_BuilderPlugin* owner);
  virtual ~CQR_Document();
  CQR_Document(const CQR_Document&) = delete;
  CQR_Document& operator=(const CQR_Document&) = delete;

  VDBTableContext* GetTableContext() const { return fTable; }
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
